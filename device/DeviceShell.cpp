/*
 * Builds the argument vectors and tablet shell commands that the program passes to adb, quoting
 * their variable parts for a POSIX shell. ShellQuote and ShellQuoteKeepStar are the quoting
 * primitives that adbargs and shellcmd rely on. IsValidPackageName, IsSafeResPathName and
 * SafeFileNameOf check or escape names before use. The endmarker functions attach a per-request
 * token and exit status to a command and later cut them back out of its output.
 */
#include "device/DeviceShell.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

QString ShellQuote(const QString& word)
{
    QString quoted = word;
    // Each ' becomes '\'', which closes the quoted word, adds an escaped quote, and opens the
    // quote again.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellQuoteKeepStar(const QString& pattern)
{
    QString result;
    const QStringList pieces = pattern.split(QLatin1Char('*'));
    // "a*b" gives 'a'*'b' and "*.mp4" gives *'.mp4'. Empty pieces add nothing, so "**" stays **.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('*');
        if (!pieces[i].isEmpty())
            result += ShellQuote(pieces[i]);
    }
    return result;
}

bool IsValidPackageName(const QString& name)
{
    // Anchored as a whole: "$" alone would also accept a final line break.
    static const QRegularExpression grammar(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+")));
    return grammar.match(name).hasMatch();
}

bool IsSafeResPathName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (QChar c : name) {
        // Control characters, including line breaks, are rejected before the path is cleaned.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // cleanPath resolves the dot parts, so "a/.." gives "." and "a/../../x" gives "../x", and both
    // are refused below.
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String(".") && clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"))
           && !clean.startsWith(QLatin1Char('/'));
}

QString SafeFileNameOf(const QString& serial)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|%");
    // '%' followed by the code in upper-case hex, at least two digits: ':' (0x3A) gives "%3A".
    auto escape = [](QChar c) { return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper(); };
    QString name;
    for (QChar c : serial) {
        // '%' is escaped too, so the text of an escape can only ever come from an escaped
        // character.
        if (c.unicode() < 0x20 || forbidden.contains(c))
            name += escape(c);
        else
            name += c;
    }
    // Windows drops trailing dots and blanks from names.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        const QChar last = name.back();
        name.chop(1);
        // "abc." gives "abc%2E".
        name += escape(last);
    }
    if (name.isEmpty())
        return QStringLiteral("%00");
    static const QRegularExpression reserved(
        QRegularExpression::anchoredPattern(QStringLiteral("(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?")),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        name = escape(name.front()) + name.mid(1);
    return name;
}

namespace endmarker {

namespace {

int DigitOf(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

int DigitOf(QChar c)
{
    // Only ASCII digits count; any other digit character gives -1.
    return c.unicode() < 128 ? DigitOf(char(c.unicode())) : -1;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Take() and TakeLine() for bytes and for text alike; atEnd: only line ends may follow.
template <class TText, class TChar>
std::optional<int> TakeMarker(TText& output, const TText& token, TChar colon, bool atEnd)
{
    if (token.isEmpty())
        return std::nullopt;
    TText key = token;
    key += colon;
    // The last occurrence counts, so the marker itself is found even if command output earlier
    // held the same text.
    const qsizetype at = output.lastIndexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    qsizetype end = start;
    int status = 0;
    // An exit status has at most three digits (0-255).
    while (end < output.size() && end - start < 3 && DigitOf(output.at(end)) >= 0) {
        status = status * 10 + DigitOf(output.at(end));
        ++end;
    }
    // At least one digit must follow the colon, otherwise it is not a marker.
    if (end == start)
        return std::nullopt;
    if (atEnd) {
        for (qsizetype i = end; i < output.size(); ++i) {
            if (!IsLineEnd(output.at(i)))
                return std::nullopt;
        }
        // Cuts at the start of the marker, so "hello\nTOKEN:0\r\n" leaves "hello\n" and returns 0.
        output.truncate(at);
        return status;
    }
    // The marker's own line end (CR LF, CR CR LF or LF) goes with it.
    if (end < output.size() && !IsLineEnd(output.at(end)))
        return std::nullopt;
    qsizetype cut = end;
    while (cut < output.size() && output.at(cut) == TChar('\r'))
        ++cut;
    if (cut < output.size() && output.at(cut) == TChar('\n'))
        ++cut;
    // "out\nTOKEN:1\r\r\nerr\n" leaves "out\nerr\n" and returns 1. A marker at the very end of the
    // output is cut with nothing after it.
    output.remove(at, cut - at);
    return status;
}

}  // namespace

QString NewToken()
{
    // 64 random bits, printed as 16 zero-padded hex digits.
    const quint64 random = QRandomGenerator::global()->generate64();
    return QStringLiteral("kestro-end-%1").arg(random, 16, 16, QLatin1Char('0'));
}

QString Append(const QString& command, const QString& token)
{
    // $? is the status of the last command that ran before the echo.
    return command + QStringLiteral("; echo ") + token + QStringLiteral(":$?");
}

std::optional<int> Take(QByteArray& output, const QByteArray& token)
{
    return TakeMarker(output, token, ':', true);
}

std::optional<int> Take(QString& output, const QString& token)
{
    return TakeMarker(output, token, QLatin1Char(':'), true);
}

std::optional<int> TakeLine(QString& output, const QString& token)
{
    return TakeMarker(output, token, QLatin1Char(':'), false);
}

}  // namespace endmarker

namespace adbargs {

namespace {
QStringList WithSerial(const QString& serial, std::initializer_list<QString> rest)
{
    // "-s SERIAL" comes before the subcommand, as adb's global options do.
    QStringList args{QStringLiteral("-s"), serial};
    for (const QString& a : rest)
        args << a;
    return args;
}
}  // namespace

QStringList Shell(const QString& serial, const QString& shellCommand)
{
    return WithSerial(serial, {QStringLiteral("shell"), shellCommand});
}

QStringList CreatePath(const QString& serial, const QString& path)
{
    // The whole path, /sdcard/ prefix included, is one quoted word.
    return Shell(serial, QStringLiteral("mkdir ") + ShellQuote(QStringLiteral("/sdcard/") + path));
}

QStringList InstallApp(const QString& serial, const QString& apkFile)
{
    // -r lets the install replace an app that is already installed.
    return WithSerial(serial, {QStringLiteral("install"), QStringLiteral("-r"), apkFile});
}

QStringList UninstallApp(const QString& serial, const QString& packageName)
{
    return WithSerial(serial, {QStringLiteral("uninstall"), packageName});
}

QStringList Push(const QString& serial, const QString& localFile, const QString& remoteFile)
{
    return WithSerial(serial, {QStringLiteral("push"), localFile, remoteFile});
}

QStringList DelFile(const QString& serial, const QString& resPathName, const QString& fileName, const QString& endToken)
{
    // Only the stars of the file name are the tablet shell's to expand; the folder is literal.
    const QString folder = QStringLiteral("/sdcard/") + resPathName + QLatin1Char('/');
    // For folder "x y" and file "*.mp4" this gives: rm '/sdcard/x y/'*'.mp4' -rf.
    const QString rm =
        QStringLiteral("rm ") + ShellQuote(folder) + ShellQuoteKeepStar(fileName) + QStringLiteral(" -rf");
    // With an empty endToken, the plain rm is sent and no status line follows it.
    return Shell(serial, endToken.isEmpty() ? rm : endmarker::Append(rm, endToken));
}

QStringList Shutdown(const QString& serial)
{
    return Shell(serial, QStringLiteral("reboot -p"));
}

QStringList KillServer()
{
    return {QStringLiteral("kill-server")};
}

QStringList RemoteControl(const QString& serial)
{
    // The serial is passed with no adb subcommand.
    return {QStringLiteral("-s"), serial, QStringLiteral("--max-size=1920"), QStringLiteral("--bit-rate=16M"),
            QStringLiteral("--max-fps=16")};
}

}  // namespace adbargs

namespace shellcmd {

QString LightScreen()
{
    return QStringLiteral("input keyevent KEYCODE_POWER");
}

QString AppList()
{
    return QStringLiteral("pm list packages -3");
}

QString VersionList()
{
    return QStringLiteral("pm list packages --show-versioncode");
}

QString PackageDump(const QString& package)
{
    return QStringLiteral("dumpsys package ") + ShellQuote(package);
}

QString Model()
{
    return QStringLiteral("getprop ro.product.model");
}

QString Vendor()
{
    return QStringLiteral("getprop ro.product.manufacturer");
}

QString AndroidVersion()
{
    return QStringLiteral("getprop ro.build.version.release");
}

QString Battery()
{
    return QStringLiteral("dumpsys battery");
}

QString Storage()
{
    return QStringLiteral("df");
}

QString ScreenshotRemotePath(const QString& serial)
{
    // The serial is not quoted here. ScreenshotToFile quotes the whole path.
    return QStringLiteral("/sdcard/") + serial + QStringLiteral(".png");
}

QString ScreenshotToFile(const QString& serial)
{
    return QStringLiteral("screencap -p ") + ShellQuote(ScreenshotRemotePath(serial));
}

QString ScreenshotStreamed()
{
    // With no file argument, screencap -p writes the PNG to standard output.
    return QStringLiteral("screencap -p");
}

}  // namespace shellcmd
