// The installer's window in this process (offscreen), reading the payload of the
// packaged dist/Setup and installing into a private home.
#include "InstallerTestEnv.h"

#include "foundation/Config.h"
#include "platform/DesktopShell.h"
#include "FileSystemFaults.h"
#include "setup/FormInstall.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "setup/SetupWidgets.h"
#include "TestSupport.h"
#include "WidgetTestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

namespace {

using testsupport::ReadAll;
using testsupport::WaitFor;

constexpr const char* kShots = "KESTRO_INSTALLER_SHOTS";

// Receives what the window asks the desktop to open.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    // Qt finds this slot by the name "Open" given to QDesktopServices::setUrlHandler, so it must
    // stay a public slot taking a QUrl; otherwise file links reach no handler and Urls stays
    // empty.
    void Open(const QUrl& url) { Urls.append(url); }
};

// Each test gets its own TInstallerTestEnv, built with the fixture, and opens its windows through
// OpenForm.
class InstallWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A broken environment ends the test here, before any window is made.
        ASSERT_TRUE(m_Env.Ok());
        EnsureAppStyle();
    }

    // Sets only InstallDir in the options and takes the payload from the packaged setup program.
    // An empty dir leaves the folder for the window to choose. The window is shown so that
    // visibility checks work, and the caller's unique_ptr owns it.
    std::unique_ptr<TFormInstall> OpenForm(const QString& dir)
    {
        TSetupOptions options;
        options.InstallDir = dir;
        auto form = std::make_unique<TFormInstall>(options, TInstallerTestEnv::SetupProgram());
        form->show();
        return form;
    }
    static bool WaitReady(TFormInstall& form)
    {
        // Ready is reached only after the payload is unpacked, which can be slow, so this allows
        // 120000 ms. It returns false on timeout, and callers ASSERT on that.
        return WaitFor([&] { return form.State() == TFormInstall::TState::Ready; }, 120000);
    }
    static bool WaitFinished(TFormInstall& form)
    {
        // The window hides itself when the installation ends, so invisibility marks the end; this
        // allows up to 300000 ms.
        return WaitFor([&] { return !form.isVisible(); }, 300000);
    }
    static void ChooseLanguage(TFormInstall& form, const QString& entry)
    {
        // Triggers every action whose text equals entry exactly; if none match, the language is
        // unchanged. The drain that follows lets the relabelled widgets settle before they are
        // read.
        for (QAction* action : form.LanguageMenu()->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        testsupport::DrainEvents();
    }

    TInstallerTestEnv m_Env;
};

TEST_F(InstallWindow, SwitchedToEnglishBeforeInstallingItNamesEverythingInEnglishAndKestroStartsInEnglish)
{
    const QString dir = m_Env.InstallDir();
    auto form = OpenForm(dir);
    // Collapsed size; the path-row test shows the expanded height as 426.
    EXPECT_EQ(form->size(), QSize(695, 384));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    // Until the payload is unpacked the install label waits.
    EXPECT_EQ(form->State(), TFormInstall::TState::Waiting);
    EXPECT_EQ(form->InstallLabel()->text(), "请稍候...");
    EXPECT_FALSE(form->InstallLabel()->isEnabled());

    // Draining after Ready lets queued label updates land before the texts are compared.
    ASSERT_TRUE(WaitReady(*form));
    testsupport::DrainEvents();
    EXPECT_EQ(form->TitleLabel()->text(), "Velmora安装程序");
    EXPECT_EQ(form->InstallLabel()->text(), "立即安装");
    EXPECT_TRUE(form->InstallLabel()->isEnabled());
    SaveShotIfAsked(kShots, form.get(), "setup-cn-ready");

    ChooseLanguage(*form, "English");
    EXPECT_EQ(form->TitleLabel()->text(), "Velmora Install");
    EXPECT_EQ(form->InstallLabel()->text(), "Install Now");
    EXPECT_EQ(form->VersionLabel()->text(), "Version V2.0");
    EXPECT_EQ(form->CopyrightLabel()->text(), "Copyright (C) Corvane. All rights reserved.");
    EXPECT_EQ(form->ExpandLabel()->text(), "Custom Install");
    EXPECT_EQ(form->LicenseLink()->text(), "license agreement");
    // A second language object over the same temp folder, switched to EN, so the tooltip is
    // checked against the string table rather than a literal.
    TSrsLanguage english(form->Session().TempDir());
    english.SetLanguage("EN");
    EXPECT_EQ(form->LanguageButton()->toolTip(), english.MainHintSelectLanguage());
    // Exactly one entry, English, is checked.
    for (QAction* action : form->LanguageMenu()->actions())
        EXPECT_EQ(action->isChecked(), action->text() == "English");
    SaveShotIfAsked(kShots, form.get(), "setup-en-ready");

    QSignalSpy finished(form.get(), &TFormInstall::SetupFinished);
    form->InstallClick();
    // The click switches state at once: Installing is visible right after InstallClick returns.
    EXPECT_EQ(form->State(), TFormInstall::TState::Installing);
    EXPECT_FALSE(form->InstallLabel()->isEnabled());
    EXPECT_EQ(form->InstallLabel()->text(), "Installing...");
    EXPECT_TRUE(form->PromptLabel()->isVisible());
    EXPECT_EQ(form->PromptLabel()->text(), "Velmora: installing, please do not close this window.");
    EXPECT_TRUE(form->Animation()->IsRunning());
    SaveShotIfAsked(kShots, form.get(), "setup-en-installing");
    const QString temp = form->Session().TempDir();

    ASSERT_TRUE(WaitFinished(*form));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(form->ExitCode(), 0) << form->Session().OutcomeText(form->Outcome()).toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp));

    // The language picked in the window is stored in the installed config.
    EXPECT_EQ(TConfig(dir).Language(), "EN");
    EXPECT_TRUE(QFileInfo::exists(m_Env.DesktopDir() + "Velmora.desktop"));
    // The program's menu entry carries suffix -1 and the uninstall entry -2.
    EXPECT_TRUE(ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-1.desktop").contains("Name=Velmora\n"));
    const QString uninstallEntry = m_Env.DataHome() + "applications/kestro-Velmora-2.desktop";
    EXPECT_TRUE(ReadAll(uninstallEntry).contains("Name=Uninstall Velmora\n")) << ReadAll(uninstallEntry).toStdString();
    // ASSERTed first so that dereferencing the optional on the next line is valid.
    ASSERT_TRUE(TInstallerTestEnv::RecordOf(dir).has_value());
    EXPECT_EQ(TInstallerTestEnv::RecordOf(dir)->InstallLocation, dir);
    EXPECT_TRUE(m_Env.WaitKestroStarted(dir));
}

TEST_F(InstallWindow, ThePathRowInstallsIntoTheProductsFolderInsideTheChosenOneUnlessItIsThatAlready)
{
    const QString first = m_Env.InstallDir();
    auto form = OpenForm(first);
    ASSERT_TRUE(WaitReady(*form));
    testsupport::DrainEvents();

    // ExpandClick toggles. The first click opens the path row (height 426), the second closes it
    // (384), and the third reopens it for the picks below.
    form->ExpandClick();
    EXPECT_EQ(form->height(), 426);
    EXPECT_TRUE(form->PathEdit()->isVisible());
    // Read-only: the path changes only through PickFolderClick.
    EXPECT_TRUE(form->PathEdit()->isReadOnly());
    EXPECT_EQ(form->PathEdit()->text(), first);
    EXPECT_EQ(form->ExpandLabel()->text(), "收起");
    EXPECT_EQ(form->InstallToLabel()->text(), "安装到：");
    SaveShotIfAsked(kShots, form.get(), "setup-cn-expanded");
    form->ExpandClick();
    EXPECT_EQ(form->height(), 384);
    EXPECT_EQ(form->ExpandLabel()->text(), "自定义安装");
    form->ExpandClick();

    // A folder that holds the operator's things, one named after the product and empty,
    // and an earlier installation.
    const QString documents = m_Env.Home() + "Documents/";
    ASSERT_TRUE(testsupport::WriteAll(documents + "letter.odt", "mine"));
    const QString named = m_Env.Root() + "tools/Kestro/";
    QDir().mkpath(named);
    QDir().mkpath(m_Env.Root() + "chosen place");
    // Installed through the environment, not this window, so it has an uninstall record that the
    // window recognises.
    const QString earlier = m_Env.InstallDir("earlier");
    ASSERT_EQ(m_Env.Install(earlier).ExitCode, 0);
    struct TCase
    {
        QString Chosen;
        QString Folder;
    };
    // Worked cases: "chosen place/" gains "Kestro/". Documents also gains "Kestro/" despite
    // holding a letter. A folder already ending in "Kestro/" and an earlier installation are both
    // kept as chosen.
    const TCase cases[] = {
        {m_Env.Root() + "chosen place/", m_Env.Root() + "chosen place/Kestro/"},
        {documents, documents + "Kestro/"},
        {named, named},
        {earlier, earlier},
    };
    for (const TCase& c : cases) {
        // A fresh script each round answers only the folder dialog, so exactly one request is
        // expected.
        TModalScript script;
        script.AnswerFolder(c.Chosen);
        form->PickFolderClick();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, "请选择目录...");
        EXPECT_EQ(form->PathEdit()->text(), c.Folder) << c.Chosen.toStdString();
    }

    // Installed beside the operator's letter, in a folder of its own; the second copy
    // beside the earlier installation is asked about first.
    TModalScript script;
    // Two requests follow: the folder dialog, then the second-copy question, because an earlier
    // installation exists.
    script.AnswerFolder(documents).AnswerMessage(idYes);
    form->PickFolderClick();
    form->InstallClick();
    ASSERT_TRUE(WaitFinished(*form));
    ASSERT_EQ(script.Requests().size(), 2);
    EXPECT_TRUE(script.Requests()[1].Text.contains(earlier)) << script.Requests()[1].Text.toStdString();
    EXPECT_EQ(form->ExitCode(), 0) << form->Session().OutcomeText(form->Outcome()).toStdString();
    EXPECT_TRUE(QFileInfo(documents + "Kestro/Kestro").isExecutable());
    // Hidden entries are listed too, so anything other than the new folder and the letter,
    // including hidden files, fails.
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Kestro", "letter.odt"}));
    // The first folder is never created, because the path changed before installing.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(m_Env.WaitKestroStarted(documents + "Kestro/"));
}

TEST_F(InstallWindow, AnEarlierInstallationIsOfferedAndASecondCopyIsInstalledOnlyWhenTheOperatorSaysSo)
{
    const QString earlier = m_Env.InstallDir("earlier");
    ASSERT_EQ(m_Env.Install(earlier).ExitCode, 0);
    // Without a folder on the command line the window offers the earlier installation.
    {
        // With an empty dir, the block's end destroys this window before the second one opens.
        auto form = OpenForm(QString());
        ASSERT_TRUE(WaitReady(*form));
        EXPECT_EQ(form->PathEdit()->text(), earlier);
        form->close();
    }
    const QString second = m_Env.InstallDir("second");
    auto form = OpenForm(second);
    ASSERT_TRUE(WaitReady(*form));
    TModalScript script;
    // Answering No to the second-copy question must return the form to Ready without installing.
    script.AnswerMessage(idNo);
    form->InstallClick();
    ASSERT_TRUE(WaitFor([&] { return form->State() == TFormInstall::TState::Ready; }));
    ASSERT_EQ(script.Requests().size(), 1);
    const QString question = script.Requests()[0].Text;
    EXPECT_TRUE(question.contains(earlier) && question.contains(second)) << question.toStdString();
    // Compares only the low four bits of the flags with mbYesNo.
    EXPECT_EQ(script.Requests()[0].Flags & 0xf, int(mbYesNo));
    EXPECT_FALSE(QFileInfo::exists(second));
    // Still only the earlier installation's record.
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 1);

    script.AnswerMessage(idYes);
    form->InstallClick();
    ASSERT_TRUE(WaitFinished(*form));
    EXPECT_EQ(form->ExitCode(), 0) << form->Session().OutcomeText(form->Outcome()).toStdString();
    EXPECT_TRUE(TInstallerTestEnv::RecordOf(second).has_value());
    EXPECT_TRUE(TInstallerTestEnv::RecordOf(earlier).has_value());
}

TEST_F(InstallWindow, WhatDidNotWorkIsShownBeforeTheWindowClosesAndWithoutItsRecordNothingIsInstalled)
{
    struct TCase
    {
        const char* Name;
        QString Unwritable;  // a folder below the private home
        int ExitCode;
        QString Says;
        bool Installed;
    };
    // Worked cases: unwritable menu or desktop folders still give exit 0 and an installation. An
    // unwritable uninstall record gives exit 5 and leaves neither record nor folder.
    const TCase cases[] = {
        {"menu entries", m_Env.DataHome() + "applications", 0, "applications", true},
        {"desktop launcher", m_Env.DesktopDir().chopped(1), 0, m_Env.DesktopDir(), true},
        {"uninstall record", m_Env.DataHome() + "Kestro/Uninstall", 5, "uninstall record", false},
    };
    // Rounds number the folders inst-1, inst-2, inst-3, so every case installs afresh. From round
    // 2 on, an earlier round's installation exists.
    int round = 0;
    for (const TCase& c : cases) {
        const QString dir = m_Env.InstallDir(QString("inst-%1").arg(++round));
        // The folder is made first so the lock has something to make read-only; the lock lives
        // only for this round.
        QDir().mkpath(c.Unwritable);
        testsupport::TReadOnlyPath lock(c.Unwritable);
        ASSERT_TRUE(lock.Ok()) << lock.Why().toStdString();
        auto form = OpenForm(dir);
        ASSERT_TRUE(WaitReady(*form));
        TModalScript script;
        // A second copy beside an earlier round's installation: yes.
        script.AnswerMessage(idYes).AnswerMessage(idOk);
        form->InstallClick();
        ASSERT_TRUE(WaitFinished(*form)) << c.Name;
        EXPECT_EQ(form->ExitCode(), c.ExitCode) << c.Name;
        ASSERT_FALSE(script.Requests().isEmpty()) << c.Name;
        // The last request is the notice, since any second-copy question comes before it.
        const QString notice = script.Requests().last().Text;
        EXPECT_TRUE(notice.contains(c.Says)) << c.Name << ": " << notice.toStdString();
        EXPECT_EQ(TInstallerTestEnv::RecordOf(dir).has_value(), c.Installed) << c.Name;
        EXPECT_EQ(QFileInfo::exists(dir), c.Installed) << c.Name;
        SaveShotIfAsked(kShots, form.get(), QString("setup-cn-warning-%1").arg(round));
        m_Env.EndOwnKestros();
    }
}

TEST_F(InstallWindow, AKestroRunningFromTheFolderIsClosedOnlyWhenTheOperatorAgrees)
{
    const QString dir = m_Env.InstallDir();
    ASSERT_EQ(m_Env.Install(dir).ExitCode, 0);
    ASSERT_TRUE(m_Env.WaitKestroStarted(dir));
    m_Env.EndOwnKestros();
    const QString mark = m_Env.Root() + "mark";
    // It runs three batch steps, and its close takes a few seconds.
    ASSERT_NE(TInstallerTestEnv::StartStandIn(dir, mark, 3, 4000), 0);

    auto form = OpenForm(dir);
    ASSERT_TRUE(WaitReady(*form));
    TModalScript script;
    script.AnswerMessage(idNo);
    form->InstallClick();
    // The question comes only after the running instance is found, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !script.Requests().isEmpty(); }));
    const QString question = script.Requests()[0].Text;
    // The 3 comes from the step count passed to StartStandIn.
    EXPECT_TRUE(question.contains("3 个批量步骤") && question.contains(dir)) << question.toStdString();
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    ASSERT_TRUE(WaitFor([&] { return form->State() == TFormInstall::TState::Ready; }));
    EXPECT_EQ(ReadAll(mark), "started\n");
    EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());

    script.AnswerMessage(idYes);
    form->InstallClick();
    EXPECT_TRUE(WaitFor([&] { return form->PromptLabel()->text() == "正在等待 Velmora 关闭..."; }))
        << form->PromptLabel()->text().toStdString();
    SaveShotIfAsked(kShots, form.get(), "setup-cn-waiting");
    ASSERT_TRUE(WaitFinished(*form));
    EXPECT_EQ(form->ExitCode(), 0) << form->Session().OutcomeText(form->Outcome()).toStdString();
    EXPECT_EQ(ReadAll(mark), "started\nasked\nclosed\n");
}

TEST_F(InstallWindow, TheLicenceMustBeAcceptedAndItsAgreementOpensInTheDesktopsViewer)
{
    const QString dir = m_Env.InstallDir();
    auto form = OpenForm(dir);
    ASSERT_TRUE(WaitReady(*form));

    TUrlCatcher catcher;
    // File URLs go to the catcher. The handler is removed right after the click so nothing later
    // in this test reaches the catcher.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    form->LicenseLink()->Click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.Urls.size(), 1);
    EXPECT_EQ(catcher.Urls[0].toLocalFile(), form->Session().TempDir() + "License.html");
    EXPECT_TRUE(ReadAll(catcher.Urls[0].toLocalFile()).contains("Kestro"));

    // Accepted by default; each LicenseBox click toggles it.
    EXPECT_TRUE(form->IsLicenseAccepted());
    form->LicenseBox()->Click();
    EXPECT_FALSE(form->IsLicenseAccepted());
    TModalScript script;
    script.AnswerMessage(idOk);
    form->InstallClick();
    // The refused click yields one notice, leaves the state at Ready and creates no folder.
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, "请先阅读并接受使用许可协议！");
    EXPECT_EQ(form->State(), TFormInstall::TState::Ready);
    EXPECT_FALSE(QFileInfo::exists(dir));

    // Ticked again, the same click installs.
    form->LicenseBox()->Click();
    form->InstallClick();
    EXPECT_EQ(form->State(), TFormInstall::TState::Installing);
    ASSERT_TRUE(WaitFinished(*form));
    EXPECT_EQ(form->ExitCode(), 0);
}

TEST_F(InstallWindow, MissingPackagesAreNamedAndTheWindowStaysReadyWithNothingInstalled)
{
    const QByteArray savedPath = qgetenv("PATH");
    // PathWith builds the PATH named "bin-without-tools", offering tar; the checks below expect
    // the notice to name adb, aapt and p7zip-full as missing.
    qputenv("PATH", QFile::encodeName(m_Env.PathWith({"tar"}, "bin-without-tools")));
    const QString dir = m_Env.InstallDir();
    auto form = OpenForm(dir);
    ASSERT_TRUE(WaitReady(*form));
    TModalScript script;
    script.AnswerMessage(idOk);
    form->InstallClick();
    const bool asked = WaitFor([&] { return !script.Requests().isEmpty(); }, 120000);
    // PATH is restored before any ASSERT, so a failure does not leave it changed for later tests.
    qputenv("PATH", savedPath);
    ASSERT_TRUE(asked);
    const QString notice = script.Requests()[0].Text;
    for (const QString package : {"adb", "aapt", "p7zip-full"})
        EXPECT_TRUE(notice.contains(package)) << notice.toStdString();
    // After the notice the window is fully back at Ready: enabled label, stopped animation, still
    // shown.
    EXPECT_EQ(form->State(), TFormInstall::TState::Ready);
    EXPECT_TRUE(form->InstallLabel()->isEnabled());
    EXPECT_FALSE(form->Animation()->IsRunning());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(InstallWindow, ClosingDuringTheInstallationStopsItAndRemovesTheTemporaryFolder)
{
    // A tar that says it has started and then hangs.
    const QString bin = m_Env.Root() + "slow-bin/";
    const QString mark = m_Env.Root() + "tar-started";
    // Creates the file named by KESTRO_TEST_TAR_MARK, then exec replaces the shell with a 300 s
    // sleep, so the installer hangs inside tar.
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "tar", "touch \"$KESTRO_TEST_TAR_MARK\"\nexec sleep 300\n"));
    const QByteArray savedPath = qgetenv("PATH");
    // Prepended so this tar is found before any other.
    qputenv("PATH", QFile::encodeName(bin) + ":" + savedPath);
    qputenv("KESTRO_TEST_TAR_MARK", QFile::encodeName(mark));

    const QString dir = m_Env.InstallDir();
    auto form = OpenForm(dir);
    const bool ready = WaitReady(*form);
    if (ready)
        form->InstallClick();
    const bool inTar = ready && WaitFor([&] { return QFileInfo::exists(mark); }, 120000);
    qputenv("PATH", savedPath);
    qunsetenv("KESTRO_TEST_TAR_MARK");
    ASSERT_TRUE(inTar);
    const QString temp = form->Session().TempDir();
    // Confirms the installation was really under way, with its archive in the temp folder, when
    // the window is closed.
    ASSERT_TRUE(QFileInfo(temp + "KestroTools.tar.gz").isFile());

    form->close();
    // Checked right after close returns: the temp folder is removed during the close itself.
    EXPECT_FALSE(QFileInfo::exists(temp));
    testsupport::DrainEvents();
    // After draining, the outcome reads Stopped. No instance, uninstall record or kestro-setup-
    // temp entry is left.
    EXPECT_EQ(int(form->Outcome().Status), int(TInstallStatus::Stopped));
    EXPECT_NE(form->ExitCode(), 0);
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    EXPECT_TRUE(m_Env.TempEntries().filter("kestro-setup-").isEmpty());
    // What it had written was taken back, with the folder it made.
    EXPECT_FALSE(QFileInfo::exists(dir));
}

}  // namespace

#include "InstallWindowTest.moc"
