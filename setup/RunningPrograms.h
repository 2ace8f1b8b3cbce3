#pragma once
// The running copies of one installed program.
#include <QList>
#include <QString>

// Processes of the current user whose executable is exactly the file exe (after
// resolving links; a file replaced or removed since the process started counts
// too). Copies of the program in other folders and other users' processes are not
// among them.
QList<qint64> ProcessesRunning(const QString& exe);

// Ends those processes at once and waits, up to timeoutMs, until they are gone.
// Returns how many were ended; false in allGone when some were still there.
int EndProcessesRunning(const QString& exe, int timeoutMs, bool* allGone = nullptr);
