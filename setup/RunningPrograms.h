#pragma once
// The running copies of one installed program, and ending them.
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// Processes of the current user whose executable is exactly the file exe (after
// resolving links; a file replaced or removed since the process started counts
// too). Copies of the program in other folders and other users' processes are not
// among them.
QList<qint64> ProcessesRunning(const QString& exe);

// The Kestro running from an installation folder, as the operator is asked about it.
struct TRunningProgram
{
    QList<qint64> Pids;
    std::optional<int> Steps;  // batch steps it runs now; nullopt when it did not say
    bool IsRunning() const { return !Pids.isEmpty(); }
};
// The Kestro processes of folder (ending in '/') and how many batch steps they run.
TRunningProgram FindRunningProgram(const QString& folder);

struct TEndResult
{
    int Asked = 0;        // processes asked to close
    int Killed = 0;       // of them, ended at once after the wait
    bool AllGone = true;  // none of them is left
};

// Ends the processes running exe politely: asks each to close (it ends its own work
// and children in order), waits up to closeWaitMs for them to go, then ends those
// still there at once and waits up to killWaitMs more. waiting (when given) is called
// once before the wait begins. A raised stop ends the wait early, nobody killed.
TEndResult EndProcessesRunning(const QString& exe, int closeWaitMs, int killWaitMs,
                               const std::function<void()>& waiting = {}, const std::atomic<bool>* stop = nullptr);
