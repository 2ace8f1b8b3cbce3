// Safe adb command lines: quoting checked against a real POSIX shell, the argument
// vectors of every command, package names, folder names, screenshot file names.
#include "device/DeviceAdb.h"
#include "device/DeviceShell.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// What /bin/sh prints for `printf '%s\n' <words>`, one word per line.
QString ShellWords(const QString& words, const QString& workDir = QString())
{
    // The words go through a real /bin/sh, so quoting is judged by the shell's own parsing. printf
    // '%s\n' puts each resulting word on its own line, so a quoted value that stays one word comes
    // back as itself plus one newline.
    QProcess sh;
    if (!workDir.isEmpty())
        sh.setWorkingDirectory(workDir);
    // words is appended as it is, so the shell itself does the splitting, expansion and globbing
    // of the quoted text under test.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + words});
    // Waits up to ten seconds. A timeout fails the test, but whatever output was read is still
    // returned.
    EXPECT_TRUE(sh.waitForFinished(10000));
    return QString::fromUtf8(sh.readAllStandardOutput());
}

// An adb stand-in that only records its arguments, one per line, then "--".
struct RecordingAdb
{
    // The temporary directory stands in for the program folder, and it is removed along with the
    // recorder.
    QTemporaryDir dir;
    QString Log() const { return dir.filePath("adb.log"); }
    RecordingAdb()
    {
        // The script appends each argument to the log on its own line and then a "--" line, so
        // several runs in one test can be told apart. The log path is single-quoted inside the
        // script.
        const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '") + Log()
                               + QStringLiteral("'\necho -- >> '") + Log() + QStringLiteral("'\n");
        // tools/adb is where TAdbClient looks for the program's own adb, as
        // UsesTheProgramsOwnAdbWhenItExists checks.
        QDir(dir.path()).mkpath("tools");
        const QString adb = dir.filePath("tools/adb");
        testsupport::WriteAll(adb, script.toUtf8());
        // Without the owner execute bit, the script could not be started as a program.
        QFile::setPermissions(adb, QFile::permissions(adb) | QFileDevice::ExeOwner);
    }
    // Each run's arguments.
    QList<QStringList> Runs() const
    {
        QList<QStringList> runs;
        QStringList current;
        // Empty lines are skipped, so an empty argument vanishes from the record, and an argument
        // containing a newline shows up as two entries.
        for (const QString& line : QString::fromUtf8(testsupport::ReadAll(Log())).split('\n', Qt::SkipEmptyParts)) {
            // A "--" line closes the current run. Arguments after the last "--" are dropped, and
            // an argument that is itself "--" would split one run into two.
            if (line == "--") {
                runs.append(current);
                current.clear();
            } else {
                current.append(line);
            }
        }
        return runs;
    }
};

}  // namespace

// Each word exercises a shell feature: spaces, quotes, command substitution, backticks, globbing,
// a leading dash, the empty word, a backslash, a newline and non-ASCII text. ShellQuote must turn
// every one of them into exactly one literal argument.
TEST(ShellQuote, RealShellSeesExactlyOneLiteralWord)
{
    const QString words[] = {"plain", "two words", "it's", "$(reboot)", "`id`",        "a;rm -rf /", "管理文件",
                             "*",     "-rf",       "",     "'",         "back\\slash", "new\nline",  "\"dq\""};
    for (const QString& w : words)
        EXPECT_EQ(ShellWords(ShellQuote(w)), w + '\n') << w.toStdString();
}

// ShellQuoteKeepStar quotes everything except '*'. Globs still match inside the folder, while the
// folder name's "$(touch pwned)" stays literal text.
TEST(ShellQuote, OnlyTheStarsOfAPatternExpand)
{
    QTemporaryDir tmp;
    // A folder whose name would run a command if it reached the shell unquoted.
    const QString folder = QStringLiteral("x $(touch pwned) y");
    QDir(tmp.path()).mkpath(folder);
    testsupport::WriteAll(tmp.filePath(folder + "/f1"), "1");
    testsupport::WriteAll(tmp.filePath(folder + "/f2"), "2");

    // The temporary folder is the working directory, so the relative pattern matches f1 and f2,
    // which the shell lists in sorted order.
    EXPECT_EQ(ShellWords(ShellQuoteKeepStar(folder + "/*"), tmp.path()), folder + "/f1\n" + folder + "/f2\n");
    // Adjacent quoted pieces join into one shell word. A fully quoted prefix followed by a
    // KeepStar pattern therefore globs only within the literal folder.
    EXPECT_EQ(ShellWords(ShellQuote(folder + "/") + ShellQuoteKeepStar("f*"), tmp.path()),
              folder + "/f1\n" + folder + "/f2\n");
    // Had the substitution run, the file would exist in the working directory.
    EXPECT_FALSE(QFile::exists(tmp.filePath("pwned")));
    EXPECT_EQ(ShellQuoteKeepStar("*"), "*");
    EXPECT_EQ(ShellQuoteKeepStar("/sdcard/a b/*"), "'/sdcard/a b/'*");
}

// Each helper returns adb's argument list, not one command string. Only the text after "shell" is
// parsed by the tablet's shell, so only that part is quoted.
TEST(AdbArgs, EveryCommandAsArgumentVector)
{
    const QString s = QStringLiteral("127.0.0.1:40001");
    // In the "it's" case, the single quote is closed, escaped and reopened as 'it'\''s/', and the
    // file name is quoted separately as 'a b'. DelFile's fourth argument appends the end marker
    // with "$?".
    const std::pair<QStringList, QStringList> cases[] = {
        {adbargs::CreatePath(s, "管理 文件"), {"-s", s, "shell", "mkdir '/sdcard/管理 文件'"}},
        {adbargs::InstallApp(s, "/opt/k/syncfile/app/[a b].apk"),
         {"-s", s, "install", "-r", "/opt/k/syncfile/app/[a b].apk"}},
        {adbargs::UninstallApp(s, "com.example.app"), {"-s", s, "uninstall", "com.example.app"}},
        {adbargs::Push(s, "/opt/k/syncfile/file/a b.txt", "/sdcard/syncfile/a b.txt"),
         {"-s", s, "push", "/opt/k/syncfile/file/a b.txt", "/sdcard/syncfile/a b.txt"}},
        {adbargs::DelFile(s, "sync file", "*"), {"-s", s, "shell", "rm '/sdcard/sync file/'* -rf"}},
        {adbargs::DelFile(s, "it's", "a b"), {"-s", s, "shell", "rm '/sdcard/it'\\''s/''a b' -rf"}},
        {adbargs::DelFile(s, "sync file", "*", "kestro-end-0123456789abcdef"),
         {"-s", s, "shell", "rm '/sdcard/sync file/'* -rf; echo kestro-end-0123456789abcdef:$?"}},
        {adbargs::Shutdown(s), {"-s", s, "shell", "reboot -p"}},
        {adbargs::KillServer(), {"kill-server"}},
        {adbargs::RemoteControl(s), {"-s", s, "--max-size=1920", "--bit-rate=16M", "--max-fps=16"}},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected) << expected.join(' ').toStdString();
}

// A real shell runs each command with the marker appended. Take must then return the exit status
// and leave exactly the command's own output, even when that output has no final newline.
TEST(EndMarker, ARealShellGivesTheCommandsExitStatusAfterItsOutput)
{
    const struct
    {
        const char* Command;
        int Status;
        const char* Output;
    } cases[] = {
        {"echo hello", 0, "hello\n"},
        {"printf 'no final line end'", 0, "no final line end"},
        {"ls /no/such/kestro 2>/dev/null", 2, ""},
        {"sh -c 'echo failed; exit 7'", 7, "failed\n"},
        {"true", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh token for each command, so a marker from another request cannot be mistaken for
        // this one.
        const QString token = endmarker::NewToken();
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), endmarker::Append(QString::fromUtf8(c.Command), token)});
        ASSERT_TRUE(sh.waitForFinished(10000));
        QByteArray output = sh.readAllStandardOutput();
        // Take strips the marker from output in place and returns the status; the next check sees
        // what remains.
        EXPECT_EQ(endmarker::Take(output, token.toUtf8()), std::optional<int>(c.Status)) << c.Command;
        EXPECT_EQ(output, QByteArray(c.Output)) << c.Command;
    }
    // A token of its own per request.
    EXPECT_NE(endmarker::NewToken(), endmarker::NewToken());
    // A token is a fixed prefix plus 16 lowercase hex digits, the same shape the scripted server's
    // pattern expects.
    EXPECT_TRUE(endmarker::NewToken().contains(QRegularExpression("^kestro-end-[0-9a-f]{16}$")));
}

// Take accepts only this token's marker, with a whole number and at most line-end characters after
// it, at the very end. Otherwise it returns nullopt and leaves the text untouched.
TEST(EndMarker, OnlyTheRequestsOwnMarkerAtTheVeryEndCounts)
{
    const QString token = QStringLiteral("kestro-end-00000000000000aa");
    const struct
    {
        const char* Output;
        std::optional<int> Status;
        const char* Rest;
    } cases[] = {
        {"level: 45\nkestro-end-00000000000000aa:0\n", 0, "level: 45\n"},
        {"level: 45\r\nkestro-end-00000000000000aa:0\r\n", 0, "level: 45\r\n"},
        {"level: 45\r\r\nkestro-end-00000000000000aa:0\r\r\n", 0, "level: 45\r\r\n"},
        {"rm: x: Permission denied\nkestro-end-00000000000000aa:1\n", 1, "rm: x: Permission denied\n"},
        {"kestro-end-00000000000000aa:255", 255, ""},
        {"glued kestro-end-00000000000000aa:127\n", 127, "glued "},
        // Cut short: the marker never came, or came only in part.
        {"level: 4", std::nullopt, "level: 4"},
        {"level: 45\nkestro-end-00000000000000aa:", std::nullopt, "level: 45\nkestro-end-00000000000000aa:"},
        {"level: 45\nkestro-end-000000000000", std::nullopt, "level: 45\nkestro-end-000000000000"},
        {"", std::nullopt, ""},
        // Another request's marker, and a marker that is not the end of the answer.
        {"kestro-end-00000000000000bb:0\n", std::nullopt, "kestro-end-00000000000000bb:0\n"},
        {"kestro-end-00000000000000aa:0\nmore\n", std::nullopt, "kestro-end-00000000000000aa:0\nmore\n"},
        {"kestro-end-00000000000000aa:$?\n", std::nullopt, "kestro-end-00000000000000aa:$?\n"},
    };
    for (const auto& c : cases) {
        // The QByteArray and QString overloads are checked against the same cases.
        QByteArray bytes(c.Output);
        EXPECT_EQ(endmarker::Take(bytes, token.toUtf8()), c.Status) << c.Output;
        EXPECT_EQ(bytes, QByteArray(c.Rest)) << c.Output;
        QString text = QString::fromUtf8(c.Output);
        EXPECT_EQ(endmarker::Take(text, token), c.Status) << c.Output;
        EXPECT_EQ(text, QString::fromUtf8(c.Rest)) << c.Output;
    }
    // Joining with "; " makes the echo run whether the command succeeds or fails, and "$?" is left
    // for the remote shell to expand.
    EXPECT_EQ(endmarker::Append("dumpsys battery", token), "dumpsys battery; echo kestro-end-00000000000000aa:$?");
}

// TakeLine also accepts the marker as a whole line that is followed by more output, since stderr
// may arrive after the echo's stdout.
TEST(EndMarker, InTheAdbClientsOutputTheMarkerLineMayComeBeforeStderr)
{
    const QString token = QStringLiteral("kestro-end-00000000000000aa");
    const struct
    {
        const char* Output;
        std::optional<int> Status;
        const char* Rest;
    } cases[] = {
        // The shell protocol: adb prints stdout and stderr each as it comes.
        {"kestro-end-00000000000000aa:1\nrm: a: Permission denied\n", 1, "rm: a: Permission denied\n"},
        {"rm: a: Permission denied\nkestro-end-00000000000000aa:1\n", 1, "rm: a: Permission denied\n"},
        {"rm: a: Read-only file system\r\r\nkestro-end-00000000000000aa:1\r\r\n", 1,
         "rm: a: Read-only file system\r\r\n"},
        {"kestro-end-00000000000000aa:0", 0, ""},
        // Not there, or not a whole marker line.
        {"", std::nullopt, ""},
        {"error: device offline\n", std::nullopt, "error: device offline\n"},
        {"kestro-end-00000000000000aa:1x\n", std::nullopt, "kestro-end-00000000000000aa:1x\n"},
        {"kestro-end-00000000000000bb:0\n", std::nullopt, "kestro-end-00000000000000bb:0\n"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.Output);
        // The marker line is removed wherever it sits. "1x" is not a whole status, so nothing is
        // taken and the text is unchanged.
        EXPECT_EQ(endmarker::TakeLine(text, token), c.Status) << c.Output;
        EXPECT_EQ(text, QString::fromUtf8(c.Rest)) << c.Output;
    }
}

// The serial goes into the remote path unchanged and is only quoted for the shell.
// ScreenshotRemotePath returns that same path without quoting.
TEST(ShellCommands, ScreenshotFileOfAnOldTabletIsQuoted)
{
    EXPECT_EQ(shellcmd::ScreenshotToFile("127.0.0.1:40001"), "screencap -p '/sdcard/127.0.0.1:40001.png'");
    // A serial is whatever the tablet reports: it stays one word on the tablet's shell.
    EXPECT_EQ(shellcmd::ScreenshotToFile("a b';reboot"), "screencap -p '/sdcard/a b'\\'';reboot.png'");
    EXPECT_EQ(shellcmd::ScreenshotRemotePath("a b';reboot"), "/sdcard/a b';reboot.png");
}

// Valid names have at least two dot-separated segments, each starting with a letter. Empty
// segments, a leading dash or underscore, spaces, newlines and shell characters are all refused.
TEST(PackageName, AndroidGrammar)
{
    for (const char* good : {"com.example.app", "a.b", "com.Example_1.x9", "org.videolan.vlc"})
        EXPECT_TRUE(IsValidPackageName(good)) << good;
    for (const char* bad : {"", "com", "1com.a", "com..a", "com.a.", ".com.a", "com.a b", "com.a;reboot", "com.-a",
                            "com.a$(id)", "com._a", "com.a\n", "-r.x"})
        EXPECT_FALSE(IsValidPackageName(bad)) << bad;
}

// Relative names below /sdcard pass, including "a/b" and "./x". Refused are empty or blank names,
// absolute paths, newlines, and any name that resolves to /sdcard itself or above it.
TEST(ResPathName, StaysBelowSdcard)
{
    for (const char* good : {"syncfile", "管理文件", "a b", "a/b", "./x"})
        EXPECT_TRUE(IsSafeResPathName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "  ", "/abs", "..", "../x", "a/../..", ".", "a/..", "x\ny"})
        EXPECT_FALSE(IsSafeResPathName(QString::fromUtf8(bad))) << bad;
}

// Characters Windows rejects, '%' itself and a trailing dot become %XX in uppercase hex. Reserved
// device names get their first letter encoded, and the empty serial maps to "%00".
TEST(ScreenshotFileName, ValidOnLinuxAndWindowsAndDistinct)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R52N50ABCDE", "R52N50ABCDE"},
        {"127.0.0.1:40001", "127.0.0.1%3A40001"},
        {"a%3Ab", "a%253Ab"},
        {"x/y\\z*?\"<>|", "x%2Fy%5Cz%2A%3F%22%3C%3E%7C"},
        {"con", "%63on"},
        {"LPT1.x", "%4CPT1.x"},
        {"dot.", "dot%2E"},
        {"", "%00"},
    };
    for (const auto& [serial, expected] : cases)
        EXPECT_EQ(SafeFileNameOf(serial), QString::fromUtf8(expected)) << serial;

    // Pairs such as "a:b" and "a%3Ab" would collide unless '%' itself were escaped, and "con" must
    // differ from "%63on".
    const QStringList serials{"a:b", "a_b", "a%3Ab", "a%b", "a/b", "a\\b", "A:b", "con", "%63on"};
    QSet<QString> names;
    for (const QString& s : serials) {
        const QString name = SafeFileNameOf(s);
        names.insert(name);
        for (QChar c : QStringLiteral("\\/:*?\"<>|"))
            EXPECT_FALSE(name.contains(c)) << name.toStdString();
    }
    // The set is only as large as the list if no two serials share a file name.
    EXPECT_EQ(names.size(), serials.size());
}

// A tools/adb inside the program folder is used when present. Otherwise, or with no folder at all,
// the bare name "adb" is used.
TEST(AdbClient, UsesTheProgramsOwnAdbWhenItExists)
{
    RecordingAdb fake;
    EXPECT_EQ(TAdbClient(fake.dir.path(), "syncfile").AdbProgram(), fake.dir.filePath("tools/adb"));
    QTemporaryDir empty;
    EXPECT_EQ(TAdbClient(empty.path(), "syncfile").AdbProgram(), "adb");
    EXPECT_EQ(TAdbClient(QString(), "syncfile").AdbProgram(), "adb");
}

// Files under <folder>/<name>/file/ go to /sdcard/<name>/ with the same relative path, subfolders
// included. Spaces stay inside one argument, because push paths are passed directly as arguments.
TEST(AdbClient, PushMapsTheFileLibraryToTheTabletFolder)
{
    RecordingAdb fake;
    const TAdbClient adb(fake.dir.path(), "sync file");
    const QString library = fake.dir.filePath("sync file/file/");
    EXPECT_EQ(adb.FileLibraryDir(), library);
    EXPECT_TRUE(adb.PushFile("T1", library + "a.txt"));
    EXPECT_TRUE(adb.PushFile("T1", library + "docs/2024/b c.pdf"));
    const QList<QStringList> expected{
        {"-s", "T1", "push", library + "a.txt", "/sdcard/sync file/a.txt"},
        {"-s", "T1", "push", library + "docs/2024/b c.pdf", "/sdcard/sync file/docs/2024/b c.pdf"},
    };
    EXPECT_EQ(fake.Runs(), expected);
}

// Each refused call returns false before adb is started, so the recorder logs no run at all.
TEST(AdbClient, RefusedOperationsRunNothing)
{
    RecordingAdb fake;
    const TAdbClient adb(fake.dir.path(), "syncfile");
    const QString library = adb.FileLibraryDir();
    // Outside the library, the library itself, and a way out of it through "..".
    EXPECT_FALSE(adb.PushFile("T1", fake.dir.filePath("elsewhere/a.txt")));
    EXPECT_FALSE(adb.PushFile("T1", library));
    // The path starts with the library text but resolves above it.
    EXPECT_FALSE(adb.PushFile("T1", library + "../../secret.txt"));
    // It contains "syncfile/file/" but does not lie under the program folder.
    EXPECT_FALSE(adb.PushFile("T1", "/elsewhere/syncfile/file/a.txt"));
    EXPECT_FALSE(adb.UninstallApp("T1", "com.a;reboot"));
    EXPECT_FALSE(adb.UninstallApp("T1", ""));
    EXPECT_FALSE(adb.DelFile("T1", "../*"));
    EXPECT_FALSE(adb.DelFile("T1", ""));
    EXPECT_FALSE(adb.CreatePath("T1", "../x"));
    // A folder name that would make rm reach /sdcard itself.
    for (const char* name : {"", "..", "a/.."})
        EXPECT_FALSE(TAdbClient(fake.dir.path(), name).DelFile("T1", "*")) << name;
    EXPECT_TRUE(fake.Runs().isEmpty());
}
