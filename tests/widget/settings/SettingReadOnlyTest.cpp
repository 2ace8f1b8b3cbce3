// A database that can only be read: the operator is told at start-up, and the
// settings dialog offers no change it could not store.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "data/DbMain.h"
#include "FileSystemFaults.h"
#include "ui/FormLogin.h"
#include "ui/FormMain.h"
#include "ui/FormSetting.h"
#include "foundation/widgets/MessageBox.h"
#include "ModalAnswer.h"
#include "foundation/widgets/ModalScript.h"
#include "app/ProgramContext.h"
#include "ProgramDirFixture.h"
#include "ui/SettingPageApp.h"
#include "ui/SettingPageDeviceNo.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingPageGroup.h"
#include "ui/SettingPageOptions.h"
#include "ui/SettingPagePassword.h"
#include "SettingTestEnv.h"
#include "TestSupport.h"

using testsupport::TScopedEnv;

namespace {

// The buttons that would change the database or the library. The second test expects each of them
// enabled on a writable database and each disabled once the file can only be read.
QList<QPushButton*> ChangeButtons(TFormSetting& form)
{
    return {form.PageApp()->ImportButton(),        form.PageApp()->DeleteButton(),
            form.PageGroup()->CreateGroupButton(), form.PageGroup()->UpdateGroupButton(),
            form.PageGroup()->DeleteGroupButton(), form.PageGroup()->AddToGroupButton(),
            form.PageGroup()->DeleteAppButton(),   form.PageFile()->ImportFileButton(),
            form.PageFile()->ImportPathButton(),   form.PageFile()->DeleteButton(),
            form.PageDeviceNo()->ClearAllButton()};
}

}  // namespace

TEST(SettingReadOnly, TheOperatorIsToldAtStartUpBeforeTheLogin)
{
    // The started program writes temporary and data files. TMPDIR and XDG_DATA_HOME are pointed
    // into this private folder through TScopedEnv so that these files stay out of the user's own
    // folders.
    QTemporaryDir privateDir;
    ASSERT_TRUE(privateDir.isValid());
    QDir().mkpath(privateDir.path() + "/tmp");
    QDir().mkpath(privateDir.path() + "/data");
    TScopedEnv tmp("TMPDIR", privateDir.path().toUtf8() + "/tmp");
    TScopedEnv data("XDG_DATA_HOME", privateDir.path().toUtf8() + "/data");
    TProgramDirFixture dir(QStringLiteral("EN"));
    ASSERT_TRUE(dir.Ok()) << dir.Error().toStdString();
    // The database file is made read-only before the program starts. Where that cannot be done
    // here, lock.Ok() is false and the test is skipped with the reason instead of failing.
    testsupport::TReadOnlyPath lock(dir.DbFile());
    if (!lock.Ok())
        GTEST_SKIP() << lock.Why().toStdString();

    // The script answers the expected message box with OK. The login dialog is rejected once it is
    // the active modal window, so start-up runs through without anyone at the keyboard.
    TModalScript script;
    script.AnswerMessage(idOk);
    TModalAnswer<TFormLogin> login([](TFormLogin* dialog) { dialog->reject(); });
    TProgramContext program(dir.Dir());
    program.Start();
    auto form = std::make_unique<TFormMain>(program);
    // Start() has already opened the locked file, so g_Db reports read-only before the main window
    // is shown.
    EXPECT_TRUE(g_Db.IsReadOnly());
    form->show();
    // Showing the main window runs start-up up to the login. Once the login has been met, exactly
    // one request must have gone through the script, which proves the notice came first.
    ASSERT_TRUE(testsupport::WaitFor([&] { return login.Handled(); }));
    ASSERT_EQ(script.Requests().size(), 1) << "told before the login opened";
    const TModalRequest notice = script.Requests()[0];
    EXPECT_EQ(notice.Kind, TModalKind::MessageBox);
    // The notice names the database file in the platform's separator form, so the expected path is
    // converted the same way.
    EXPECT_TRUE(notice.Text.contains(QDir::toNativeSeparators(dir.DbFile()))) << notice.Text.toStdString();
    EXPECT_TRUE(notice.Text.contains("can only be read")) << notice.Text.toStdString();
    EXPECT_EQ(notice.Flags, mbOk | mbIconWarning);
    // The main window goes first, and the program's workers are waited for, before the fixtures
    // and the private folder are destroyed.
    form.reset();
    testsupport::WaitWorkersEnded();
}

TEST(SettingReadOnly, TheDialogSaysSoAndOffersNoChange)
{
    TSettingTestEnv env(QStringLiteral("EN"));
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    {
        // This is the baseline on the writable database: the notice is hidden and every change is
        // offered. The inner scope destroys this form before the database is disconnected.
        const std::unique_ptr<TFormSetting> form = env.OpenForm();
        EXPECT_FALSE(form->ReadOnlyNotice()->isVisible());
        for (QPushButton* button : ChangeButtons(*form))
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        EXPECT_NE(form->PageDeviceNo()->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    const QString dbFile = env.ProgramDir().DbFile();
    // The connection is closed before the file is locked, and then reopened, so that the new
    // connection finds the file read-only.
    g_Db.DisconnectDb();
    testsupport::TReadOnlyPath lock(dbFile);
    if (!lock.Ok())
        GTEST_SKIP() << lock.Why().toStdString();
    ASSERT_TRUE(g_Db.ConnectDb(dbFile));
    ASSERT_TRUE(g_Db.IsReadOnly());
    const std::unique_ptr<TFormSetting> form = env.OpenForm();
    EXPECT_TRUE(form->ReadOnlyNotice()->isVisible());
    EXPECT_TRUE(form->ReadOnlyNotice()->text().contains("can only be read"));
    for (QPushButton* button : ChangeButtons(*form))
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(form->PageDeviceNo()->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The whole password page is disabled, and so is the thread-count box, because both would need
    // a database write.
    EXPECT_FALSE(form->PagePassword()->isEnabled());
    EXPECT_FALSE(form->PageOptions()->ThreadCountBox()->isEnabled());
    // The folder name lives in Config.ini, not in the database: it can still change.
    EXPECT_TRUE(form->PageOptions()->ResPathNameBox()->isEnabled());
    // The picture is only written when KESTRO_SETTING_SHOTS names a folder.
    MaybeSaveShot(form.get(), "read-only-en");
}
