#pragma once
// Wire format of adb's transport protocol (device side) and of its file-sync service.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace simadb {

// Message commands: four ASCII letters read as a little-endian word.
constexpr quint32 A_SYNC = 0x434e5953;
constexpr quint32 A_CNXN = 0x4e584e43;
constexpr quint32 A_OPEN = 0x4e45504f;
constexpr quint32 A_OKAY = 0x59414b4f;
constexpr quint32 A_CLSE = 0x45534c43;
constexpr quint32 A_WRTE = 0x45545257;
constexpr quint32 A_AUTH = 0x48545541;
constexpr quint32 A_STLS = 0x534c5453;

// Versions: from 0x01000001 on, payload checksums are no longer checked.
constexpr quint32 A_VERSION_MIN = 0x01000000;
constexpr quint32 A_VERSION_SKIP_CHECKSUM = 0x01000001;

constexpr quint32 AUTH_TOKEN = 1;
constexpr quint32 AUTH_SIGNATURE = 2;
constexpr quint32 AUTH_RSAPUBLICKEY = 3;

constexpr int kHeaderSize = 24;
// What a tablet announces as the largest payload it accepts.
constexpr quint32 kDeviceMaxPayload = 256 * 1024;
// Host messages larger than this are treated as a broken stream.
constexpr quint32 kMaxAcceptedPayload = 16 * 1024 * 1024;

struct TAdbMessage
{
    quint32 Command = 0;
    quint32 Arg0 = 0;
    quint32 Arg1 = 0;
    QByteArray Data;
};

// Serialises a message (header with checksum and magic, then the payload).
QByteArray EncodeMessage(const TAdbMessage& msg);

enum class TDecodeResult { Incomplete, Message, Malformed };
// Takes one message from the front of buf (removing its bytes) when it is complete.
TDecodeResult DecodeMessage(QByteArray& buf, TAdbMessage& out);

QString CommandName(quint32 command);

// File-sync protocol (the "sync:" service).
constexpr quint32 MakeSyncId(const char (&s)[5])
{
    return quint32(quint8(s[0])) | (quint32(quint8(s[1])) << 8) | (quint32(quint8(s[2])) << 16)
           | (quint32(quint8(s[3])) << 24);
}
constexpr quint32 ID_STAT = MakeSyncId("STAT");
constexpr quint32 ID_LIST = MakeSyncId("LIST");
constexpr quint32 ID_SEND = MakeSyncId("SEND");
constexpr quint32 ID_RECV = MakeSyncId("RECV");
constexpr quint32 ID_DENT = MakeSyncId("DENT");
constexpr quint32 ID_DONE = MakeSyncId("DONE");
constexpr quint32 ID_DATA = MakeSyncId("DATA");
constexpr quint32 ID_OKAY = MakeSyncId("OKAY");
constexpr quint32 ID_FAIL = MakeSyncId("FAIL");
constexpr quint32 ID_QUIT = MakeSyncId("QUIT");
constexpr quint32 kSyncDataMax = 64 * 1024;

void AppendU32(QByteArray& out, quint32 v);
quint32 ReadU32(const char* p);

}  // namespace simadb
