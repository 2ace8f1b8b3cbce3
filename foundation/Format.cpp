/*
 * Text helpers with no shared state: line splitting, an MD5 digest of 7-bit text, and file sizes
 * in binary units with the locale's decimal separator.
 */
#include "foundation/Format.h"

#include <QCryptographicHash>
#include <QLocale>

QStringList SplitText(const QString& text, const QString& separator)
{
    QString joined = text;
    if (!separator.isEmpty())
        joined.replace(separator, QStringLiteral("\r\n"));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = joined.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = joined.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(joined.mid(start, i - start));
            // CR LF is one break: "a\r\nb" gives "a", "b", not "a", "", "b".
            if (c == QLatin1Char('\r') && i + 1 < n && joined.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A final break adds no empty line ("a\n" gives just "a"), and empty text gives an empty list.
    if (start < n)
        lines.append(joined.mid(start));
    return lines;
}

QString Md5Hex(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() > 127 ? '?' : char(c.unicode()));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString FormatFileSize(qint64 size)
{
    constexpr qint64 kK = 1024;
    constexpr qint64 kM = kK * 1024;
    constexpr qint64 kG = kM * 1024;
    // Below 1024 the plain byte count is shown, with no decimals.
    if (size < kK)
        return QString::number(size) + QLatin1Char('B');
    QLocale locale;
    // The user's decimal separator, but no thousands separator ("1023.99K", never "1,023.99K").
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (size < kM)
        return locale.toString(double(size) / kK, 'f', 2) + QLatin1Char('K');
    if (size < kG)
        return locale.toString(double(size) / kM, 'f', 2) + QLatin1Char('M');
    // No unit above G: 2^40 bytes gives "1024.00G".
    return locale.toString(double(size) / kG, 'f', 2) + QLatin1Char('G');
}
