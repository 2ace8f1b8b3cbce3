#include "platform/Platform.h"
#include "foundation/RunCommand.h"
#include "foundation/StrayProcesses.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace {

bool IsListed(qint64 pid)
{
    for (const platform::TProcessEntry& p : platform::ListProcesses()) {
        if (p.Pid == pid)
            return true;
    }
    return false;
}

TEST(PlatformProcesses, ListsRunningProgramsWithTheirRealExecutable)
{
    const qint64 self = QCoreApplication::applicationPid();
    bool found = false;
    for (const platform::TProcessEntry& p : platform::ListProcesses()) {
        if (p.Pid == self) {
            found = true;
            EXPECT_EQ(p.ExePath, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        }
    }
    EXPECT_TRUE(found);
}

TEST(PlatformProcesses, KillEndsTheProcessAtOnce)
{
    QProcess child;
    child.start("sleep", {"120"});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_TRUE(platform::KillProcess(child.processId()));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(platform::KillProcess(0));
    EXPECT_FALSE(platform::KillProcess(-1));
}

TEST(PlatformFolders, EndInASlash)
{
    EXPECT_TRUE(platform::TempDir().endsWith('/'));
    EXPECT_TRUE(platform::LocalAppDataDir().endsWith('/'));
}

// Two copies of one program under one unique name in two folders, as the program's
// own tools/adb and another program's adb.
class KillProcessByPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sleep = QStandardPaths::findExecutable("sleep");
        ASSERT_FALSE(sleep.isEmpty());
        m_strName = "kestro-sleeper-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        for (const char* sub : {"tools", "other"}) {
            const QString dir = m_Dir.path() + "/" + sub;
            ASSERT_TRUE(QDir().mkpath(dir));
            ASSERT_TRUE(QFile::copy(sleep, dir + "/" + m_strName));
        }
        // A link to the first copy, the way tools/adb links to the system's adb.
        ASSERT_TRUE(QDir().mkpath(m_Dir.path() + "/linked"));
        ASSERT_TRUE(QFile::link(Exe("tools"), m_Dir.path() + "/linked/" + m_strName));
    }
    void TearDown() override
    {
        for (auto& p : m_Children) {
            p->kill();
            p->waitForFinished(60000);
        }
    }
    QString Exe(const char* sub) const { return m_Dir.path() + "/" + sub + "/" + m_strName; }
    QProcess* Start(const char* sub)
    {
        m_Children.push_back(std::make_unique<QProcess>());
        QProcess* p = m_Children.back().get();
        p->start(Exe(sub), {"120"});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    static bool Ended(QProcess* p) { return p->waitForFinished(60000); }
    // A wrongly sent kill would show within this moment; a right answer costs the wait.
    static bool Running(QProcess* p) { return !p->waitForFinished(300) && IsListed(p->processId()); }

    QTemporaryDir m_Dir;
    QString m_strName;
    std::vector<std::unique_ptr<QProcess>> m_Children;
};

TEST_F(KillProcessByPathTest, SameFolderOnlyLeavesTheCopyInAnotherFolderAlive)
{
    QProcess* own = Start("tools");
    QProcess* other = Start("other");
    EXPECT_TRUE(KillProcessByPath(Exe("tools"), true));
    EXPECT_TRUE(Ended(own));
    EXPECT_TRUE(Running(other));
}

TEST_F(KillProcessByPathTest, WithoutSameFolderEveryProcessOfThatNameEnds)
{
    QProcess* own = Start("tools");
    QProcess* other = Start("other");
    // The name is compared without case; this path itself does not exist.
    QString upper = Exe("tools");
    upper.replace(m_strName, m_strName.toUpper());
    EXPECT_TRUE(KillProcessByPath(upper, false));
    EXPECT_TRUE(Ended(own));
    EXPECT_TRUE(Ended(other));
}

TEST_F(KillProcessByPathTest, ALinkNamesTheProgramItPointsTo)
{
    QProcess* own = Start("tools");
    QProcess* other = Start("other");
    EXPECT_TRUE(KillProcessByPath(Exe("linked"), true));
    EXPECT_TRUE(Ended(own));
    EXPECT_TRUE(Running(other));
}

TEST_F(KillProcessByPathTest, AProgramRemovedWhileRunningIsStillFound)
{
    QProcess* own = Start("tools");
    QProcess* other = Start("other");
    ASSERT_TRUE(QFile::remove(Exe("tools")));
    EXPECT_TRUE(KillProcessByPath(Exe("tools"), true));
    EXPECT_TRUE(Ended(own));
    EXPECT_TRUE(Running(other));
}

TEST_F(KillProcessByPathTest, NothingMatchingGivesFalse)
{
    QProcess* other = Start("other");
    EXPECT_FALSE(KillProcessByPath(Exe("tools"), true));
    EXPECT_FALSE(KillProcessByPath(m_Dir.path() + "/tools/kestro-no-such-program", false));
    EXPECT_TRUE(Running(other));
}

// Runs in a uniquely named copy of this test program (see below), so that no other
// test program of the same name is in reach of the call.
// Runs only as the child of NeverEndsTheCallingProcess (disabled, so test runs leave it out).
TEST(KillProcessByPath, DISABLED_SelfChild)
{
    const bool result = KillProcessByPath(QCoreApplication::applicationFilePath(), true);
    printf("survived result=%d\n", int(result));
}

TEST(KillProcessByPath, NeverEndsTheCallingProcess)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + "/kestro-self-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    const QString out =
        RunCommand(copy, {"--gtest_also_run_disabled_tests", "--gtest_filter=KillProcessByPath.DISABLED_SelfChild"});
    EXPECT_TRUE(out.contains("survived result=0")) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
