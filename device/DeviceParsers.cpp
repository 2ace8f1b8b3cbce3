/*
 * Turns the text that adb and a tablet's shell print into values. Every reader first passes its
 * input through NormalizeLineEnds, usually by way of SplitOutputLines, so CR LF, CR CR LF, LF and
 * a lone CR are all read alike. ParseDeviceList and ConnectionOfAdbState read the adb client's
 * listing, and the line readers (ParseFirstLine, ParseBattery, ParseStorage, ParseAppList) read
 * single command answers. DetailsShellCommand and ParseDetailsAnswer form a pair that shares the
 * marker text and the count of six commands: the answer is cut at each marker line, and each part
 * goes to its own command's reader. The "used / size" text that ParseStorage stores is read again
 * by StorageDisplayText and StorageFreeBytes.
 */
#include "device/DeviceParsers.h"

#include "foundation/Format.h"

#include <algorithm>
#include <cmath>

QString NormalizeLineEnds(const QString& output)
{
    // Most answers hold no CR at all (the shell protocol, the server's own texts).
    if (!output.contains(QLatin1Char('\r')))
        return output;
    QString text;
    text.reserve(output.size());
    const qsizetype n = output.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = output.at(i);
        if (c != QLatin1Char('\r')) {
            text += c;
            continue;
        }
        // A run of CRs followed by LF is one line end; CRs without LF end a line each.
        qsizetype end = i;
        while (end < n && output.at(end) == QLatin1Char('\r'))
            ++end;
        if (end < n && output.at(end) == QLatin1Char('\n')) {
            text += QLatin1Char('\n');
            // Jump onto the LF so that the loop's ++i steps past it and it is not copied a second
            // time.
            i = end;
        } else {
            text += QString(end - i, QLatin1Char('\n'));
            // end - 1, so that after ++i the loop resumes at the first character after the CRs.
            i = end - 1;
        }
    }
    return text;
}

QStringList SplitOutputLines(const QString& output)
{
    QStringList lines = NormalizeLineEnds(output).split(QLatin1Char('\n'));
    // Normalized output that ends in a line end splits into a final empty string, and that string
    // is dropped here. Output that is empty splits into one empty string, so it yields an empty
    // list.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool HasErrorText(const QString& output)
{
    return output.contains(QLatin1String("error"));
}

std::optional<QList<TDeviceListEntry>> ParseDeviceList(const QString& output)
{
    const QStringList lines = SplitOutputLines(output);
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines before the header, such as the server's start-up messages, are skipped. Only the
        // first header counts.
        if (lines[i].trimmed().startsWith(QLatin1String("List of devices attached"))) {
            header = i;
            break;
        }
    }
    if (header < 0)
        return std::nullopt;

    QList<TDeviceListEntry> entries;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        QString line = lines[i];
        // The serial and the state are separated by a tab. Turning the tab into a blank lets the
        // state keep its inner blanks ("no permissions (...)").
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("* ")))
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // A line with no blank has no state and is not taken as a tablet.
        if (space < 0)
            continue;
        // "emulator-5554\tdevice" gives {"emulator-5554", "device"}. The state is lower-cased
        // here, so ReadySerials and ConnectionOfAdbState can compare it against lower-case words.
        entries.append({line.left(space), line.mid(space + 1).trimmed().toLower()});
    }
    return entries;
}

QStringList ReadySerials(const QList<TDeviceListEntry>& entries)
{
    QStringList serials;
    for (const TDeviceListEntry& e : entries) {
        // The comparison is exact, which works because ParseDeviceList has already trimmed and
        // lower-cased the state.
        if (e.State == QLatin1String("device"))
            serials.append(e.Serial);
    }
    return serials;
}

TDeviceConnection ConnectionOfAdbState(const QString& state)
{
    const QString s = state.trimmed().toLower();
    if (s == QLatin1String("device"))
        return dcReady;
    if (s == QLatin1String("unauthorized"))
        return dcUnauthorized;
    // All three of these states are passing ones, in which the tablet is there but cannot take
    // commands yet.
    if (s == QLatin1String("offline") || s == QLatin1String("connecting") || s == QLatin1String("authorizing"))
        return dcOffline;
    if (s == QLatin1String("recovery"))
        return dcRecovery;
    if (s == QLatin1String("sideload"))
        return dcSideload;
    // "no permissions (user in plugdev group; are your udev rules wrong?); see [...]"
    if (s.startsWith(QLatin1String("no permissions")) || s.startsWith(QLatin1String("insufficient permissions")))
        return dcNoPermissions;
    // Any state not named above, including an empty one, becomes dcOther.
    return dcOther;
}

namespace {
QString FirstLineOf(const QString& text)
{
    // Cuts at the first CR or LF, so the line is the same whatever line end follows it. Text with
    // neither CR nor LF is returned whole.
    const auto end = std::find_if(text.cbegin(), text.cend(),
                                  [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    return text.left(end - text.cbegin());
}
}  // namespace

QString ParseFirstLine(const QString& output, bool trim)
{
    const QString line = FirstLineOf(output);
    return trim ? line.trimmed() : line;
}

QString ParseBattery(const QString& output)
{
    QString text = output;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Only the first "level:" counts. Without one, the text stays whole and its first line is
    // returned.
    const qsizetype at = text.indexOf(QLatin1String("level:"));
    if (at >= 0)
        text.remove(0, at + 7);  // "level:" and the character after it, normally a blank
    return FirstLineOf(text).trimmed();
}

QString ParseStorage(const QString& output)
{
    QString used;
    QString size;
    // The loop stops at the first row that yields both columns. For "/dev/fuse 24801092 4520000
    // 20281092 19% /storage/emulated" it gives size "24801092" and used "4520000".
    for (QString line : SplitOutputLines(output)) {
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        line = line.trimmed();
        if (line.isEmpty() || !line.contains(QLatin1String("/storage/")))
            continue;
        qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        line = line.mid(space + 1).trimmed();  // past the file-system column
        space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        size = line.left(space);
        line = line.mid(space + 1).trimmed();
        space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        used = line.left(space);
        break;
    }
    // With no usable row, both parts are empty and the result is " / ", which StorageDisplayText
    // shows as it is and StorageFreeBytes rejects.
    return used + QStringLiteral(" / ") + size;
}

bool DfRowsUsable(int exitStatus)
{
    return exitStatus == 0 || exitStatus == 1;
}

QString StorageDisplayText(const QString& storage)
{
    // Only text with exactly one " / " separator is converted. Anything else passes through
    // unchanged.
    const QStringList parts = storage.split(QStringLiteral(" / "));
    if (parts.size() != 2)
        return storage;
    QStringList shown;
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 blocks = part.toLongLong(&ok);
        // Digits only; a block count this large would overflow as bytes.
        if (!ok || blocks < 0 || part.startsWith(QLatin1Char('+')) || blocks > (qint64(1) << 52))
            return storage;
        // For example, "4520000" blocks become 4628480000 bytes before formatting.
        shown << FormatFileSize(blocks * 1024);
    }
    return shown.join(QStringLiteral(" / "));
}

QStringList ParseAppList(const QString& output)
{
    QStringList packages;
    for (QString line : SplitOutputLines(output)) {
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (!line.contains(QLatin1String("package")))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // The text after the first ':' is kept untrimmed, so "package:com.a.b" gives "com.a.b".
        if (colon >= 0)
            packages.append(line.mid(colon + 1));
    }
    return packages;
}

namespace {

// Printed after each answer with its command's exit status; no command prints it.
const QString kDetailsMarker = QStringLiteral("@@kestro-details@@");
// Must equal the number of commands in DetailsShellCommand, because ParseDetailsAnswer only
// accepts an answer with exactly this many status markers.
constexpr int kDetailsParts = 6;

}  // namespace

QString DetailsShellCommand()
{
    const QStringList commands{QStringLiteral("getprop ro.product.model"),
                               QStringLiteral("getprop ro.product.manufacturer"),
                               QStringLiteral("getprop ro.build.version.release"),
                               QStringLiteral("getprop ro.build.version.sdk"),
                               QStringLiteral("df"),
                               QStringLiteral("dumpsys battery")};
    QStringList steps;
    // Each step is "getprop ro.product.model;echo @@kestro-details@@:$?". $? is the status of the
    // command just before the echo. The ';' joins run every command even when an earlier one
    // fails.
    for (const QString& command : commands)
        steps << command + QStringLiteral(";echo ") + kDetailsMarker + QStringLiteral(":$?");
    return steps.join(QLatin1Char(';'));
}

TDeviceDetails ParseDetailsAnswer(const QString& output)
{
    struct TPart
    {
        QStringList Lines;
        int Status = -1;
    };
    // Starts with one open part. Each status line closes the current part and opens a new one, so
    // six markers leave seven parts, the last holding whatever follows the final marker.
    QList<TPart> parts(1);
    const QString marker = kDetailsMarker + QLatin1Char(':');
    for (const QString& line : SplitOutputLines(output)) {
        // The marker ends its line; an answer without a final line end puts its last
        // words before it.
        const qsizetype at = line.lastIndexOf(marker);
        bool isStatus = false;
        const int status = at >= 0 ? line.mid(at + marker.size()).trimmed().toInt(&isStatus) : -1;
        // A line whose marker is followed by no number, or by a negative one, is kept as ordinary
        // output.
        if (!isStatus || status < 0) {
            parts.last().Lines.append(line);
            continue;
        }
        if (at > 0)
            parts.last().Lines.append(line.left(at));
        parts.last().Status = status;
        parts.append(TPart());
    }
    TDeviceDetails details;
    // Every answer with its status; what follows the last one is no answer.
    if (parts.size() != kDetailsParts + 1)
        return details;
    details.Complete = true;
    // The part indices follow the command order in DetailsShellCommand: 0 model, 1 vendor, 2
    // release, 3 SDK, 4 df, 5 battery.
    auto text = [&](int i) { return parts[i].Lines.join(QLatin1Char('\n')); };
    auto succeeded = [&](int i) { return parts[i].Status == 0 ? text(i) : QString(); };
    details.Model = ParseFirstLine(succeeded(0), true);
    details.Vendor = ParseFirstLine(succeeded(1), true);
    details.AndroidVer = ParseFirstLine(succeeded(2), false);
    // toInt yields 0 for empty or non-numeric text, which TDeviceDetails uses to mean an unknown
    // SDK.
    details.Sdk = ParseFirstLine(succeeded(3), true).toInt();
    const QString df = DfRowsUsable(parts[4].Status) ? text(4) : QString();
    // Text that is present but has no /storage/ row still gives " / " rather than an empty string.
    details.Storage = df.isEmpty() ? QString() : ParseStorage(df);
    const QString battery = succeeded(5);
    details.Battery = battery.isEmpty() ? QString() : ParseBattery(battery);
    return details;
}

namespace {

// "24801092" (1K blocks), "12.5G", "927.3M", "0.0K", "512" as bytes; nullopt otherwise.
std::optional<double> StorageBytes(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // "24801092" is read as 24801092 * 1024 bytes.
    double unit = 1024;  // a bare number counts 1K blocks
    const QChar last = t.back().toUpper();
    if (last.isLetter()) {
        static const QString units = QStringLiteral("KMGT");
        const qsizetype power = units.indexOf(last);
        if (power < 0)
            return std::nullopt;
        unit = 1024.0;
        // K leaves the unit at 1024 and each later letter multiplies it by 1024 again, so "12.5G"
        // is 12.5 * 1024^3.
        for (qsizetype i = 0; i < power; ++i)
            unit *= 1024.0;
        t.chop(1);
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A leading '+', a negative value, or inf/nan is not accepted as a size.
    if (!ok || value < 0 || t.startsWith(QLatin1Char('+')) || !std::isfinite(value))
        return std::nullopt;
    return value * unit;
}

}  // namespace

std::optional<qint64> StorageFreeBytes(const QString& storage)
{
    const QStringList parts = storage.split(QStringLiteral(" / "));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> used = StorageBytes(parts.at(0));
    const std::optional<double> size = StorageBytes(parts.at(1));
    // The 9.0e18 bound keeps the result below the qint64 maximum (about 9.22e18), so the cast that
    // follows cannot overflow.
    if (!used || !size || *used > *size || *size > 9.0e18)
        return std::nullopt;
    // "4520000 / 24801092" gives (24801092 - 4520000) * 1024 = 20767838208. The cast drops any
    // fraction left by a unit size.
    return qint64(*size - *used);
}
