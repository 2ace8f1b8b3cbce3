#pragma once
// Building adb command lines safely: every adb call is an argument vector (no
// local shell ever), and what runs in the tablet's shell is one argument whose
// variable parts are quoted for a POSIX shell. Pure functions, safe on any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// word as one single-quoted shell word: 'a b' stays one word, $, `, ; and quotes
// lose their meaning ('it'\''s').
QString ShellQuote(const QString& word);

// Like ShellQuote, but every '*' stays outside the quotes so the tablet's shell
// expands it: "/sdcard/x y/*" -> '/sdcard/x y/'*.
QString ShellQuoteKeepStar(const QString& pattern);

// Android's package-name grammar: two or more dot-separated parts, each starting
// with a letter, then letters, digits or '_' ("com.example.app_2").
bool IsValidPackageName(const QString& name);

// A resource folder name that stays below /sdcard/ on the tablet: not empty, not
// absolute, no ".." part, and not a name of /sdcard/ itself (".", "a/..").
bool IsSafeResPathName(const QString& name);

// The serial as a file name valid on Linux and Windows, different serials giving
// different names: characters that Windows forbids in names (\ / : * ? " < > |,
// control characters) and '%' itself become %XX; a trailing dot or blank and the
// reserved device names (CON, NUL, COM1, ...) are escaped too.
QString SafeFileNameOf(const QString& serial);

// The end of a shell command's answer where the shell protocol gives none ("shell:"
// requests, and the adb client on tablets without shell_v2, whose exit code is 0
// whatever the command did): the command is followed by a line with a token of its
// own and the command's exit status. An answer counts only once that line arrived
// (a connection closed mid-answer brings none), and the token, random per request,
// is in no data.
namespace endmarker {
// "kestro-end-" and 16 random hexadecimal digits.
QString NewToken();
// command, then "; echo TOKEN:$?".
QString Append(const QString& command, const QString& token);
// When output ends with token's marker line (nothing but line ends after it), cuts
// the marker off, leaving the command's own output as it came, and returns the exit
// status it carries; nullopt, output untouched, when the marker is not there.
std::optional<int> Take(QByteArray& output, const QByteArray& token);
std::optional<int> Take(QString& output, const QString& token);
// The same for the output of the adb client, whose end is its exit: the marker line
// may be anywhere in it, since with the shell protocol adb prints the command's
// stderr apart from its stdout (and a merged output may hold stderr after the
// marker). The marker line is cut out; the rest stays as it came.
std::optional<int> TakeLine(QString& output, const QString& token);
}  // namespace endmarker

// What runs in a tablet's shell for the queries the program asks over the adb
// server's socket (TAdbHost) and, as one argument, through the adb client.
namespace shellcmd {
QString LightScreen();
QString AppList();
// Every installed package with its version code (Android 9 and later know the option).
QString VersionList();
// What the package manager knows of one package, the name quoted for the shell.
QString PackageDump(const QString& package);
QString Model();
QString Vendor();
QString AndroidVersion();
QString Battery();
QString Storage();
// The screenshot lands on the tablet at ScreenshotRemotePath(serial) (tablets
// without the exec service; the others stream it with "screencap -p").
QString ScreenshotRemotePath(const QString& serial);
QString ScreenshotToFile(const QString& serial);
QString ScreenshotStreamed();
}  // namespace shellcmd

// The argument vectors of every adb command the program runs (the adb program
// itself not included). serial is the tablet's adb serial.
namespace adbargs {
// adb -s SERIAL shell <shellCommand>, the shell command as one argument.
QStringList Shell(const QString& serial, const QString& shellCommand);
QStringList CreatePath(const QString& serial, const QString& path);
QStringList InstallApp(const QString& serial, const QString& apkFile);
QStringList UninstallApp(const QString& serial, const QString& packageName);
QStringList Push(const QString& serial, const QString& localFile, const QString& remoteFile);
// rm of fileName inside /sdcard/<resPathName>/; stars of fileName (only) stay expandable.
// With endToken, rm's exit status follows as the end marker line (endmarker::Append).
QStringList DelFile(const QString& serial, const QString& resPathName, const QString& fileName,
                    const QString& endToken = {});
QStringList Shutdown(const QString& serial);
// Ends the adb server on the port this process's adb children use.
QStringList KillServer();
// Parameters of the screen-mirroring tool for one tablet.
QStringList RemoteControl(const QString& serial);
}  // namespace adbargs
