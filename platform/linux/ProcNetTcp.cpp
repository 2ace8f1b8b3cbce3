#include "platform/linux/ProcNetTcp.h"

#include <QList>

#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace platform::procnet {

namespace {

constexpr char kListenState[] = "0A";

// The kernel prints each 32-bit word of an address as the host-order value of the
// network-order word, so copying the parsed value back into memory restores the
// address bytes in network order on any host.
bool DecodeAddress(const QByteArray& hex, QByteArray* bytes)
{
    if (hex.size() != 8 && hex.size() != 32)
        return false;
    bytes->clear();
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        bool ok = false;
        const quint32 word = hex.mid(i, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        char raw[4];
        std::memcpy(raw, &word, sizeof raw);
        bytes->append(raw, sizeof raw);
    }
    return true;
}

bool IsLoopbackOrAny(const QByteArray& address)
{
    const auto byte = [&](int i) { return quint8(address.at(i)); };
    if (address.size() == 4)
        return byte(0) == 127 || address == QByteArray(4, '\0');
    if (address.size() != 16)
        return false;
    const QByteArray zeros10(10, '\0');
    if (address.left(10) != zeros10)
        return false;
    // ::ffff:a.b.c.d, an IPv4 address on an IPv6 socket.
    if (byte(10) == 0xff && byte(11) == 0xff)
        return byte(12) == 127;
    if (byte(10) != 0 || byte(11) != 0 || byte(12) != 0 || byte(13) != 0 || byte(14) != 0)
        return false;
    return byte(15) == 0 || byte(15) == 1;  // :: or ::1
}

}  // namespace

QList<quint64> LoopbackListenerInodes(const QByteArray& table, quint16 port)
{
    QList<quint64> inodes;
    const QList<QByteArray> lines = table.split('\n');
    // The first line names the columns.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QByteArray> fields = lines.at(n).simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
        if (fields.size() < 10 || fields.at(3) != kListenState)
            continue;
        const QByteArray& local = fields.at(1);
        const qsizetype colon = local.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const uint localPort = local.mid(colon + 1).toUInt(&ok, 16);
        if (!ok || localPort != port)
            continue;
        QByteArray address;
        if (!DecodeAddress(local.left(colon), &address) || !IsLoopbackOrAny(address))
            continue;
        const quint64 inode = fields.at(9).toULongLong(&ok);
        if (ok && inode != 0 && !inodes.contains(inode))
            inodes.append(inode);
    }
    return inodes;
}

void AddSocketQueues(const QByteArray& table, QHash<quint64, quint64>* queues)
{
    // Read often (for every watched child), so parsed in place: the fields of a line
    // are separated by blanks, the fifth is tx_queue:rx_queue in hexadecimal, the
    // tenth the inode.
    const QByteArrayView text(table);
    qsizetype pos = text.indexOf('\n');  // the first line names the columns
    while (pos >= 0 && pos < text.size()) {
        const qsizetype start = pos + 1;
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        pos = end;
        QByteArrayView fields[10];
        int count = 0;
        qsizetype i = 0;
        while (count < 10 && i < line.size()) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            const qsizetype from = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            if (i > from)
                fields[count++] = line.sliced(from, i - from);
        }
        if (count < 10)
            continue;
        const QByteArrayView& queue = fields[4];
        const qsizetype colon = queue.indexOf(':');
        if (colon < 0 || queue == "00000000:00000000")
            continue;
        bool txOk = false;
        bool rxOk = false;
        bool inodeOk = false;
        const quint64 tx = queue.first(colon).toULongLong(&txOk, 16);
        const quint64 rx = queue.sliced(colon + 1).toULongLong(&rxOk, 16);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (txOk && rxOk && inodeOk && inode != 0)
            (*queues)[inode] += tx + rx;
    }
}

quint64 SocketInodeOfLink(const QByteArray& linkTarget)
{
    static const QByteArray prefix("socket:[");
    if (!linkTarget.startsWith(prefix) || !linkTarget.endsWith(']'))
        return 0;
    bool ok = false;
    const quint64 inode = linkTarget.mid(prefix.size(), linkTarget.size() - prefix.size() - 1).toULongLong(&ok);
    return ok ? inode : 0;
}

QSet<quint64> SocketInodesOfProcess(qint64 pid)
{
    QSet<quint64> inodes;
    const QByteArray fdDir = QByteArray("/proc/") + QByteArray::number(pid) + "/fd";
    DIR* dir = ::opendir(fdDir.constData());
    if (!dir)
        return inodes;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = fdDir + '/' + entry->d_name;
        char target[64];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            continue;
        if (const quint64 inode = SocketInodeOfLink(QByteArray(target, int(n))))
            inodes.insert(inode);
    }
    ::closedir(dir);
    return inodes;
}

}  // namespace platform::procnet
