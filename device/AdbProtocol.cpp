/*
 * Turns the adb server's wire format into bytes and back. Each Take function looks at the front of
 * a buffer the caller fills from the socket. It returns NeedMore, leaving the buffer untouched,
 * until a whole item is there, then copies the item out and removes its bytes. The caller appends
 * what arrives and calls again until the result is not Done. Bad leaves the bytes in place and
 * means the stream breaks the protocol. The rest turns device lists and FAIL reasons into entries
 * and error codes.
 */
#include "device/AdbProtocol.h"

#include <QtEndian>

#include <cctype>

namespace {

// Four hexadecimal digits, as the server writes lengths.
bool ReadHex4(const QByteArray& buffer, int* value)
{
    // The caller guarantees four bytes. toInt alone may accept a sign or spaces, so the loop also
    // demands four hex digits; "001a" gives 26.
    bool ok = false;
    const int n = buffer.left(4).toInt(&ok, 16);
    if (!ok || n < 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(buffer.at(i))))
            return false;
    }
    *value = n;
    return true;
}

quint32 ReadLe32(const QByteArray& buffer, qsizetype at)
{
    return qFromLittleEndian<quint32>(buffer.constData() + at);
}

}  // namespace

QByteArray EncodeAdbRequest(const QByteArray& payload)
{
    // The length is written in lower-case hex and padded to four digits: "host:version" is 12
    // bytes, giving "000c" before the payload.
    return QByteArray::number(payload.size(), 16).rightJustified(4, '0') + payload;
}

TTake TakeAdbStatus(QByteArray& buffer, bool* okay, QString* failText)
{
    if (buffer.size() < 4)
        return TTake::NeedMore;
    if (buffer.startsWith("OKAY")) {
        buffer.remove(0, 4);
        *okay = true;
        return TTake::Done;
    }
    if (!buffer.startsWith("FAIL"))
        return TTake::Bad;
    // A FAIL answer is "FAIL", a four-digit hex length, then the reason. "FAIL0006closed" needs
    // all 14 bytes before it is taken, and then all 14 are removed.
    if (buffer.size() < 8)
        return TTake::NeedMore;
    int length = 0;
    if (!ReadHex4(buffer.mid(4, 4), &length))
        return TTake::Bad;
    if (buffer.size() < 8 + length)
        return TTake::NeedMore;
    *okay = false;
    if (failText)
        *failText = QString::fromUtf8(buffer.mid(8, length));
    buffer.remove(0, 8 + length);
    return TTake::Done;
}

TTake TakeLengthPrefixed(QByteArray& buffer, QByteArray* payload)
{
    if (buffer.size() < 4)
        return TTake::NeedMore;
    int length = 0;
    if (!ReadHex4(buffer, &length))
        return TTake::Bad;
    if (buffer.size() < 4 + length)
        return TTake::NeedMore;
    *payload = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return TTake::Done;
}

TTake TakeShellPacket(QByteArray& buffer, quint8* id, QByteArray* data)
{
    if (buffer.size() < 5)
        return TTake::NeedMore;
    const quint8 packetId = quint8(buffer.at(0));
    // The header is one id byte and a little-endian 32-bit length, five bytes in all. An unknown
    // id or an oversized length is Bad at once, instead of waiting for a body that large.
    const quint32 length = ReadLe32(buffer, 1);
    if (packetId > shellv2::kWindowSize || length > shellv2::kMaxPacket)
        return TTake::Bad;
    if (buffer.size() < 5 + qsizetype(length))
        return TTake::NeedMore;
    *id = packetId;
    *data = buffer.mid(5, length);
    buffer.remove(0, 5 + length);
    return TTake::Done;
}

QByteArray EncodeSyncRequest(quint32 id, const QByteArray& argument)
{
    QByteArray out(8, '\0');
    qToLittleEndian<quint32>(id, out.data());
    qToLittleEndian<quint32>(quint32(argument.size()), out.data() + 4);
    return out + argument;
}

TTake TakeSyncAnswer(QByteArray& buffer, quint32* id, QByteArray* data)
{
    if (buffer.size() < 8)
        return TTake::NeedMore;
    // DONE is taken from its header alone; its length field is ignored. DATA and FAIL wait for
    // their length in bytes, and any other id is Bad.
    const quint32 answer = ReadLe32(buffer, 0);
    const quint32 length = ReadLe32(buffer, 4);
    if (answer == adbsync::kDone) {
        // DONE's length field carries no payload.
        *id = answer;
        data->clear();
        buffer.remove(0, 8);
        return TTake::Done;
    }
    if (answer != adbsync::kData && answer != adbsync::kFail)
        return TTake::Bad;
    if (length > adbsync::kMaxData)
        return TTake::Bad;
    if (buffer.size() < 8 + qsizetype(length))
        return TTake::NeedMore;
    *id = answer;
    *data = buffer.mid(8, length);
    buffer.remove(0, 8 + length);
    return TTake::Done;
}

QList<TDeviceListEntry> ParseTrackedDevices(const QByteArray& body)
{
    QList<TDeviceListEntry> entries;
    for (const QString& line : SplitOutputLines(QString::fromUtf8(body))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A tab at 0 means an empty serial, and a line with no tab has no state; both are skipped.
        // Duplicate serials are kept here.
        if (tab <= 0)
            continue;
        const QString serial = line.left(tab);
        const QString state = line.mid(tab + 1).trimmed().toLower();
        if (!serial.trimmed().isEmpty() && !state.isEmpty())
            entries.append({serial, state});
    }
    return entries;
}

TAdbError ClassifyAdbFailure(const QString& failText)
{
    // The reason is trimmed and lower-cased, then matched by prefix. "device 'x' not found" gives
    // DeviceNotFound, only the exact text "closed" gives Refused, and anything else, the empty
    // text included, gives Failed.
    const QString text = failText.trimmed().toLower();
    if (text.startsWith(QLatin1String("device offline")))
        return TAdbError::DeviceOffline;
    if (text.startsWith(QLatin1String("device unauthorized")))
        return TAdbError::DeviceUnauthorized;
    if (text.startsWith(QLatin1String("device ")) && text.contains(QLatin1String("not found")))
        return TAdbError::DeviceNotFound;
    if (text == QLatin1String("closed"))
        return TAdbError::Refused;
    return TAdbError::Failed;
}

QString AdbErrorText(TAdbError error)
{
    switch (error) {
    case TAdbError::None:
        return {};
    case TAdbError::ServerNotRunning:
        return QStringLiteral("adb server not running");
    case TAdbError::DeviceNotFound:
        return QStringLiteral("device not found");
    case TAdbError::DeviceOffline:
        return QStringLiteral("device offline");
    case TAdbError::DeviceUnauthorized:
        return QStringLiteral("device unauthorized");
    case TAdbError::NotResponding:
        return QStringLiteral("not responding");
    case TAdbError::Refused:
        return QStringLiteral("service refused by the device");
    case TAdbError::Failed:
        return QStringLiteral("adb request failed");
    case TAdbError::Broken:
        return QStringLiteral("connection to the adb server broken");
    case TAdbError::Incomplete:
        return QStringLiteral("answer cut short");
    case TAdbError::Cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return {};
}
