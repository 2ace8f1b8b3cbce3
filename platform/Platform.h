#pragma once
// Operating-system services the portable code needs. Each function has one
// implementation per platform (linux/ here); nothing outside platform/ calls the OS.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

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
// Asks the process to end: it may close in order first (on Linux SIGTERM, as at the
// end of the desktop session). True when the request was delivered.
bool RequestProcessEnd(qint64 pid);

// The id of the user running this program (what separates one user's programs
// from another's on a shared machine).
qint64 CurrentUserId();
// When this program runs with the administrator's rights on behalf of another user
// (sudo, pkexec, or an administrator shell opened inside that user's login), that
// user's id; nullopt when it runs as its own user (an administrator logged in as
// such included).
std::optional<qint64> AdministratorActingFor();
// The login name of a user id; the number as text when the system knows no name.
QString UserName(qint64 uid);

// The id of the file system the entry at path lies on, the entry itself (a link is
// not followed); nullopt when it cannot be read. Two entries with different ids lie
// on different file systems: a folder whose id differs from its parent's is where
// another file system is mounted.
std::optional<quint64> FileSystemIdOf(const QString& path);

// The processes of this user that hold a TCP socket listening on port and reachable
// over the loopback interface (bound to a loopback address or to every address),
// each once. A listener bound only to another interface's address is not one of them.
QList<TProcessEntry> ListProcessesListeningOnLoopbackPort(quint16 port);

// Lowers the scheduling priority of the calling thread alone to the lowest one the
// system grants without special rights; the other threads of the process keep theirs.
// It cannot be raised again afterwards without such rights, so call it only on a
// thread of its own. True on success.
bool LowerCurrentThreadPriority();

// From now on a request to end the program from outside (on Linux SIGTERM, as at
// the end of the desktop session, SIGINT from a terminal, SIGHUP) no longer ends
// it at once: onQuit runs on the calling thread's event loop instead, so the
// program can close as if the operator had closed it. Call on the user-interface
// thread after the application object exists; a second call replaces onQuit.
// False when the requests cannot be watched (they then end the program as before).
bool WatchQuitRequests(std::function<void()> onQuit);
// Gives those requests their default effect again.
void StopWatchingQuitRequests();

// When the display goes away under the program (the X server ends, the session is
// closed without a quit request), the window system's library ends the process with
// exit() on the user-interface thread, from inside its event loop: static objects would
// then be destroyed while the program's threads still use them. From now on such an end
// first runs onLost on that thread, before anything is destroyed, and then ends the
// process at once with status 1 (no destructor runs). onLost runs without an event loop
// and must not touch a window. Call on the user-interface thread; a second call
// replaces onLost.
void WatchDisplayLoss(std::function<void()> onLost);
// Lets exit() end the program as usual again (before main() returns).
void StopWatchingDisplayLoss();

}  // namespace platform
