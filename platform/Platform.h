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

} // namespace platform
