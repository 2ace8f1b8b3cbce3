#pragma once
// Operating-system services the portable code needs. Each function has one
// implementation per platform (linux/ here); nothing outside platform/ calls the OS.
#include <QList>
#include <QString>

namespace platform {

// The user's temporary folder and per-user local application-data folder, ending in '/'.
QString TempDir();
QString LocalAppDataDir();

struct TProcessEntry
{
    qint64 Pid = 0;
    QString ExePath;  // full path of the running executable, as the system reports it
};

// Every running process of this user that the system lets us see.
QList<TProcessEntry> ListProcesses();
// Ends the process at once (no request to close). True on success.
bool KillProcess(qint64 pid);

// The processes of this user that hold a TCP socket listening on port and reachable
// over the loopback interface (bound to a loopback address or to every address),
// each once. A listener bound only to another interface's address is not one of them.
QList<TProcessEntry> ListProcessesListeningOnLoopbackPort(quint16 port);

// Lowers the scheduling priority of the calling thread alone to the lowest one the
// system grants without special rights; the other threads of the process keep theirs.
// It cannot be raised again afterwards without such rights, so call it only on a
// thread of its own. True on success.
bool LowerCurrentThreadPriority();

} // namespace platform
