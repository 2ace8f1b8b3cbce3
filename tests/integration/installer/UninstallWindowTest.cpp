// The uninstaller's window in this process (offscreen), on an installation that
// dist/Setup laid out in a private home.
#include "InstallerTestEnv.h"

#include "foundation/Config.h"
#include "platform/DesktopShell.h"
#include "FileSystemFaults.h"
#include "uninstall/FormUninstall.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "setup/SetupWidgets.h"
#include "TestSupport.h"
#include "WidgetTestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

using testsupport::WaitFor;

// Variable name handed to every SaveShotIfAsked call in this file, so one switch decides whether
// any of the window's screenshots are saved.
constexpr const char* kShots = "KESTRO_INSTALLER_SHOTS";

class UninstallWindow : public ::testing::Test
{
protected:
    // Every test starts from a fresh installation. Setup lays it out in the private install folder
    // and must exit with 0, with its output shown otherwise. The Kestro it starts must be up
    // before the test body runs, because the tests below expect it running or end it themselves.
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
    // The language is written to the configuration before each form is built, so each pass sees a
    // window made for that language alone.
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
        // The animation stays hidden until the uninstall begins.
        EXPECT_FALSE(form.Animation()->isVisible());
        EXPECT_EQ(form.PictureLabel()->size(), QSize(64, 64));
        SaveShotIfAsked(kShots, &form, "uninstall-" + c.Language.toLower());
    }
}

TEST_F(UninstallWindow, TheButtonRemovesTheInstallationAndTheWindowCloses)
{
    TFormUninstall form(Dir());
    form.show();
    // The Kestro that Setup started runs: closing it is asked first.
    TModalScript script;
    // The one scripted answer agrees to close the running Kestro; exactly one question is expected
    // further down.
    script.AnswerMessage(idYes);
    form.StartButton()->click();
    // These checks run as soon as the click returns, so the click only starts the removal and the
    // window shows its busy state while the removal runs.
    EXPECT_FALSE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.Animation()->IsRunning());
    EXPECT_EQ(form.PromptLabel()->text(), "正在卸载，请勿关闭！");
    SaveShotIfAsked(kShots, &form, "uninstall-cn-removing");

    // Allows up to 300000 ms, five minutes, for the removal to finish and the window to hide
    // itself.
    ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }, 300000));
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_TRUE(script.Requests()[0].Text.contains("关闭它并继续卸载")) << script.Requests()[0].Text.toStdString();
    // On failure the outcome is printed as text in the installation's language, which the bare
    // exit code would not explain.
    EXPECT_EQ(form.ExitCode(), 0) << OutcomeText(form.Outcome(), TSrsLanguage(Dir())).toStdString();
    // Nothing is left: the folder, the process started from it, the launcher files and the
    // uninstall records.
    EXPECT_FALSE(QFileInfo::exists(Dir()));
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(Dir()).isEmpty());
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
}

TEST_F(UninstallWindow, AFolderThatDoesNotQualifyIsExplainedAndLeftAsItIs)
{
    // The stored uninstall record is rewritten to claim the home folder as the installation, which
    // the uninstall must refuse to remove.
    platform::TUninstallRecord record = *TInstallerTestEnv::RecordOf(Dir());
    record.InstallLocation = m_Env.Home();
    record.UninstallString = m_Env.Home() + "UnInstall";
    ASSERT_TRUE(platform::WriteUninstallRecord(record));

    TFormUninstall form(Dir());
    form.show();
    TModalScript script;
    // The only message is the refusal notice, dismissed with OK.
    script.AnswerMessage(idOk);
    form.StartButton()->click();
    ASSERT_TRUE(WaitFor([&] { return script.Requests().size() == 1; }));
    // After the notice the button is enabled again, so the operator can retry.
    ASSERT_TRUE(WaitFor([&] { return form.StartButton()->isEnabled(); }));
    const QString notice = script.Requests()[0].Text;
    EXPECT_TRUE(notice.contains(m_Env.Home())) << notice.toStdString();
    EXPECT_TRUE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.isVisible());
    // A refused uninstall reports exit code 2 rather than the 0 of a completed one.
    EXPECT_EQ(form.ExitCode(), 2);
    // The real installation, its running Kestro and its launchers are all left untouched.
    EXPECT_TRUE(QFileInfo(Dir() + "Kestro").isFile());
    EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(Dir()).isEmpty());
    EXPECT_FALSE(m_Env.LauncherFiles("Velmora").isEmpty());
}

TEST_F(UninstallWindow, ARunningKestroIsClosedOnlyWhenTheOperatorAgreesAndWhatStaysIsNamed)
{
    m_Env.EndOwnKestros();
    const QString mark = m_Env.Root() + "mark";
    ASSERT_NE(TInstallerTestEnv::StartStandIn(Dir(), mark, 2, 4000), 0);
    ASSERT_TRUE(testsupport::WriteAll(Dir() + "notes.txt", "mine"));

    TFormUninstall form(Dir());
    form.show();
    TModalScript script;
    script.AnswerMessage(idNo);
    form.StartButton()->click();
    ASSERT_TRUE(WaitFor([&] { return script.Requests().size() == 1; }));
    const QString question = script.Requests()[0].Text;
    EXPECT_TRUE(question.contains("2 个批量步骤") && question.contains(Dir())) << question.toStdString();
    // The exact flags the question must be shown with.
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    ASSERT_TRUE(WaitFor([&] { return form.StartButton()->isEnabled(); }));
    EXPECT_EQ(testsupport::ReadAll(mark), "started\n");
    EXPECT_TRUE(QFileInfo(Dir() + "UnInstall").isFile());

    // On the second attempt the operator says yes to closing, then OK to the notice that follows.
    script.AnswerMessage(idYes).AnswerMessage(idOk);
    form.StartButton()->click();
    EXPECT_TRUE(WaitFor([&] { return form.PromptLabel()->text() == "正在等待 Velmora 关闭..."; }))
        << form.PromptLabel()->text().toStdString();
    SaveShotIfAsked(kShots, &form, "uninstall-cn-waiting");
    ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }, 300000));
    EXPECT_EQ(form.ExitCode(), 0);
    EXPECT_EQ(testsupport::ReadAll(mark), "started\nasked\nclosed\n");
    // Before it closed, the window named the operator's file it left.
    ASSERT_EQ(script.Requests().size(), 3);
    const QString notice = script.Requests()[2].Text;
    EXPECT_TRUE(notice.contains("1 个") && notice.contains("notes.txt")) << notice.toStdString();
    // The operator's file is the only entry left in the installation folder.
    EXPECT_EQ(QDir(Dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
}

}  // namespace
