// The uninstaller's window in this process (offscreen), on an installation that
// dist/Setup laid out in a private home.
#include "InstallerTestEnv.h"

#include "Config.h"
#include "DesktopShell.h"
#include "FormUninstall.h"
#include "ModalScript.h"
#include "SetupWidgets.h"
#include "SrsFunctionWidgets.h"
#include "TestSupport.h"
#include "WidgetTestEnv.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

using testsupport::WaitFor;

constexpr const char* kShots = "KESTRO_INSTALLER_SHOTS";

class UninstallWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok());
        EnsureAppStyle();
        const TProgramRun run = m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", Dir()});
        ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        ASSERT_TRUE(m_Env.WaitKestroStarted(Dir()));
    }
    QString Dir() const { return m_Env.InstallDir(); }

    TInstallerTestEnv m_Env;
};

TEST_F(UninstallWindow, NamesTheProgramInTheConfiguredLanguage)
{
    struct TCase
    {
        QString Language;
        QString Caption;
        QString Prompt;
        QString Button;
    };
    const TCase cases[] = {
        {"CN", "Velmora 卸载", "卸载 Velmora", "卸载"},
        {"EN", "Velmora Uninstall", "Uninstall Velmora", "Uninstall"},
    };
    for (const TCase& c : cases) {
        TConfig(Dir()).SetLanguage(c.Language);
        TFormUninstall form(Dir());
        form.show();
        EXPECT_EQ(form.size(), QSize(500, 260));
        EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(form.windowTitle(), c.Caption);
        EXPECT_EQ(form.PromptLabel()->text(), c.Prompt);
        EXPECT_EQ(form.StartButton()->text(), c.Button);
        // The button's word fits.
        EXPECT_GE(form.StartButton()->width(), form.StartButton()->sizeHint().width());
        EXPECT_FALSE(form.Animation()->isVisible());
        EXPECT_EQ(form.PictureLabel()->size(), QSize(64, 64));
        SaveShotIfAsked(kShots, &form, "uninstall-" + c.Language.toLower());
    }
}

TEST_F(UninstallWindow, TheButtonRemovesTheInstallationAndTheWindowCloses)
{
    TFormUninstall form(Dir());
    form.show();
    form.StartButton()->click();
    EXPECT_FALSE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.Animation()->IsRunning());
    EXPECT_EQ(form.PromptLabel()->text(), "正在卸载，请勿关闭！");
    SaveShotIfAsked(kShots, &form, "uninstall-cn-removing");

    ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }, 300000));
    EXPECT_EQ(form.ExitCode(), 0) << OutcomeText(form.Outcome(), TSrsLanguage(Dir())).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dir()));
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(Dir()).isEmpty());
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
    EXPECT_FALSE(platform::ReadUninstallRecord("Velmora").has_value());
}

TEST_F(UninstallWindow, AFolderThatDoesNotQualifyIsExplainedAndLeftAsItIs)
{
    platform::TUninstallRecord record = *platform::ReadUninstallRecord("Velmora");
    record.InstallLocation = m_Env.Home();
    record.UninstallString = m_Env.Home() + "UnInstall";
    ASSERT_TRUE(platform::WriteUninstallRecord(record));

    TFormUninstall form(Dir());
    form.show();
    TModalScript script;
    script.AnswerMessage(idOk);
    form.StartButton()->click();
    ASSERT_EQ(script.Requests().size(), 1);
    const QString notice = script.Requests()[0].Text;
    EXPECT_TRUE(notice.contains(m_Env.Home())) << notice.toStdString();
    EXPECT_TRUE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ExitCode(), 2);
    EXPECT_TRUE(QFileInfo(Dir() + "Kestro").isFile());
    EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(Dir()).isEmpty());
    EXPECT_FALSE(m_Env.LauncherFiles("Velmora").isEmpty());
}

} // namespace
