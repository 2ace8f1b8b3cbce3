#include "foundation/IniFile.h"

#include "foundation/Log.h"
#include "foundation/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>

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
    // The same line ends as the readers see them: CR LF, a lone LF or a lone CR. CR
    // and LF never occur inside a GBK character, so splitting the bytes is safe.
    QList<TRawLine> lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype breakLength = (c == '\r' && i + 1 < n && data.at(i + 1) == '\n') ? 2 : 1;
        lines.append({data.mid(start, i - start), data.mid(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < n)
        lines.append({data.mid(start), QByteArray()});
    return lines;
}

// The line end new lines get: the file's own (its first), CR LF for a file without one.
QByteArray LineBreakOf(const QList<TRawLine>& lines)
{
    for (const TRawLine& line : lines) {
        if (!line.Break.isEmpty())
            return line.Break;
    }
    return QByteArrayLiteral("\r\n");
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

// Every line of the file as text, each CR and each LF ending one (a CR LF leaves an
// empty line between, which reads as nothing).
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

// The file's text for reading, decoded in one piece (the catalogue reads its file at
// every text it shows). Bytes that are no GBK are decoded line by line instead, so
// that they cannot take a line end with them and spoil the next line; *badLines
// then holds the indexes (in TextLines order) of the lines that held such bytes.
QString DecodeForReading(const QByteArray& data, QSet<qsizetype>* badLines)
{
    bool ok = true;
    QString text = GbkDecode(data, &ok);
    if (ok)
        return text;
    text.clear();
    qsizetype start = 0;
    qsizetype index = 0;
    for (qsizetype i = 0; i <= data.size(); ++i) {
        if (i < data.size() && data.at(i) != '\r' && data.at(i) != '\n')
            continue;
        bool lineOk = true;
        text += GbkDecode(data.mid(start, i - start), &lineOk);
        if (!lineOk)
            badLines->insert(index);
        if (i < data.size())
            text += QChar::fromLatin1(data.at(i));
        ++index;
        start = i + 1;
    }
    return text;
}

void TraceBadValue(const QString& fileName, const QString& section, const QString& key)
{
    KestroTrace(
        QStringLiteral("%1: [%2] %3 holds bytes that are no GBK; its default is used").arg(fileName, section, key));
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

// Replaces the content of a file that cannot be replaced by a new one, so that a
// failure leaves the old content: the bytes beyond the old end are written first (a
// full disk refuses them before any old byte is touched, and the file is cut back);
// then the old bytes are overwritten, which needs no new room; if that still fails
// they are written back. The file is cut to its new length last. What stays open is
// a crash during the one small write over the old bytes.
bool WriteInPlace(const QString& fileName, const QByteArray& old, const QByteArray& out)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qsizetype common = qMin(old.size(), out.size());
    if (out.size() > old.size()) {
        const QByteArray tail = out.mid(old.size());
        if (!file.seek(old.size()) || file.write(tail) != tail.size() || !file.flush()) {
            file.resize(old.size());
            return false;
        }
    }
    if (!file.seek(0) || file.write(out.constData(), common) != common || !file.flush()) {
        file.seek(0);
        file.write(old);
        file.flush();
        file.resize(old.size());
        return false;
    }
    if (out.size() < old.size() && !file.resize(out.size())) {
        file.seek(0);
        file.write(old);
        file.flush();
        return false;
    }
    return true;
}

// Read-modify-write of one file must not interleave with another thread's: the later
// writer would otherwise drop the earlier one's key.
QMutex s_WriteMutex;

}  // namespace

QString IniReadValue(const QString& fileName, const QString& section, const QString& key, const QString& def)
{
    QByteArray data;
    if (!ReadFileBytes(fileName, &data))
        return def;
    QSet<qsizetype> badLines;
    const QString text = DecodeForReading(data, &badLines);
    bool inSection = false;
    bool seenSection = false;
    const QList<QStringView> lines = TextLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TParsedLine line = ParseText(lines[i]);
        if (line.Kind == TLineKind::Section) {
            // Only the first section of that name counts.
            if (inSection)
                break;
            inSection = !seenSection && SameName(line.Name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && line.Kind == TLineKind::Key && SameName(line.Name, key)) {
            // A value that cannot be read as written is no value: the caller's default
            // stands, as for a missing key.
            if (badLines.contains(i)) {
                TraceBadValue(fileName, section, key);
                return def;
            }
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
    QSet<qsizetype> badLines;
    const QString text = DecodeForReading(data, &badLines);
    bool inSection = false;
    const QList<QStringView> lines = TextLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TParsedLine line = ParseText(lines[i]);
        if (line.Kind == TLineKind::Section) {
            if (inSection)
                break;
            inSection = SameName(line.Name, section);
        } else if (inSection && line.Kind == TLineKind::Key) {
            if (badLines.contains(i))
                TraceBadValue(fileName, section, line.Name);
            else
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

    const QByteArray lineBreak = LineBreakOf(lines);
    const TSectionSpan span = FindSection(parsed, section);
    if (span.Header < 0) {
        // New section at the end of the file.
        if (!lines.isEmpty() && lines.last().Break.isEmpty())
            lines.last().Break = lineBreak;
        lines.append({"[" + GbkEncode(section.trimmed()) + "]", lineBreak});
        lines.append({GbkEncode(key.trimmed()) + "=" + valueBytes, lineBreak});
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
                lines[lastContent].Break = lineBreak;
            lines.insert(lastContent + 1, {GbkEncode(key.trimmed()) + "=" + valueBytes, lineBreak});
        }
    }

    QByteArray out;
    out.reserve(data.size() + valueBytes.size() + 64);
    for (const TRawLine& raw : lines)
        out += raw.Body + raw.Break;
    // A value already stored as asked leaves the file untouched: a rewrite of the same
    // text (the language at every start) could undo another program's edit made
    // between this read and the rename.
    if (info.exists() && out == data)
        return true;

    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(out) != out.size()) {
            file.cancelWriting();
            return fail(refused);
        }
        if (!file.commit())
            return fail(refused);
        return true;
    }
    // No new file can be made beside it (a folder the user may not write in, while the
    // file itself may be written): the file is changed in place instead.
    if (!info.exists() || !WriteInPlace(fileName, data, out))
        return fail(refused);
    return true;
}
