#include "IniFile.h"

#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

// One raw line of the file: its bytes without the line break, and the break itself
// ("\r\n", "\n", or empty for a last line without one). Writes keep both untouched
// for every line they do not change.
struct TRawLine
{
    QByteArray Body;
    QByteArray Break;
};

enum class TLineKind { Other, Section, Key };

struct TParsedLine
{
    TLineKind Kind = TLineKind::Other;
    QString Name;   // section name or key, trimmed
    QString Value;  // for keys: text after the first '=', trimmed
};

QList<TRawLine> SplitRawLines(const QByteArray& data)
{
    // CR and LF never occur inside a GBK character, so splitting the bytes is safe.
    QList<TRawLine> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.append({data.mid(start), QByteArray()});
            break;
        }
        qsizetype bodyEnd = lf;
        if (bodyEnd > start && data.at(bodyEnd - 1) == '\r')
            --bodyEnd;
        lines.append({data.mid(start, bodyEnd - start), data.mid(bodyEnd, lf + 1 - bodyEnd)});
        start = lf + 1;
    }
    return lines;
}

TParsedLine ParseText(QStringView line)
{
    TParsedLine parsed;
    const QStringView text = line.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char(';')))
        return parsed;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        parsed.Kind = TLineKind::Section;
        parsed.Name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed().toString();
        return parsed;
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return parsed;
    parsed.Kind = TLineKind::Key;
    parsed.Name = text.left(eq).trimmed().toString();
    parsed.Value = text.mid(eq + 1).trimmed().toString();
    return parsed;
}

TParsedLine ParseLine(const QByteArray& body)
{
    return ParseText(GbkDecode(body));
}

// Every line of the file as text. Reads decode the file in one piece: the catalogue
// reads its file at every text it shows.
QList<QStringView> TextLines(const QString& text)
{
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('\n') || all[i] == QLatin1Char('\r')) {
            lines.append(all.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < all.size())
        lines.append(all.mid(start));
    return lines;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ReadFileBytes(const QString& fileName, QByteArray* data)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    return true;
}

// Lines of the first section named section (the header line excluded), as indexes.
struct TSectionSpan
{
    qsizetype Header = -1;  // index of the header line, -1 when the section is missing
    qsizetype End = -1;     // index one past the section's last line
};

TSectionSpan FindSection(const QList<TParsedLine>& parsed, const QString& section)
{
    TSectionSpan span;
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        if (parsed[i].Kind != TLineKind::Section)
            continue;
        if (span.Header >= 0) {
            span.End = i;
            return span;
        }
        if (SameName(parsed[i].Name, section))
            span.Header = i;
    }
    if (span.Header >= 0)
        span.End = parsed.size();
    return span;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Read-modify-write of one file must not interleave with another thread's: the later
// writer would otherwise drop the earlier one's key.
QMutex s_WriteMutex;

} // namespace

QString IniReadValue(const QString& fileName, const QString& section, const QString& key, const QString& def)
{
    QByteArray data;
    if (!ReadFileBytes(fileName, &data))
        return def;
    const QString text = GbkDecode(data);
    bool inSection = false;
    bool seenSection = false;
    for (const QStringView raw : TextLines(text)) {
        const TParsedLine line = ParseText(raw);
        if (line.Kind == TLineKind::Section) {
            // Only the first section of that name counts.
            if (inSection)
                break;
            inSection = !seenSection && SameName(line.Name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && line.Kind == TLineKind::Key && SameName(line.Name, key)) {
            return line.Value;
        }
    }
    return def;
}

QList<std::pair<QString, QString>> IniReadSection(const QString& fileName, const QString& section)
{
    QList<std::pair<QString, QString>> result;
    QByteArray data;
    if (!ReadFileBytes(fileName, &data))
        return result;
    const QString text = GbkDecode(data);
    bool inSection = false;
    for (const QStringView raw : TextLines(text)) {
        const TParsedLine line = ParseText(raw);
        if (line.Kind == TLineKind::Section) {
            if (inSection)
                break;
            inSection = SameName(line.Name, section);
        } else if (inSection && line.Kind == TLineKind::Key) {
            result.append({line.Name, line.Value});
        }
    }
    return result;
}

bool IniWriteValue(const QString& fileName, const QString& section, const QString& key, const QString& value,
                   QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString refused = QStringLiteral("Unable to write to %1").arg(fileName);

    // A line break, a '=' in the key or a ']' in the section would make the stored
    // line mean something else on the next read (another key, another section).
    if (key.trimmed().isEmpty() || section.trimmed().isEmpty() || HasLineBreak(section) || HasLineBreak(key)
        || HasLineBreak(value) || key.contains(QLatin1Char('=')) || section.contains(QLatin1Char(']')))
        return fail(QStringLiteral("Invalid entry [%1] %2 for %3").arg(section, key, fileName));

    bool encoded = true;
    const QByteArray valueBytes = GbkEncode(value.trimmed(), &encoded);
    // A value GBK cannot hold would come back with '?' in place of its characters;
    // storing a different value than asked is refused instead.
    if (!encoded)
        return fail(QStringLiteral("Value of %1 cannot be stored in GBK: %2").arg(key, fileName));

    QMutexLocker lock(&s_WriteMutex);

    QByteArray data;
    const QFileInfo info(fileName);
    if (info.exists()) {
        // A file without write permission is read-only for this program even where the
        // user (root) could replace it anyway: the rename below would ignore the bits.
        if (!info.isFile() || !(info.permissions() & QFileDevice::WriteOwner) || !ReadFileBytes(fileName, &data))
            return fail(refused);
    }

    QList<TRawLine> lines = SplitRawLines(data);
    QList<TParsedLine> parsed;
    parsed.reserve(lines.size());
    for (const TRawLine& raw : lines)
        parsed.append(ParseLine(raw.Body));

    const QByteArray crlf("\r\n");
    const TSectionSpan span = FindSection(parsed, section);
    if (span.Header < 0) {
        // New section at the end of the file.
        if (!lines.isEmpty() && lines.last().Break.isEmpty())
            lines.last().Break = crlf;
        lines.append({"[" + GbkEncode(section.trimmed()) + "]", crlf});
        lines.append({GbkEncode(key.trimmed()) + "=" + valueBytes, crlf});
    } else {
        qsizetype keyLine = -1;
        qsizetype lastContent = span.Header;
        for (qsizetype i = span.Header + 1; i < span.End; ++i) {
            if (parsed[i].Kind == TLineKind::Key && SameName(parsed[i].Name, key)) {
                keyLine = i;
                break;
            }
            if (!lines[i].Body.trimmed().isEmpty())
                lastContent = i;
        }
        if (keyLine >= 0) {
            // Keep the key as the file spells it and the line's own break.
            const QByteArray& body = lines[keyLine].Body;
            lines[keyLine].Body = body.left(body.indexOf('=')).trimmed() + "=" + valueBytes;
        } else {
            // After the section's last non-blank line, so blank separators stay in place.
            if (lines[lastContent].Break.isEmpty())
                lines[lastContent].Break = crlf;
            lines.insert(lastContent + 1, {GbkEncode(key.trimmed()) + "=" + valueBytes, crlf});
        }
    }

    QByteArray out;
    out.reserve(data.size() + valueBytes.size() + 64);
    for (const TRawLine& raw : lines)
        out += raw.Body + raw.Break;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(refused);
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return fail(refused);
    }
    if (!file.commit())
        return fail(refused);
    return true;
}
