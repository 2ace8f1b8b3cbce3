#pragma once
// The adb server's client protocol on the wire, as pure functions: requests are a
// four-digit hex length and the text; the server answers "OKAY", or "FAIL" with a
// length-prefixed reason; host answers are length-prefixed; a shell with the shell
// protocol sends packets (id byte, little-endian length, payload); the sync service
// sends eight-byte headers (id, little-endian length). Each Take function reads one
// item from the front of an input buffer once it is complete and removes its bytes.
#include <QByteArray>
#include <QList>
#include <QString>

#include "device/DeviceParsers.h"

enum class TTake {
    NeedMore,  // the item is not complete yet: nothing was taken
    Done,
    Bad,  // the bytes cannot be what the protocol says comes here
};

// One request to the server: "000Chost:version".
QByteArray EncodeAdbRequest(const QByteArray& payload);

// The status after a request: okay, or the reason the server gave for FAIL.
TTake TakeAdbStatus(QByteArray& buffer, bool* okay, QString* failText);

// A length-prefixed answer (host:version, host:devices, one list of host:track-devices).
TTake TakeLengthPrefixed(QByteArray& buffer, QByteArray* payload);

// The shell protocol ("shell,v2:").
namespace shellv2 {
constexpr quint8 kStdin = 0;
constexpr quint8 kStdout = 1;
constexpr quint8 kStderr = 2;
constexpr quint8 kExit = 3;
constexpr quint8 kCloseStdin = 4;
constexpr quint8 kWindowSize = 5;
// Larger packets are taken as a broken stream.
constexpr quint32 kMaxPacket = 16 * 1024 * 1024;
}  // namespace shellv2
TTake TakeShellPacket(QByteArray& buffer, quint8* id, QByteArray* data);

// The sync service ("sync:"): a request of id and path, and the answers to RECV.
namespace adbsync {
constexpr quint32 MakeId(const char (&s)[5])
{
    return quint32(quint8(s[0])) | (quint32(quint8(s[1])) << 8) | (quint32(quint8(s[2])) << 16)
           | (quint32(quint8(s[3])) << 24);
}
constexpr quint32 kRecv = MakeId("RECV");
constexpr quint32 kData = MakeId("DATA");
constexpr quint32 kDone = MakeId("DONE");
constexpr quint32 kFail = MakeId("FAIL");
constexpr quint32 kQuit = MakeId("QUIT");
// The service sends at most 64 KiB per DATA message.
constexpr quint32 kMaxData = 64 * 1024;
}  // namespace adbsync
QByteArray EncodeSyncRequest(quint32 id, const QByteArray& argument);
// One answer to RECV: DATA with its bytes, DONE, or FAIL with the reason in data.
TTake TakeSyncAnswer(QByteArray& buffer, quint32* id, QByteArray* data);

// The body of a host:devices or host:track-devices answer: "SERIAL\tSTATE" lines.
// States are kept as the server words them, trimmed and lower-cased.
QList<TDeviceListEntry> ParseTrackedDevices(const QByteArray& body);

// Why a request failed, as far as the adb server's reason tells.
enum class TAdbError {
    None,
    ServerNotRunning,  // nobody listens on the server's port
    DeviceNotFound,    // the server does not know the serial
    DeviceOffline,
    DeviceUnauthorized,
    NotResponding,  // the request outlived its time limit
    Refused,        // the tablet refused the service (adb says "closed")
    Failed,         // any other reason the server gave
    Broken,         // the connection broke, or the answer broke the protocol
    Incomplete,     // the answer ended before its end (no exit status, no end marker)
    Cancelled,      // given up by its caller (closing)
};

// The reason of a FAIL after host:transport or a service request.
TAdbError ClassifyAdbFailure(const QString& failText);

// The plain words for an error: "adb server not running", "device offline",
// "device unauthorized", "not responding", ...
QString AdbErrorText(TAdbError error);
