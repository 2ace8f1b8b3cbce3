// A process's activity: its read/write counters and the bytes waiting in its sockets.
#include "platform/ProcessActivity.h"

#include "TestSupport.h"
#include "platform/linux/ProcNetTcp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

namespace {

TEST(ProcessActivity, SocketQueuesAreReadFromTheKernelTable)
{
    // Lines of /proc/net/tcp while adb pushed a file: its socket to the server with
    // 2.6 MB unsent, the server's end with 41 KB unread, an idle listener.
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:A14B 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 7001 1 0 100 0 0 10 0\n"
        "   1: 0100007F:CE7D 0100007F:A14B 01 00292638:00000000 01:00000014 00000000     0        0 7002 1 0 20 4 30 10 -1\n"
        "   2: 0100007F:A14B 0100007F:CE7D 01 00000000:0000A200 00:00000000 00000000     0        0 7003 1 0 20 4 30 10 -1\n"
        "   3: garbage\n";
    QHash<quint64, quint64> queues;
    platform::procnet::AddSocketQueues(table, &queues);
    EXPECT_EQ(queues, (QHash<quint64, quint64>{{7002, 0x292638}, {7003, 0xA200}}));
}

TEST(ProcessActivity, CountersGrowWithIoAndQueuesShowUnreadData)
{
    const qint64 self = QCoreApplication::applicationPid();
    platform::TProcessActivity before;
    ASSERT_TRUE(platform::ReadProcessActivity(self, &before));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(QByteArray(100000, 'x')), 100000);
    file.flush();
    platform::TProcessActivity after;
    ASSERT_TRUE(platform::ReadProcessActivity(self, &after));
    EXPECT_GE(after.IoBytes, before.IoBytes + 100000);

    // 200 KB sent over loopback and not read yet wait in this process's sockets.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    peer->setReadBufferSize(1);  // Qt's own buffer takes (almost) nothing off the socket
    client.write(QByteArray(200000, 'q'));
    ASSERT_TRUE(client.waitForBytesWritten(10000));
    platform::TProcessActivity queued;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return platform::ReadProcessActivity(self, &queued) && queued.QueuedBytes >= 100000; }, 10000))
        << queued.QueuedBytes;
    // Gone from the queues once read.
    peer->setReadBufferSize(0);
    QByteArray received;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            received += peer->readAll();
            platform::TProcessActivity now;
            return received.size() == 200000 && platform::ReadProcessActivity(self, &now) && now.QueuedBytes == 0;
        },
        10000));

    EXPECT_FALSE(platform::ReadProcessActivity(0, &queued));
}

}  // namespace
