// A Kestro running from the installation folder when Setup installs over it or
// UnInstall removes it: asked to close first (it ends its own steps and adb children),
// waited for, and ended at once only when it does not close in time. A stand-in
// (kestro-fake-kestro) takes Kestro's place, so the test sees what it was asked.
#include "InstallerTestEnv.h"

#include "TestSupport.h"
#include "uninstall/UninstallWork.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

using testsupport::ReadAll;

class InstallerRunningKestro : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok());
        const TProgramRun run = m_Env.Install(Dir());
        ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        ASSERT_TRUE(m_Env.WaitKestroStarted(Dir()));
        m_Env.EndOwnKestros();
    }
    QString Dir() const { return m_Env.InstallDir(); }
    QString Mark(const QString& name) const { return m_Env.Root() + "mark-" + name; }

    TInstallerTestEnv m_Env;
};

TEST_F(InstallerRunningKestro, SetupAndUnInstallAskItToCloseAndWaitForItsOwnClose)
{
    struct TCase
    {
        QString Name;
        QString Program;
        QStringList Args;
    };
    const TCase cases[] = {
        {"setup", TInstallerTestEnv::SetupProgram(), {"s", Dir()}},
        {"uninstall", Dir() + "UnInstall", {"s"}},
    };
    for (const TCase& c : cases) {
        m_Env.EndOwnKestros();
        // Closing takes it a while, as Kestro's own close waits for running steps.
        const qint64 pid = TInstallerTestEnv::StartStandIn(Dir(), Mark(c.Name), 3, 1500);
        ASSERT_NE(pid, 0) << c.Name.toStdString();
        const TProgramRun run = m_Env.Run(c.Program, c.Args);
        EXPECT_EQ(run.ExitCode, 0) << c.Name.toStdString() << ": " << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains("正在等待 Velmora 关闭")) << run.Output.toStdString();
        // It closed by itself after being asked; nothing ended it before.
        EXPECT_EQ(ReadAll(Mark(c.Name)), "started\nasked\nclosed\n") << c.Name.toStdString();
        EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(Dir()).contains(pid)) << c.Name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Dir()));
}

TEST_F(InstallerRunningKestro, OneThatDoesNotCloseIsEndedOnceTheWaitIsOver)
{
    const qint64 pid = TInstallerTestEnv::StartStandIn(Dir(), Mark("hung"), 2, 0, true);
    ASSERT_NE(pid, 0);
    // The wait is shortened here; the programs wait 30 s.
    constexpr int kWaitMs = 3000;
    TUninstaller uninstaller(Dir(), "Velmora", kWaitMs);
    QElapsedTimer elapsed;
    elapsed.start();
    const TUninstallOutcome outcome = uninstaller.Run();
    EXPECT_GE(elapsed.elapsed(), kWaitMs);
    EXPECT_EQ(int(outcome.Status), int(TUninstallStatus::Removed)) << outcome.LeftBehind.join(' ').toStdString();
    EXPECT_EQ(outcome.EndedPrograms, 1);
    EXPECT_EQ(outcome.KilledPrograms, 1);
    EXPECT_EQ(ReadAll(Mark("hung")), "started\nasked\n");
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(Dir()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dir()));
}

}  // namespace
