// The adb server's wire protocol on bytes captured from the real server talking to
// virtual tablets (tests/fixtures/adb/socket_*), read whole and one byte at a time,
// as a socket may deliver them.
#include "device/AdbProtocol.h"
#include "device/DeviceParsers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Reads a fixture from the source tree. A missing file is recorded as a failure that names it, but
// the function still returns whatever ReadAll gives, so the calling test goes on and fails on
// those bytes.
QByteArray Fixture(const char* name)
{
    const QString path = testsupport::SourceDir() + "/tests/fixtures/adb/" + name;
    EXPECT_TRUE(QFile::exists(path)) << name;
    return testsupport::ReadAll(path);
}

// What a reader takes from bytes that arrive in pieces of chunk bytes: the reader is
// called after every piece until it reports Done or Bad, or the bytes run out.
template <typename Reader>
TTake Feed(const QByteArray& bytes, int chunk, QByteArray& buffer, qsizetype& fed, Reader read)
{
    // The reader is tried on the buffer before any new bytes are added, so bytes left over from an
    // earlier Take are used first. Another piece is added only after NeedMore while input remains;
    // once everything is fed, NeedMore goes back to the caller unchanged.
    for (;;) {
        const TTake take = read(buffer);
        if (take != TTake::NeedMore || fed >= bytes.size())
            return take;
        buffer += bytes.mid(fed, chunk);
        // fed advances by a whole chunk even when mid returns fewer bytes at the end, so fed can
        // pass bytes.size(); the >= test above allows for that.
        fed += chunk;
    }
}

// Keeps one stream's bytes, the piece size, and what has been fed but not yet taken. Successive
// Take calls therefore read consecutive messages off the same stream, as they would from a socket
// that stays open.
struct TStreamReader
{
    TStreamReader(const QByteArray& bytes, int chunk) : Bytes(bytes), Chunk(chunk) {}

    QByteArray Bytes;
    int Chunk;
    QByteArray Buffer;
    qsizetype Fed = 0;

    template <typename Reader>
    TTake Take(Reader read)
    {
        return Feed(Bytes, Chunk, Buffer, Fed, read);
    }
    // Reads one status reply: okay reports success, and text, when given, receives the failure
    // message.
    TTake Status(bool* okay, QString* text = nullptr)
    {
        return Take([&](QByteArray& b) { return TakeAdbStatus(b, okay, text); });
    }
};

}  // namespace

TEST(AdbProtocol, TrackedListArrivesWholeOrInPieces)
{
    // Pieces of 1 and 3 bytes split the status and the length header in the middle; 1 << 20
    // delivers the whole fixture at once.
    for (int chunk : {1, 3, 1 << 20}) {
        TStreamReader s{Fixture("socket_track_devices_first.bin"), chunk};
        bool okay = false;
        ASSERT_EQ(s.Status(&okay), TTake::Done) << chunk;
        EXPECT_TRUE(okay);
        QByteArray body;
        ASSERT_EQ(s.Take([&](QByteArray& b) { return TakeLengthPrefixed(b, &body); }), TTake::Done) << chunk;
        EXPECT_EQ(ParseTrackedDevices(body),
                  (QList<TDeviceListEntry>{{"127.0.0.1:37873", "unauthorized"}, {"127.0.0.1:38361", "device"}}));
        // Nothing remains after the list, so the status and the body each took exactly their own
        // bytes.
        EXPECT_TRUE(s.Buffer.isEmpty());
    }
    // Later lists follow on the same stream; an empty one means no tablets.
    QByteArray stream = EncodeAdbRequest("SER1\tdevice\n") + EncodeAdbRequest("");
    QByteArray body;
    // Each call removes one message from the front of stream, so the second call finds the empty
    // list and the third finds nothing at all.
    ASSERT_EQ(TakeLengthPrefixed(stream, &body), TTake::Done);
    EXPECT_EQ(ParseTrackedDevices(body), (QList<TDeviceListEntry>{{"SER1", "device"}}));
    ASSERT_EQ(TakeLengthPrefixed(stream, &body), TTake::Done);
    EXPECT_TRUE(ParseTrackedDevices(body).isEmpty());
    EXPECT_EQ(TakeLengthPrefixed(stream, &body), TTake::NeedMore);
}

TEST(AdbProtocol, FailuresOfTheServerAreReadAndNamed)
{
    const struct
    {
        const char* Fixture;
        TAdbError Error;
        const char* Start;
    } cases[] = {
        {"socket_transport_unauthorized.bin", TAdbError::DeviceUnauthorized, "device unauthorized.\nThis adb server"},
        {"socket_transport_not_found.bin", TAdbError::DeviceNotFound, "device '127.0.0.1:1' not found"},
    };
    for (const auto& c : cases) {
        for (int chunk : {1, 1 << 20}) {
            TStreamReader s{Fixture(c.Fixture), chunk};
            bool okay = true;
            QString text;
            // okay starts true here so the test can see the reader set it to false.
            ASSERT_EQ(s.Status(&okay, &text), TTake::Done) << c.Fixture;
            EXPECT_FALSE(okay);
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.Start))) << text.toStdString();
            EXPECT_EQ(ClassifyAdbFailure(text), c.Error) << c.Fixture;
        }
    }
    const struct
    {
        const char* Text;
        TAdbError Error;
    } texts[] = {
        {"device offline", TAdbError::DeviceOffline},
        {"closed", TAdbError::Refused},
        {"device still authorizing", TAdbError::Failed},
        {"insufficient permissions for device: user in plugdev group; are your udev rules wrong?", TAdbError::Failed},
        {"unknown host service", TAdbError::Failed},
    };
    // Texts that match no named failure fall to Failed, even ones about authorizing or
    // permissions; only "closed" maps to Refused.
    for (const auto& t : texts)
        EXPECT_EQ(ClassifyAdbFailure(QString::fromUtf8(t.Text)), t.Error) << t.Text;
}

TEST(AdbProtocol, ShellProtocolKeepsStdoutStderrAndExitCodeApart)
{
    for (int chunk : {1, 2, 1 << 20}) {
        TStreamReader s{Fixture("socket_shell_v2_exit3.bin"), chunk};
        bool okay = false;
        ASSERT_EQ(s.Status(&okay), TTake::Done);  // the transport
        ASSERT_EQ(s.Status(&okay), TTake::Done);  // the service
        QByteArray out, err;
        int exitCode = -1;
        // Packets are read until the exit packet. Stdout and stderr packets may alternate, and
        // each payload is appended to its own stream.
        for (;;) {
            quint8 id = 0;
            QByteArray data;
            const TTake take = s.Take([&](QByteArray& b) { return TakeShellPacket(b, &id, &data); });
            ASSERT_EQ(take, TTake::Done) << chunk;
            if (id == shellv2::kStdout)
                out += data;
            else if (id == shellv2::kStderr)
                err += data;
            else if (id == shellv2::kExit) {
                // The exit packet's first byte is the exit code, read unsigned.
                exitCode = quint8(data.at(0));
                break;
            }
        }
        EXPECT_EQ(out, "out\n");
        EXPECT_EQ(err, "ls: /no/such: No such file or directory\n");
        EXPECT_EQ(exitCode, 3);
    }
}

TEST(AdbProtocol, SyncReadReassemblesTheFileOrGivesTheReason)
{
    const QByteArray expected = Fixture("socket_sync_recv_70000.expected.bin");
    ASSERT_EQ(expected.size(), 70000);
    // Pieces of 1000 bytes cut through the answers' headers and payloads, so the reader must
    // resume within both.
    for (int chunk : {1000, 1 << 20}) {
        TStreamReader s{Fixture("socket_sync_recv_70000.bin"), chunk};
        bool okay = false;
        ASSERT_EQ(s.Status(&okay), TTake::Done);
        ASSERT_EQ(s.Status(&okay), TTake::Done);
        QByteArray file;
        for (;;) {
            quint32 id = 0;
            QByteArray data;
            ASSERT_EQ(s.Take([&](QByteArray& b) { return TakeSyncAnswer(b, &id, &data); }), TTake::Done);
            // DONE ends the file; any answer other than DATA before it fails the test.
            if (id == adbsync::kDone)
                break;
            ASSERT_EQ(id, adbsync::kData);
            file += data;
        }
        // Compared as a bool so that a mismatch does not print both 70000-byte arrays.
        EXPECT_TRUE(file == expected);
    }
    // A missing remote file yields a FAIL answer whose data is the reason text, read here one byte
    // at a time.
    TStreamReader missing{Fixture("socket_sync_recv_missing.bin"), 1};
    bool okay = false;
    ASSERT_EQ(missing.Status(&okay), TTake::Done);
    ASSERT_EQ(missing.Status(&okay), TTake::Done);
    quint32 id = 0;
    QByteArray reason;
    ASSERT_EQ(missing.Take([&](QByteArray& b) { return TakeSyncAnswer(b, &id, &reason); }), TTake::Done);
    EXPECT_EQ(id, adbsync::kFail);
    EXPECT_EQ(reason, "No such file or directory");
    // A sync request is the four-letter id, a little-endian 32-bit length and the path, so "/a"
    // gives a length of 2 and 10 bytes in all.
    EXPECT_EQ(EncodeSyncRequest(adbsync::kRecv, "/a"), QByteArray("RECV\x02\0\0\0/a", 10));
}

TEST(AdbProtocol, BytesThatBreakTheProtocolAreNoAnswer)
{
    // Each input below is malformed from its first bytes, so each reader reports Bad rather than
    // waiting with NeedMore.
    bool okay = false;
    QByteArray status = "HTTP/1.1 400";
    EXPECT_EQ(TakeAdbStatus(status, &okay, nullptr), TTake::Bad);
    QByteArray length = "zz12abc";
    QByteArray payload;
    EXPECT_EQ(TakeLengthPrefixed(length, &payload), TTake::Bad);
    QByteArray packet("\x09\x01\0\0\0x", 6);
    quint8 id = 0;
    EXPECT_EQ(TakeShellPacket(packet, &id, &payload), TTake::Bad);
    // Encoding an empty DATA request only provides an 8-byte header, whose length field is then
    // overwritten.
    QByteArray huge = EncodeSyncRequest(adbsync::kData, {});
    huge[4] = '\x01';
    huge[6] = '\x01';  // 65537 bytes: more than one DATA may carry
    quint32 syncId = 0;
    EXPECT_EQ(TakeSyncAnswer(huge, &syncId, &payload), TTake::Bad);
    // Nothing was taken from input that broke the protocol.
    EXPECT_EQ(status, "HTTP/1.1 400");
}

TEST(AdbStates, EveryStateAdbReportsHasAConnection)
{
    const struct
    {
        const char* State;
        TDeviceConnection Connection;
    } cases[] = {
        {"device", dcReady},
        {"unauthorized", dcUnauthorized},
        {"offline", dcOffline},
        {"connecting", dcOffline},
        {"authorizing", dcOffline},
        {"recovery", dcRecovery},
        {"sideload", dcSideload},
        {"no permissions (user in plugdev group; are your udev rules wrong?); see "
         "[http://developer.android.com/tools/device.html]",
         dcNoPermissions},
        {"bootloader", dcOther},
        {"rescue", dcOther},
        {"Device", dcReady},
    };
    // "Device" shows that the state is matched regardless of case, and the no-permissions state is
    // recognised even with the details adb appends to it.
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionOfAdbState(QString::fromUtf8(c.State)), c.Connection) << c.State;
}
