// Linux implementation of the process and folder services.
#include "Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

QString WithSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString TempDir()
{
    return WithSlash(QDir::tempPath());
}

QString LocalAppDataDir()
{
    // XDG data home (~/.local/share) stands for the per-user local application data.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSlash(dir);
}

QList<TProcessEntry> ListProcesses()
{
    QList<TProcessEntry> result;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        // /proc/PID/exe is a link to the running executable; unreadable for other users' processes.
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.isEmpty())
            continue;
        // An executable replaced or removed while running is reported with this suffix;
        // the process still runs that program.
        const QLatin1String deleted(" (deleted)");
        if (exe.endsWith(deleted) && !QFileInfo::exists(exe))
            exe.chop(deleted.size());
        result.append({pid, exe});
    }
    return result;
}

bool KillProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

} // namespace platform
