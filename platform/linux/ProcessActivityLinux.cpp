// Linux: the rchar and wchar counters of /proc/PID/io, which count every read and
// write call's bytes (sockets and pipes too, unlike read_bytes and write_bytes,
// which count storage only), and the queues of the process's TCP sockets in
// /proc/net/tcp and /proc/net/tcp6, found through its descriptor links.
#include "platform/ProcessActivity.h"

#include "platform/linux/ProcNetTcp.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

namespace platform {

namespace {

bool ReadIoBytes(qint64 pid, quint64* pBytes, quint64* pWritten)
{
    QFile file(QStringLiteral("/proc/%1/io").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    quint64 total = 0;
    int found = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar:") || line.startsWith("wchar:")) {
            bool ok = false;
            const quint64 bytes = line.mid(6).trimmed().toULongLong(&ok);
            if (!ok)
                return false;
            total += bytes;
            if (line.startsWith("wchar:"))
                *pWritten = bytes;
            ++found;
        }
    }
    *pBytes = total;
    return found == 2;
}

// The queues of every TCP socket of the machine, read at most every kQueueTableMs:
// the table costs the same whatever part of it is wanted, and every watched child
// asks for it twice a second.
constexpr qint64 kQueueTableMs = 200;

quint64 QueuedBytes(const QSet<quint64>& inodes)
{
    static QMutex mutex;
    static QElapsedTimer age;
    static QHash<quint64, quint64> queues;
    QMutexLocker lock(&mutex);
    if (!age.isValid() || age.hasExpired(kQueueTableMs)) {
        queues.clear();
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (file.open(QIODevice::ReadOnly))
                procnet::AddSocketQueues(file.readAll(), &queues);
        }
        age.start();
    }
    quint64 queued = 0;
    for (const quint64 inode : inodes)
        queued += queues.value(inode);
    return queued;
}

}  // namespace

bool ReadProcessActivity(qint64 pid, TProcessActivity* pActivity)
{
    if (pid <= 0)
        return false;
    TProcessActivity activity;
    if (!ReadIoBytes(pid, &activity.IoBytes, &activity.WrittenBytes))
        return false;
    const QSet<quint64> inodes = procnet::SocketInodesOfProcess(pid);
    if (!inodes.isEmpty())
        activity.QueuedBytes = QueuedBytes(inodes);
    *pActivity = activity;
    return true;
}

}  // namespace platform
