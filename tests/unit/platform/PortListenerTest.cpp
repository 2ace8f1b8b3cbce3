// Finding the processes that listen on a loopback port: the socket tables of the
// kernel read back, and the live lookup through the descriptors of this process.
#include "platform/Platform.h"
#include "platform/linux/ProcNetTcp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// /proc/net/tcp and /proc/net/tcp6 captured while listeners were bound to 127.0.0.1:41001
// (inode 493205), 0.0.0.0:41002 (493206), 192.0.2.2:41003 (493207), ::1:41004 (493208),
// [::]:41005 (493209), fd00::2:41006 (493210) and ::ffff:127.0.0.1:41007 (493211), and a
// connection from 127.0.0.1:41008 (493212) was accepted on 41001 (493213).
const QByteArray kProcNetTcp =
    R"(  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
   0: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 301 1 00000000b8ba2a6a 100 0 0 10 0
   1: 0100007F:A029 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493205 1 000000001593b2d5 100 0 0 10 0
   2: 020200C0:A02B 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493207 1 00000000eaa2093e 100 0 0 10 0
   3: 00000000:A02A 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493206 1 000000007d7c4aae 100 0 0 10 0
   4: 0100007F:A030 0100007F:A029 01 00000000:00000000 00:00000000 00000000     0        0 493212 2 00000000d487cec4 20 0 0 10 -1
   5: 0100007F:A029 0100007F:A030 01 00000000:00000000 00:00000000 00000000     0        0 493213 1 00000000e1a8816c 20 0 0 10 -1
)";
// Same capture as kProcNetTcp, from the IPv6 table. Each row holds the whole address as one long
// hex field before the port.
const QByteArray kProcNetTcp6 =
    R"(  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
   0: 000000FD000000000000000002000000:A02E 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493210 1 0000000043c7c9d7 100 0 0 10 0
   1: 0000000000000000FFFF00000100007F:A02F 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493211 1 000000009f3b85c3 100 0 0 10 0
   2: 00000000000000000000000001000000:A02C 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493208 1 00000000249ef580 100 0 0 10 0
   3: 00000000000000000000000000000000:A02D 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 493209 1 0000000080b120a9 100 0 0 10 0
)";

// Parsing is checked on text captured from the kernel, so the test needs no live sockets. Each
// port's expected inode list is compared exactly, including its order.
TEST(ProcNetTcp, ListenersReachableOverLoopback)
{
    using platform::procnet::LoopbackListenerInodes;
    const struct
    {
        const char* Name;
        quint16 Port;
        QList<quint64> Expected;
    } cases[] = {
        {"IPv4 loopback", 41001, {493205}},  // the accepted connection on the same port is no listener
        {"IPv4 wildcard", 41002, {493206}},  {"IPv4 other interface", 41003, {}},
        {"IPv6 loopback", 41004, {493208}},  {"IPv6 wildcard", 41005, {493209}},
        {"IPv6 other interface", 41006, {}}, {"IPv4-mapped loopback", 41007, {493211}},
        {"a client's own port", 41008, {}},  {"nothing there", 41009, {}},
    };
    // Each port is looked up in the IPv4 table and then the IPv6 table, and the two results are
    // joined in that order. No port has listeners in both tables, so each expected list comes from
    // one table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<quint64> found = LoopbackListenerInodes(kProcNetTcp, c.Port);
        found += LoopbackListenerInodes(kProcNetTcp6, c.Port);
        EXPECT_EQ(found, c.Expected);
    }
    // The column line and broken lines are skipped, not misread.
    EXPECT_TRUE(LoopbackListenerInodes("", 41001).isEmpty());
    // A row that stops right after the state column has too few fields, so it yields nothing even
    // though its address and port match.
    EXPECT_TRUE(LoopbackListenerInodes("   1: 0100007F:A029 00000000:0000 0A\n", 41001).isEmpty());
    // "G" is not a hex digit, so this row's address cannot be parsed and is dropped. The first
    // line, "header", is skipped as the column line.
    EXPECT_TRUE(
        LoopbackListenerInodes("header\n   1: 0100007G:A029 00000000:0000 0A 0:0 0:0 0 0 0 7 1\n", 41001).isEmpty());
    // The shortest well-formed row: placeholder fields fill the columns after the state, and the
    // inode column holds 7. So 7 is returned, which shows the parser only needs enough columns,
    // not realistic values.
    EXPECT_EQ(LoopbackListenerInodes("header\n   1: 0100007F:A029 00000000:0000 0A 0:0 0:0 0 0 0 7 1\n", 41001),
              QList<quint64>{7});
}

// SocketInodeOfLink reads a descriptor link's text and returns 0 for anything that is not exactly
// "socket:[" digits "]".
TEST(ProcNetTcp, SocketInodeOfDescriptorLink)
{
    using platform::procnet::SocketInodeOfLink;
    EXPECT_EQ(SocketInodeOfLink("socket:[493205]"), 493205u);
    EXPECT_EQ(SocketInodeOfLink("pipe:[493205]"), 0u);
    // The "socket:[" prefix must open the text. The same pattern deeper in a path does not count.
    EXPECT_EQ(SocketInodeOfLink("/tmp/socket:[1]"), 0u);
    // Empty brackets and a missing closing bracket both give 0, so 0 always means "no socket
    // inode".
    EXPECT_EQ(SocketInodeOfLink("socket:[]"), 0u);
    EXPECT_EQ(SocketInodeOfLink("socket:[12"), 0u);
}

// ListsSelf reports whether this test process appears among the listeners on the port. When it
// does, it also checks that ExePath is the canonical path, with links resolved.
bool ListsSelf(quint16 port)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    for (const platform::TProcessEntry& p : platform::ListProcessesListeningOnLoopbackPort(port)) {
        if (p.Pid == self) {
            EXPECT_EQ(p.ExePath, exe);
            return true;
        }
    }
    return false;
}

TEST(PlatformListeners, FindsTheProcessListeningOnALoopbackPort)
{
    // The three listening addresses are IPv4 loopback, IPv6 loopback and the wildcard. Each must
    // be found, since a wildcard listener is also reachable over loopback.
    for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost),
                                        QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::Any)}) {
        SCOPED_TRACE(address.toString().toStdString());
        QTcpServer server;
        // Port 0 lets the kernel pick a free port, read back through serverPort(). A failed listen
        // is recorded, and only that address is skipped.
        if (!server.listen(address, 0)) {
            ADD_FAILURE() << server.errorString().toStdString();
            continue;
        }
        const quint16 port = server.serverPort();
        EXPECT_TRUE(ListsSelf(port));
        // A connection to it adds sockets on the same port, but the process is listed once.
        QTcpSocket client;
        // The IPv6 loopback server is reached over ::1. The IPv4 loopback and wildcard servers are
        // both reached over 127.0.0.1.
        client.connectToHost(
            address == QHostAddress(QHostAddress::LocalHostIPv6) ? address : QHostAddress(QHostAddress::LocalHost),
            port);
        ASSERT_TRUE(client.waitForConnected(10000));
        // Waiting for both ends ensures the client socket and the accepted socket exist before
        // counting. Both carry the port and belong to this process.
        ASSERT_TRUE(server.waitForNewConnection(10000));
        const qint64 self = QCoreApplication::applicationPid();
        int times = 0;
        // Each entry for this pid adds one, so a process listed once per matching socket would
        // push times above 1.
        for (const platform::TProcessEntry& p : platform::ListProcessesListeningOnLoopbackPort(port))
            times += p.Pid == self ? 1 : 0;
        EXPECT_EQ(times, 1);
        // After close only the client and accepted sockets carry the port, and neither is
        // listening, so ListsSelf must now be false.
        server.close();
        // Only the connection is left on that port: nobody listens any more.
        EXPECT_FALSE(ListsSelf(port));
    }
    // Port 0 never has a listener to report.
    EXPECT_TRUE(platform::ListProcessesListeningOnLoopbackPort(0).isEmpty());
}

}  // namespace
