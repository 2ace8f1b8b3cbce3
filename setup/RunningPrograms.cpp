#include "setup/RunningPrograms.h"

#include "platform/DesktopShell.h"
#include "setup/InstallLayout.h"
#include "foundation/InstanceChannel.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// How long the running Kestro gets to say how many steps it runs.
constexpr int kAskTimeoutMs = 2000;

// The path a process's executable is compared by: links and "." / ".." resolved
// where the file exists, else the cleaned absolute path (a removed file).
QString ComparablePath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Waits until none of pids runs exe any more; false at the deadline or on a stop.
bool WaitGone(const QString& exe, const QList<qint64>& pids, int timeoutMs, const std::atomic<bool>* stop)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // A process leaves the list once its parent has collected it; one whose parent
        // is gone is collected by the system at once.
        const QList<qint64> still = ProcessesRunning(exe);
        if (std::none_of(pids.begin(), pids.end(), [&](qint64 pid) { return still.contains(pid); }))
            return true;
        if (deadline.hasExpired() || (stop && stop->load()))
            return false;
        QThread::msleep(50);
    }
}

}  // namespace

QList<qint64> ProcessesRunning(const QString& exe)
{
    const QString target = ComparablePath(exe);
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> pids;
    for (const platform::TProcessEntry& process : platform::ListProcesses()) {
        if (process.Pid == self || ComparablePath(process.ExePath) != target)
            continue;
        if (platform::IsProcessOfCurrentUser(process.Pid))
            pids.append(process.Pid);
    }
    return pids;
}

TRunningProgram FindRunningProgram(const QString& folder)
{
    TRunningProgram running;
    running.Pids = ProcessesRunning(folder + layout::KestroProgram());
    if (running.IsRunning())
        running.Steps = instance::AskRunningSteps(folder, kAskTimeoutMs);
    return running;
}

TEndResult EndProcessesRunning(const QString& exe, int closeWaitMs, int killWaitMs,
                               const std::function<void()>& waiting, const std::atomic<bool>* stop)
{
    TEndResult result;
    const QList<qint64> pids = ProcessesRunning(exe);
    if (pids.isEmpty())
        return result;
    for (const qint64 pid : pids) {
        if (platform::RequestProcessEnd(pid))
            ++result.Asked;
    }
    if (waiting)
        waiting();
    if (WaitGone(exe, pids, closeWaitMs, stop))
        return result;
    if (stop && stop->load()) {
        result.AllGone = false;
        return result;
    }
    // Still there after its own close had time enough: it hangs.
    for (const qint64 pid : ProcessesRunning(exe)) {
        if (pids.contains(pid) && platform::KillProcess(pid))
            ++result.Killed;
    }
    result.AllGone = WaitGone(exe, pids, killWaitMs, nullptr);
    return result;
}
