// The services the installer and the uninstaller take from the platform: a polite
// request to end, the file system an entry lies on, and telling an administrator who
// acts for another user.
#include "platform/Platform.h"

#include "FileSystemFaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The shell's trap on TERM is the only thing that prints "asked" and exits with 0, so a normal
// exit with code 0 plus that output shows the request arrived as SIGTERM and the child ended
// itself. A forced kill would show as a crash exit.
TEST(PlatformProcesses, AnEndRequestLetsTheProcessCloseByItself)
{
    // A shell that notes the request and then ends normally.
    QProcess child;
    // Merging the channels lets each readAll see everything the shell prints.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("sh", {"-c", "trap 'echo asked; exit 0' TERM; echo ready; while :; do sleep 0.1; done"});
    ASSERT_TRUE(child.waitForStarted());
    // Waiting for "ready" ensures the trap is installed before the request is sent. A TERM that
    // arrived earlier would end the shell by the default action, so "asked" would never appear.
    // The wait also stops if the process is no longer open.
    ASSERT_TRUE(testsupport::WaitFor([&] { return child.readAll().contains("ready") || !child.isOpen(); }, 60000));
    EXPECT_TRUE(platform::RequestProcessEnd(child.processId()));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(child.readAll().contains("asked"));
    // Both calls must give false. Passed on to kill(), 0 would signal the caller's whole process
    // group and -1 every process the caller may signal.
    EXPECT_FALSE(platform::RequestProcessEnd(0));
    EXPECT_FALSE(platform::RequestProcessEnd(-1));
}

TEST(PlatformFolders, AFileSystemMountedInsideHasAnIdOfItsOwn)
{
    QTemporaryDir root;
    const QString base = root.path() + "/";
    QDir().mkpath(base + "plain");
    QDir().mkpath(base + "mounted");
    // The link is made before anything is mounted on "mounted". The test later checks that the
    // link entry itself still reports the outer file system.
    ASSERT_TRUE(QFile::link(base + "mounted", base + "link"));
    const auto id = platform::FileSystemIdOf(base);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(platform::FileSystemIdOf(base + "plain"), id);
    // A path that does not exist yields no id, not the id of its parent.
    EXPECT_FALSE(platform::FileSystemIdOf(base + "missing").has_value());
    // The size argument 1 << 20 is 1,048,576 bytes. When the disk cannot be mounted here, the test
    // is skipped with the reason from Why() instead of failing.
    testsupport::TSmallDisk disk(base + "mounted", 1 << 20);
    if (!disk.Ok())
        GTEST_SKIP() << disk.Why().toStdString();
    EXPECT_NE(platform::FileSystemIdOf(base + "mounted"), id);
    // The link itself lies beside it, on the outer file system.
    EXPECT_EQ(platform::FileSystemIdOf(base + "link"), id);
}

TEST(PlatformUsers, AnAdministratorActingForAnotherUserIsTold)
{
    // The test runs only as user id 0, since only then can AdministratorActingFor report anyone.
    if (platform::CurrentUserId() != 0)
        GTEST_SKIP() << "only the administrator acts for others";
    // If loginuid can be read, any value other than "4294967295" or "0" skips the test. An
    // unreadable file does not skip it.
    QFile loginUid("/proc/self/loginuid");
    if (loginUid.open(QIODevice::ReadOnly)) {
        const QByteArray uid = loginUid.readAll().trimmed();
        if (uid != "4294967295" && uid != "0")
            GTEST_SKIP() << "this session's login belongs to user " << uid.toStdString();
    }
    // With both variables blanked, nothing names another user, so the first check expects no id at
    // all.
    testsupport::TScopedEnv noSudo("SUDO_UID", "");
    testsupport::TScopedEnv noPkexec("PKEXEC_UID", "");
    EXPECT_FALSE(platform::AdministratorActingFor().has_value());
    struct TCase
    {
        const char* Variable;
        QByteArray Value;
        std::optional<qint64> Expected;
    };
    // A uid of 0 and a value that is not a number both give no result, so only a real other user
    // is reported.
    const TCase cases[] = {
        {"SUDO_UID", "1000", 1000},
        {"PKEXEC_UID", "65534", 65534},
        {"SUDO_UID", "0", std::nullopt},  // sudo from root's own shell
        {"SUDO_UID", "x1", std::nullopt},
    };
    for (const TCase& c : cases) {
        testsupport::TScopedEnv set(c.Variable, c.Value);
        EXPECT_EQ(platform::AdministratorActingFor(), c.Expected) << c.Variable << "=" << c.Value.toStdString();
    }
    EXPECT_EQ(platform::UserName(0), "root");
    // An id with no user name comes back as its number in text.
    EXPECT_EQ(platform::UserName(4000000), "4000000");
}

}  // namespace
