/*
 * Reads and writes adb's transport messages: a 24-byte header of six little-endian words, namely
 * command, two arguments, payload length, byte sum and the command's complement, followed by the
 * payload. DecodeMessage consumes whole messages from the front of a growing receive buffer, and
 * EncodeMessage produces the same layout.
 */
#include "simfarm/SimProtocol.h"

namespace simadb {

void AppendU32(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    out.append(b, 4);
}

quint32 ReadU32(const char* p)
{
    const auto* u = reinterpret_cast<const quint8*>(p);
    // The inverse of AppendU32: byte 0 is the lowest-order byte.
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

static quint32 Checksum(const QByteArray& data)
{
    quint32 sum = 0;
    // Bytes are summed as unsigned values, and the total wraps modulo 2^32.
    for (char c : data)
        sum += quint8(c);
    return sum;
}

QByteArray EncodeMessage(const TAdbMessage& msg)
{
    QByteArray out;
    out.reserve(kHeaderSize + msg.Data.size());
    AppendU32(out, msg.Command);
    AppendU32(out, msg.Arg0);
    AppendU32(out, msg.Arg1);
    AppendU32(out, quint32(msg.Data.size()));
    // Hosts of the old version still check the sum; newer ones ignore it.
    AppendU32(out, Checksum(msg.Data));
    AppendU32(out, msg.Command ^ 0xffffffffu);
    out.append(msg.Data);
    return out;
}

TDecodeResult DecodeMessage(QByteArray& buf, TAdbMessage& out)
{
    if (buf.size() < kHeaderSize)
        return TDecodeResult::Incomplete;
    const char* p = buf.constData();
    const quint32 command = ReadU32(p);
    const quint32 length = ReadU32(p + 12);
    const quint32 magic = ReadU32(p + 20);
    // Magic and length are checked from the header alone, so a broken stream is rejected before
    // its payload arrives.
    if (magic != (command ^ 0xffffffffu) || length > kMaxAcceptedPayload)
        return TDecodeResult::Malformed;
    // For example, with a length of 10, a 30-byte buffer is Incomplete and stays untouched; a
    // 34-byte buffer yields a Message and leaves 0 bytes behind.
    if (buf.size() < kHeaderSize + qsizetype(length))
        return TDecodeResult::Incomplete;
    out.Command = command;
    out.Arg0 = ReadU32(p + 4);
    out.Arg1 = ReadU32(p + 8);
    out.Data = buf.mid(kHeaderSize, length);
    buf.remove(0, kHeaderSize + length);
    return TDecodeResult::Message;
}

QString CommandName(quint32 command)
{
    QByteArray name;
    // The command's four bytes, lowest first, become four Latin-1 characters.
    AppendU32(name, command);
    return QString::fromLatin1(name);
}

}  // namespace simadb
