// The process runner's registry of running children, and ending the children of
// one program (a restart of a tool ends the commands this program started with it).
#include "foundation/RunCommand.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <future>
#include <vector>

namespace {

// Copies of sleep under one name in two folders (this program's tool and another
// program's), and a link to the first, the way tools/adb links to the system's adb.
class RunningChildrenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strSleep = QStandardPaths::findExecutable("sleep");
        ASSERT_FALSE(m_strSleep.isEmpty());
        for (const char* sub : {"tools", "other", "linked"})
            ASSERT_TRUE(QDir().mkpath(m_Dir.filePath(sub)));
        ASSERT_TRUE(QFile::copy(m_strSleep, Path("tools")));
        ASSERT_TRUE(QFile::copy(m_strSleep, Path("other")));
        ASSERT_TRUE(QFile::link(Path("tools"), Path("linked")));
    }
    void TearDown() override
    {
        // Nothing of a failed test is left running (each run would wait its full time).
        for (const QString& program : {Path("tools"), Path("other"), m_strSleep, QStringLiteral("/bin/sh")})
            KillRunningChildren(program);
        for (auto& run : m_Runs) {
            if (run.valid())
                run.wait();
        }
    }

    QString Path(const char* sub) const { return m_Dir.filePath(QStringLiteral("%1/kestro-tool").arg(sub)); }

    // RunCommand on a thread of its own.
    std::shared_future<QString> Start(const QString& program, const QStringList& args = {"120"})
    {
        m_Runs.push_back(std::async(std::launch::async, [=] { return RunCommand(program, args, 0); }).share());
        return m_Runs.back();
    }

    static int CountRunning(const QString& program)
    {
        int n = 0;
        for (const TRunningChild& child : RunningChildren())
            n += child.Program == program && child.Pid > 0 ? 1 : 0;
        return n;
    }
    static bool WaitForRunning(const QString& program, int count)
    {
        const QDeadlineTimer deadline(60000);
        while (CountRunning(program) < count) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    static bool Ended(const std::shared_future<QString>& run)
    {
        return run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    // A wrongly sent kill would show within this moment; a right answer costs the wait.
    static bool StillRunning(const std::shared_future<QString>& run)
    {
        return run.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
    }

    QTemporaryDir m_Dir;
    QString m_strSleep;
    std::vector<std::shared_future<QString>> m_Runs;
};

TEST_F(RunningChildrenTest, EndsTheChildrenOfThatProgramOnlyAndTheirRunsReportIt)
{
    const auto own = Start(Path("tools"));
    const auto ownAgain = Start(Path("linked"));
    const auto other = Start(Path("other"));
    ASSERT_TRUE(WaitForRunning(Path("tools"), 1));
    ASSERT_TRUE(WaitForRunning(Path("linked"), 1));
    ASSERT_TRUE(WaitForRunning(Path("other"), 1));

    // The link and the file it points to are one program; the copy elsewhere is another.
    EXPECT_EQ(KillRunningChildren(Path("linked")), 2);
    ASSERT_TRUE(Ended(own));
    ASSERT_TRUE(Ended(ownAgain));
    EXPECT_TRUE(own.get().startsWith("Execute error: ")) << own.get().toStdString();
    EXPECT_TRUE(ownAgain.get().contains("Execute error: ")) << ownAgain.get().toStdString();
    EXPECT_TRUE(StillRunning(other));
    EXPECT_EQ(CountRunning(Path("tools")), 0);
    EXPECT_EQ(CountRunning(Path("other")), 1);

    EXPECT_EQ(KillRunningChildren(Path("other")), 1);
    ASSERT_TRUE(Ended(other));
    EXPECT_TRUE(RunningChildren().isEmpty());
}

TEST_F(RunningChildrenTest, ABareNameAndItsPathNameOneProgram)
{
    const auto byName = Start("sleep");
    ASSERT_TRUE(WaitForRunning("sleep", 1));
    EXPECT_EQ(KillRunningChildren(m_strSleep), 1);
    ASSERT_TRUE(Ended(byName));

    const auto byPath = Start(m_strSleep);
    ASSERT_TRUE(WaitForRunning(m_strSleep, 1));
    EXPECT_EQ(KillRunningChildren("sleep"), 1);
    ASSERT_TRUE(Ended(byPath));
}

TEST_F(RunningChildrenTest, OutputSoFarIsKeptBeforeTheErrorLine)
{
    const QString marker = m_Dir.filePath("written");
    const auto run = Start("/bin/sh", {"-c", "echo before; : > \"$0\"; exec sleep 120", marker});
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(marker));
    // The registry knows the child by the program it was started as, whatever it runs now.
    EXPECT_EQ(KillRunningChildren("/bin/sh"), 1);
    ASSERT_TRUE(Ended(run));
    EXPECT_TRUE(run.get().startsWith("before\nExecute error: /bin/sh")) << run.get().toStdString();
    EXPECT_TRUE(run.get().endsWith("\n"));
}

TEST_F(RunningChildrenTest, FinishedChildrenAreGoneAndNothingIsEnded)
{
    EXPECT_EQ(RunCommand(Path("tools"), {"0"}), "");
    EXPECT_TRUE(RunningChildren().isEmpty());
    EXPECT_EQ(KillRunningChildren(Path("tools")), 0);
    EXPECT_EQ(KillRunningChildren(QString()), 0);
    // A child that ends on its own after a kill that found nothing reports nothing wrong.
    EXPECT_EQ(RunCommand("/bin/sh", {"-c", "echo done"}), "done\n");
}

}  // namespace
