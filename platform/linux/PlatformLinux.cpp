// Linux implementation of the process, thread and folder services.
#include "platform/Platform.h"

#include "platform/linux/FolderPath.h"
#include "platform/linux/ProcNetTcp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace platform {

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

namespace {

QList<qint64> ProcessIds()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok)
            pids.append(pid);
    }
    return pids;
}

// The running executable of pid; empty when the system does not tell (another user's process).
QString ExecutableOf(qint64 pid)
{
    // /proc/PID/exe is a link to the running executable; unreadable for other users' processes.
    QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // An executable replaced or removed while running is reported with this suffix;
    // the process still runs that program.
    const QLatin1String deleted(" (deleted)");
    if (exe.endsWith(deleted) && !QFileInfo::exists(exe))
        exe.chop(deleted.size());
    return exe;
}

// Whether one of pid's open descriptors is one of the sockets.
bool HoldsSocket(qint64 pid, const QSet<quint64>& inodes)
{
    return procnet::SocketInodesOfProcess(pid).intersects(inodes);
}

}  // namespace

QList<TProcessEntry> ListProcesses()
{
    QList<TProcessEntry> result;
    for (const qint64 pid : ProcessIds()) {
        const QString exe = ExecutableOf(pid);
        if (!exe.isEmpty())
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

bool RequestProcessEnd(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

qint64 CurrentUserId()
{
    return qint64(::getuid());
}

namespace {

// A user id from text; nullopt for anything but a plain non-negative number.
std::optional<qint64> ParseUid(const QByteArray& text)
{
    bool ok = false;
    const qint64 uid = text.trimmed().toLongLong(&ok);
    if (!ok || uid < 0)
        return std::nullopt;
    return uid;
}

}  // namespace

std::optional<qint64> AdministratorActingFor()
{
    if (::getuid() != 0 && ::geteuid() != 0)
        return std::nullopt;
    // sudo and pkexec name the user who asked.
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        if (const auto uid = ParseUid(qgetenv(name)); uid && *uid != 0)
            return uid;
    }
    // The kernel's login id stays with every process of a login session, su included;
    // 4294967295 means no login set it (a service, a container).
    QFile loginUid(QStringLiteral("/proc/self/loginuid"));
    if (loginUid.open(QIODevice::ReadOnly)) {
        const auto uid = ParseUid(loginUid.readAll());
        if (uid && *uid != 0 && *uid != 4294967295LL)
            return uid;
    }
    return std::nullopt;
}

QString UserName(qint64 uid)
{
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

std::optional<quint64> FileSystemIdOf(const QString& path)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

QList<TProcessEntry> ListProcessesListeningOnLoopbackPort(quint16 port)
{
    QList<TProcessEntry> result;
    if (port == 0)
        return result;
    QSet<quint64> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const quint64 inode : procnet::LoopbackListenerInodes(file.readAll(), port))
            inodes.insert(inode);
    }
    if (inodes.isEmpty())
        return result;
    // A socket is found through the descriptor links of its holders ("socket:[inode]");
    // those of other users' processes cannot be read, so they are not listed.
    for (const qint64 pid : ProcessIds()) {
        if (HoldsSocket(pid, inodes))
            result.append({pid, ExecutableOf(pid)});
    }
    return result;
}

bool LowerCurrentThreadPriority()
{
    // The nice value is a property of each thread on Linux; 19 is the lowest priority
    // and raising niceness needs no rights. (QThread::LowestPriority changes nothing
    // for threads of the normal scheduling policy.)
    return ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19) == 0;
}

}  // namespace platform
