#pragma once
// Reading the kernel's socket tables /proc/net/tcp and /proc/net/tcp6.
#include <QByteArray>
#include <QList>
#include <QHash>
#include <QSet>
#include <QtGlobal>

namespace platform::procnet {

// Inodes of the sockets in LISTEN state on port, from the text of /proc/net/tcp or
// /proc/net/tcp6, whose local address is reachable over loopback: 127.0.0.0/8, ::1,
// ::ffff:127.x.x.x, or the wildcard address. Lines that do not parse are skipped.
QList<quint64> LoopbackListenerInodes(const QByteArray& table, quint16 port);

// The bytes waiting in the send and receive queues (tx_queue + rx_queue) of every
// socket of the text of /proc/net/tcp or /proc/net/tcp6 that has any, by inode,
// added to *queues.
void AddSocketQueues(const QByteArray& table, QHash<quint64, quint64>* queues);

// The inode of a descriptor link target "socket:[12345]"; 0 for anything else.
quint64 SocketInodeOfLink(const QByteArray& linkTarget);

// The inodes of the sockets among pid's open descriptors (/proc/PID/fd); empty for
// another user's process, which cannot be read.
QSet<quint64> SocketInodesOfProcess(qint64 pid);

}  // namespace platform::procnet
