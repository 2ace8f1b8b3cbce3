/*
 * Talks to a local adb server over TCP, one connection per request: Query writes the request
 * behind a four-hex-digit length, then reads a four-byte status and a length-prefixed body, with
 * all reads under one deadline. Connect, Disconnect and Devices build on Query; Connect also reads
 * the answer text, because the status alone does not show a failed connection. ParseDevices turns
 * the device list text into serial and state pairs.
 */
#include "simfarm/SimAdbHost.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

TSimAdbHost::TSimAdbHost(quint16 nServerPort, int nTimeoutMs) : m_nPort(nServerPort), m_nTimeoutMs(nTimeoutMs) {}

namespace {

bool ReadExactly(QTcpSocket& sock, qsizetype n, QByteArray* pOut, const QDeadlineTimer& deadline)
{
    while (sock.bytesAvailable() < n) {
        // Each wait uses what is left of the shared deadline, at least 1 ms; a failed wait still
        // checks for bytes that arrived meanwhile before giving up.
        if (deadline.hasExpired() || !sock.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            if (sock.bytesAvailable() < n)
                return false;
    }
    *pOut = sock.read(n);
    return true;
}

bool ReadLengthPrefixed(QTcpSocket& sock, QString* pOut, const QDeadlineTimer& deadline)
{
    QByteArray len;
    if (!ReadExactly(sock, 4, &len, deadline))
        return false;
    bool ok = false;
    // The prefix is hexadecimal: "001a" announces a 26-byte body.
    const int n = len.toInt(&ok, 16);
    if (!ok)
        return false;
    QByteArray body;
    // A zero length reads nothing and yields an empty answer.
    if (n > 0 && !ReadExactly(sock, n, &body, deadline))
        return false;
    *pOut = QString::fromUtf8(body);
    return true;
}

}  // namespace

bool TSimAdbHost::Query(const QString& strRequest, QString* pAnswer, QString* pError) const
{
    // The deadline bounds only the reads; connecting and writing each get the full timeout of
    // their own.
    const QDeadlineTimer deadline(m_nTimeoutMs);
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, m_nPort);
    if (!sock.waitForConnected(m_nTimeoutMs)) {
        if (pError)
            *pError = QStringLiteral("cannot reach the adb server on port %1: %2").arg(m_nPort).arg(sock.errorString());
        return false;
    }
    const QByteArray req = strRequest.toUtf8();
    // Length in hex padded to four digits: a 12-byte request goes out as "000c" followed by its
    // bytes.
    sock.write(QByteArray::number(req.size(), 16).rightJustified(4, '0') + req);
    if (!sock.waitForBytesWritten(m_nTimeoutMs)) {
        if (pError)
            *pError = QStringLiteral("cannot send to the adb server");
        return false;
    }
    QByteArray status;
    if (!ReadExactly(sock, 4, &status, deadline)) {
        if (pError)
            *pError = QStringLiteral("no answer from the adb server to %1").arg(strRequest);
        return false;
    }
    QString body;
    if (status == "OKAY") {
        if (pAnswer) {
            // Some services answer OKAY alone; then the socket closes.
            if (!ReadLengthPrefixed(sock, &body, deadline))
                body.clear();
            *pAnswer = body;
        }
        return true;
    }
    ReadLengthPrefixed(sock, &body, deadline);
    if (pError)
        *pError = body.isEmpty() ? QString::fromLatin1(status) : body;
    return false;
}

bool TSimAdbHost::Connect(const QString& strSerial, QString* pError) const
{
    QString answer;
    if (!Query(QStringLiteral("host:connect:") + strSerial, &answer, pError))
        return false;
    // The server answers OKAY even when the connection failed; the text tells.
    if (answer.startsWith(QLatin1String("connected to")) || answer.startsWith(QLatin1String("already connected")))
        return true;
    // An unauthorized tablet stays registered (listed "unauthorized").
    if (answer.startsWith(QLatin1String("failed to authenticate")))
        return true;
    if (pError)
        *pError = answer;
    return false;
}

bool TSimAdbHost::Disconnect(const QString& strSerial, QString* pError) const
{
    QString answer;
    return Query(QStringLiteral("host:disconnect:") + strSerial, &answer, pError);
}

bool TSimAdbHost::Devices(QList<TSimHostDevice>* pDevices, QString* pError) const
{
    QString answer;
    if (!Query(QStringLiteral("host:devices"), &answer, pError))
        return false;
    if (pDevices)
        *pDevices = ParseDevices(answer);
    return true;
}

QList<TSimHostDevice> TSimAdbHost::ParseDevices(const QString& strText)
{
    QList<TSimHostDevice> out;
    const auto lines = strText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        // tab <= 0 also drops lines that start with a tab, which would give an empty serial.
        if (tab <= 0)
            continue;
        out.append({line.left(tab), line.mid(tab + 1).trimmed()});
    }
    return out;
}
