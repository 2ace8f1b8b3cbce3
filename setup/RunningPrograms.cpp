#include "RunningPrograms.h"

#include "DesktopShell.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// The path a process's executable is compared by: links and "." / ".." resolved
// where the file exists, else the cleaned absolute path (a removed file).
QString ComparablePath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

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

int EndProcessesRunning(const QString& exe, int timeoutMs, bool* allGone)
{
    const QList<qint64> pids = ProcessesRunning(exe);
    int ended = 0;
    for (const qint64 pid : pids) {
        if (platform::KillProcess(pid))
            ++ended;
    }
    // A killed process leaves the list once its parent has collected it; one whose
    // parent is gone is collected by the system at once.
    QDeadlineTimer deadline(timeoutMs);
    bool gone = false;
    while (true) {
        const QList<qint64> still = ProcessesRunning(exe);
        gone = std::none_of(pids.begin(), pids.end(), [&](qint64 pid) { return still.contains(pid); });
        if (gone || deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    if (allGone)
        *allGone = gone;
    return ended;
}
