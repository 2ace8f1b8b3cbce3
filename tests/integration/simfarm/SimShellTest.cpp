// The tablet's shell through the real adb client: quoting, globbing,
// redirections and the wording of toybox and mksh, which the program's
// quoting and output parsing depend on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AdbTestEnv.h"

namespace {

class SimShellTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pEnv = new TAdbTestEnv(1); }
    static void TearDownTestSuite()
    {
        delete s_pEnv;
        s_pEnv = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pEnv->Ok()) << s_pEnv->Error().toStdString();
        // A fresh /sdcard for every test.
        QDir(Tablet().HostPath(QStringLiteral("/sdcard"))).removeRecursively();
        QDir().mkpath(Tablet().HostPath(QStringLiteral("/sdcard")));
    }
    static TSimTablet& Tablet() { return s_pEnv->Tablet(0); }
    // What the program runs: adb -s SERIAL shell "<one argument>".
    static QString Shell(const QString& command) { return s_pEnv->Shell(0, command); }
    static bool IsDir(const QString& tabletPath) { return QFileInfo(Tablet().HostPath(tabletPath)).isDir(); }
    static void MakeFile(const QString& tabletPath, const QByteArray& content = "x")
    {
        const QString host = Tablet().HostPath(tabletPath);
        QDir().mkpath(QFileInfo(host).absolutePath());
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    static TAdbTestEnv* s_pEnv;
};

TAdbTestEnv* SimShellTest::s_pEnv = nullptr;

}  // namespace

TEST_F(SimShellTest, MkdirMakesOneQuotedFolderAndReportsExistingOnes)
{
    EXPECT_EQ(Shell(QStringLiteral("mkdir '/sdcard/管理 文件'")), QString());
    EXPECT_TRUE(IsDir(QStringLiteral("/sdcard/管理 文件")));
    EXPECT_EQ(Tablet().Files(QStringLiteral("/sdcard")), QStringList());
    EXPECT_EQ(QDir(Tablet().HostPath(QStringLiteral("/sdcard"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("管理 文件")});

    const struct
    {
        const char* Command;
        const char* Output;
    } cases[] = {
        {"mkdir '/sdcard/管理 文件'", "mkdir: '/sdcard/管理 文件': File exists\r\n"},
        {"mkdir /sdcard/no/such", "mkdir: '/sdcard/no/such': No such file or directory\r\n"},
        {"mkdir /system/x", "mkdir: '/system/x': Read-only file system\r\n"},
        {"mkdir", "usage: mkdir [-vp] [-m MODE] [DIR...]\r\n\r\nmkdir: Needs 1 argument\r\n"},
        {"mkdir -p /sdcard/a/b/c", ""},
        {"mkdir -p /sdcard/a/b/c", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shell(QString::fromUtf8(c.Command)), QString::fromUtf8(c.Output)) << c.Command;
    EXPECT_TRUE(IsDir(QStringLiteral("/sdcard/a/b/c")));
}

TEST_F(SimShellTest, UnquotedBlankSplitsTheArgument)
{
    // What an unquoted folder name with a blank does on a real tablet: two arguments.
    EXPECT_EQ(Shell(QStringLiteral("mkdir /sdcard/two words")),
              QStringLiteral("mkdir: 'words': Read-only file system\r\n"));
    EXPECT_TRUE(IsDir(QStringLiteral("/sdcard/two")));
}

TEST_F(SimShellTest, RecycleExpandsTheStarOutsideTheQuotesOnly)
{
    MakeFile(QStringLiteral("/sdcard/管理 文件/a.txt"));
    MakeFile(QStringLiteral("/sdcard/管理 文件/sub dir/b.txt"));
    MakeFile(QStringLiteral("/sdcard/管理 文件/.hidden"));
    MakeFile(QStringLiteral("/sdcard/other.txt"));

    // A quoted star is a literal name: nothing matches, and -f keeps rm quiet.
    EXPECT_EQ(Shell(QStringLiteral("rm '/sdcard/管理 文件/*' -rf")), QString());
    EXPECT_EQ(Tablet().Files().size(), 4);

    EXPECT_EQ(Shell(QStringLiteral("rm '/sdcard/管理 文件/'* -rf")), QString());
    // The folder stays, dot files are not matched by *, nothing outside is touched.
    EXPECT_TRUE(IsDir(QStringLiteral("/sdcard/管理 文件")));
    EXPECT_EQ(Tablet().Files(),
              (QStringList{QStringLiteral("/sdcard/other.txt"), QStringLiteral("/sdcard/管理 文件/.hidden")}));
    // On an empty or missing folder the pattern stays literal and -f stays quiet.
    EXPECT_EQ(Shell(QStringLiteral("rm '/sdcard/管理 文件/'* -rf")), QString());
    EXPECT_EQ(Shell(QStringLiteral("rm '/sdcard/missing/'* -rf")), QString());
}

TEST_F(SimShellTest, CommandLinesGiveTheRealShellsOutput)
{
    MakeFile(QStringLiteral("/sdcard/dir/f1.txt"), "one\n");
    MakeFile(QStringLiteral("/sdcard/dir/f2.log"), "two\n");
    const struct
    {
        const char* Command;
        const char* Output;
    } cases[] = {
        // quoting
        {"echo 'a  b' \"c  d\" e\\ f", "a  b c  d e f\n"},
        {"echo 'it'\\''s'", "it's\n"},
        {"echo '$HOME' \"$NOPE\"x $(getprop ro.product.model)", "$HOME x SimTab 10\n"},
        {"echo `echo back`tick", "backtick\n"},
        {"X='1 2'; echo [$X] \"[$X]\"", "[1 2] [1 2]\n"},
        {"echo ''", "\n"},
        // globbing
        {"ls /sdcard/dir/*.txt", "/sdcard/dir/f1.txt\n"},
        {"ls /sdcard/dir/f?.*", "/sdcard/dir/f1.txt\n/sdcard/dir/f2.log\n"},
        {"echo /sdcard/dir/*.none", "/sdcard/dir/*.none\n"},
        {"echo '/sdcard/dir/'*", "/sdcard/dir/f1.txt /sdcard/dir/f2.log\n"},
        // redirections and lists
        {"getprop ro.product.model </dev/null", "SimTab 10\n"},
        {"echo hi > /sdcard/out.txt; cat /sdcard/out.txt", "hi\n"},
        {"echo more >> /sdcard/out.txt; cat /sdcard/out.txt", "hi\nmore\n"},
        {"cat /sdcard/none 2>/dev/null; echo $?", "1\n"},
        {"cat /sdcard/none 2>&1 >/dev/null", "cat: /sdcard/none: No such file or directory\n"},
        {"false && echo no || echo yes", "yes\n"},
        {"ls /sdcard/dir | cat", "f1.txt\nf2.log\n"},
        {"cd /sdcard/dir && pwd && cat f1.txt", "/sdcard/dir\none\n"},
        // toybox and mksh wording
        {"ls /sdcard/none", "ls: /sdcard/none: No such file or directory\n"},
        {"rm /sdcard/dir", "rm: /sdcard/dir: Is a directory\n"},
        {"rm /sdcard/none", "rm: /sdcard/none: No such file or directory\n"},
        {"cat /sdcard/dir", "cat: /sdcard/dir: Is a directory\n"},
        {"nosuch arg", "/system/bin/sh: nosuch: inaccessible or not found\n"},
        {"/data/local/tmp/tool", "/system/bin/sh: /data/local/tmp/tool: inaccessible or not found\n"},
        {"echo 'open", "/system/bin/sh: no closing quote\n"},
        {"echo > /system/x", "/system/bin/sh: can't create /system/x: Read-only file system\n"},
        {"cmd nosuch", "cmd: Can't find service: nosuch\n"},
        {"dumpsys nosuch", "Can't find service: nosuch\n"},
        {"/system/bin/getprop ro.build.version.release", "9\n"},
        {"wm size", "Physical size: 800x1280\n"},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromUtf8(c.Output);
        expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        EXPECT_EQ(Shell(QString::fromUtf8(c.Command)), expected) << c.Command;
    }
}

TEST_F(SimShellTest, QuotedShellCharactersStayInsideTheName)
{
    // Safe quoting: shell characters inside single quotes are data, not commands.
    const QString name = QStringLiteral("/sdcard/a;reboot -p $(reboot) `reboot` & b|c");
    EXPECT_EQ(Shell(QStringLiteral("mkdir '%1'").arg(name)), QString());
    EXPECT_TRUE(IsDir(name));
    EXPECT_TRUE(Tablet().IsPoweredOn());
    // Unquoted, the same text does run the command.
    EXPECT_EQ(Shell(QStringLiteral("echo $(echo injected)")), QStringLiteral("injected\r\n"));
}

TEST_F(SimShellTest, PathsCannotLeaveTheTabletsFolders)
{
    // ".." stops at the tablet's root, so no host file is ever reachable.
    EXPECT_EQ(Shell(QStringLiteral("cat /sdcard/../../../../../../etc/hostname")),
              QStringLiteral("cat: /sdcard/../../../../../../etc/hostname: No such file or directory\r\n"));
    EXPECT_EQ(Shell(QStringLiteral("echo x > /sdcard/../../../tmp/escape")),
              QStringLiteral("/system/bin/sh: can't create /sdcard/../../../tmp/escape: Permission denied\r\n"));
    EXPECT_EQ(Shell(QStringLiteral("ls /sdcard/../")),
              QStringLiteral("acct\r\ncache\r\nconfig\r\ndata\r\ndev\r\netc\r\n"
                             "mnt\r\nproc\r\nsdcard\r\nstorage\r\nsys\r\nsystem\r\nvendor\r\n"));
    // Every alias of the shared storage is the same folder.
    EXPECT_EQ(Shell(QStringLiteral("echo same > /storage/emulated/0/s.txt; cat /sdcard/s.txt /mnt/sdcard/s.txt")),
              QStringLiteral("same\r\nsame\r\n"));
}
