// Start-up, login, layout, language switch and closing of the main window.
#include "MainWindowTestUtil.h"

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "device/DeviceImage.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>

using namespace mainwindowtest;

namespace {

// Writes database setting 2 (thread count) of a program folder before the window opens.
bool StoreThreadSetting(const QString& dbFile, const QString& value)
{
    // The global g_Db connection is opened just long enough to write the setting; if the file
    // cannot be opened, nothing is written and the caller's ASSERT stops that case.
    if (!g_Db.ConnectDb(dbFile))
        return false;
    // The result is held back so that DisconnectDb still runs when Set fails. This leaves g_Db
    // closed before the window is created and connects on its own.
    const bool ok = Settings().Set(TSettingKey::ThreadCount, value);
    g_Db.DisconnectDb();
    return ok;
}

QString CatalogueLanguage()
{
    // g_SrsLanguage is null before the window exists and again after DestroyForm, so the result is
    // an empty string then instead of a crash.
    return g_SrsLanguage ? g_SrsLanguage->Language() : QString();
}

}  // namespace

// ---- Start-up ------------------------------------------------------------------------

TEST(MainWindowStartup, FoldersDatabaseAndRegistryAreReadyBeforeLogin)
{
    TMainWindowEnv env(QStringLiteral("EN"), -1);
    ASSERT_TRUE(env.Ok()) << env.Error();
    // The screenshot folder is the user's own, in the session's runtime folder; a
    // screenshot an earlier run left there is cleared away at start.
    const QString thumbs = env.PrivateDir() + QStringLiteral("/run/Kestro/device_thumb/");
    // A first start and close lays out the runtime folders. A stale screenshot is then planted in
    // the screenshot folder for the second start to clear.
    env.Create();
    env.DestroyForm();
    ASSERT_TRUE(testsupport::WriteAll(thumbs + QStringLiteral("old.png"), "x"));

    // This second start is the one under test: it must reuse the existing folder and remove
    // old.png from it.
    TFormMain& form = env.Create();
    const QString dir = env.Dir().Dir();
    EXPECT_EQ(g_AppPaths.ProgramDir, dir);
    EXPECT_EQ(g_AppPaths.DeviceImagePath, thumbs);
    EXPECT_EQ(g_AppPaths.AppIconPath, env.PrivateDir() + QStringLiteral("/data/Kestro/app_icon/"));
    EXPECT_EQ(g_AppPaths.AppLibraryDir, env.Dir().AppLibraryDir());
    EXPECT_EQ(g_AppPaths.FileLibraryDir, env.Dir().FileLibraryDir());
    // Each of the four folders the paths name must exist on disk after start-up, not merely be set
    // in g_AppPaths.
    for (const QString& folder :
         {g_AppPaths.DeviceImagePath, g_AppPaths.AppIconPath, g_AppPaths.AppLibraryDir, g_AppPaths.FileLibraryDir})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    // The stale screenshot planted after the first start is gone, so start-up empties the folder
    // rather than just creating it.
    EXPECT_FALSE(QFile::exists(thumbs + QStringLiteral("old.png")));
    EXPECT_EQ(GetAppLibraryDir(), g_AppPaths.AppLibraryDir);
    EXPECT_EQ(GetToolsDir(), dir + QStringLiteral("tools/"));
    EXPECT_TRUE(g_Db.IsConnected());
    ASSERT_NE(g_Device, nullptr);
    // The adb wrapper is handed the same resource path that start-up stored in g_AppPaths.
    EXPECT_EQ(g_Device->Adb().ResPathName(), g_AppPaths.PathName);
    EXPECT_EQ(CatalogueLanguage(), QStringLiteral("EN"));
    // Until the login, the monitor is off: the prompt shows and the toolbar does not.
    EXPECT_FALSE(g_Device->IsRefreshTimerActive());
    EXPECT_FALSE(form.IsLoggedIn());
    EXPECT_FALSE(Part<QWidget>(form, "noDevicePrompt")->isHidden());
    EXPECT_TRUE(Part<QWidget>(form, "selectionToolbar")->isHidden());

    // Destroying the form tears down every global start-up made: device monitor, config, language
    // catalogue and database connection. A later test in the same process therefore starts clean.
    env.DestroyForm();
    EXPECT_EQ(g_Device, nullptr);
    EXPECT_EQ(g_Config, nullptr);
    EXPECT_EQ(g_SrsLanguage, nullptr);
    EXPECT_FALSE(g_Db.IsConnected());
}

TEST(MainWindowStartup, LinksPlantedWhereScreenshotsGoLeaveTheirTargetsUntouched)
{
    // Another account's link in the shared temporary folder, and one in the place of
    // the program's own folder: start-up writes to and empties neither target.
    TMainWindowEnv env(QStringLiteral("EN"), -1);
    ASSERT_TRUE(env.Ok()) << env.Error();
    // This folder stands for data that start-up must not touch; report.png with content "keep"
    // lets both writes and deletions show.
    const QString target = env.PrivateDir() + QStringLiteral("/documents/");
    ASSERT_TRUE(testsupport::WriteAll(target + QStringLiteral("report.png"), "keep"));
    // The runtime folder is made first because QFile::link does not create missing parent folders.
    ASSERT_TRUE(QDir().mkpath(env.PrivateDir() + QStringLiteral("/run/Kestro")));
    // Both places where a screenshot folder could be taken from, the temporary folder and the
    // runtime folder, are replaced by links to the same target.
    for (const QString& link : {env.PrivateDir() + QStringLiteral("/tmp/device_thumb"),
                                env.PrivateDir() + QStringLiteral("/run/Kestro/device_thumb")})
        ASSERT_TRUE(QFile::link(target, link));

    env.Create();
    // Start-up still settles on the runtime folder. It must not follow the link there, so the path
    // ends up as a real directory.
    EXPECT_EQ(g_AppPaths.DeviceImagePath, env.PrivateDir() + QStringLiteral("/run/Kestro/device_thumb/"));
    EXPECT_FALSE(QFileInfo(g_AppPaths.DeviceImagePath).isSymLink());
    // QDir::Hidden is included so that a hidden file written into the target would also be caught;
    // only the planted file may remain.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"report.png"});
    EXPECT_EQ(testsupport::ReadAll(target + QStringLiteral("report.png")), "keep");
}

// Each case pairs the text stored in the database with the count start-up should use.
TEST(MainWindowStartup, ThreadCountComesFromTheDatabaseWithinItsBounds)
{
    struct TCase
    {
        const char* Stored;
        int Expected;
    } cases[] = {{"100", 100}, {"20", 20}, {"2", 3}, {"500", 100}, {"many", 10}, {"", 10}};
    for (const TCase& c : cases) {
        // Each case gets a fresh environment, so every start reads only the value stored for that
        // case.
        TMainWindowEnv env(QStringLiteral("EN"), -1);
        ASSERT_TRUE(env.Ok()) << env.Error();
        ASSERT_TRUE(StoreThreadSetting(env.Dir().DbFile(), QString::fromLatin1(c.Stored)));
        TFormMain& form = env.Create();
        EXPECT_EQ(form.ThreadCount(), c.Expected) << c.Stored;
        // The device monitor is handed the same bounded count as the form, not the raw stored
        // text.
        EXPECT_EQ(g_Device->ThreadCount(), c.Expected) << c.Stored;
    }
}

// ---- Login ----------------------------------------------------------------------------

TEST(MainWindowLogin, RightPasswordStartsTheMonitor)
{
    TMainWindowEnv env(QStringLiteral("EN"), 1);
    ASSERT_TRUE(env.Ok()) << env.Error();
    // The script records every message box shown while it lives. An empty request list proves the
    // login raised no message.
    TModalScript script;
    ASSERT_TRUE(env.ShowAndLogin(QStringLiteral("416203")));
    EXPECT_TRUE(script.Requests().isEmpty());
    EXPECT_TRUE(env.Form().isVisible());
    EXPECT_EQ(env.Form().windowTitle(), g_SrsLanguage->MainTitle());
    // The monitor finds the tablet.
    ASSERT_TRUE(WaitFor([&] { return env.Model()->rowCount() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return Part<QWidget>(env.Form(), "noDevicePrompt")->isHidden(); }));
    EXPECT_FALSE(Part<QWidget>(env.Form(), "selectionToolbar")->isHidden());
}

// Wrong and empty passwords are refused with a message and the dialog stays; the
// operator then cancels, which ends the program before any adb command ran.
TEST(MainWindowLogin, RefusedOrCancelledLoginClosesWithoutTouchingTablets)
{
    struct TCase
    {
        const char* Name;
        QString Password;  // tried before cancelling; null: cancel at once
        int Messages;
    } cases[] = {{"cancelled", QString(), 0}, {"wrong", QStringLiteral("123456"), 1}, {"empty", QStringLiteral(""), 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainWindowEnv env(QStringLiteral("EN"), 1);
        ASSERT_TRUE(env.Ok()) << env.Error();
        // The log is cleared so that only commands sent after this point count against the final
        // check.
        env.Adb().Tablet(0).ClearCommandLog();
        TModalScript script;
        bool stayedOpen = true;
        // The driver runs when the login dialog appears as a modal. It either cancels at once or
        // first submits the case's password.
        TModalAnswer<TFormLogin> driver([&](TFormLogin* login) {
            if (!c.Password.isNull()) {
                EnterPassword(login, c.Password);
                // After a refusal, the dialog must still be shown and the password field cleared
                // for the next try.
                stayedOpen = login->isVisible() && login->PasswordEdit()->text().isEmpty();
            }
            QTest::keyClick(login, Qt::Key_Escape);
        });
        TFormMain& form = env.Create();
        form.show();
        // The wait ends only once the driver has run and the main form has gone. Up to 30000 ms
        // are allowed because closing takes the whole program down.
        ASSERT_TRUE(WaitFor([&] { return driver.Handled() && !form.isVisible(); }, 30000));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(script.Requests().size(), c.Messages);
        EXPECT_FALSE(form.IsLoggedIn());
        // The close took the program down; the monitor never ran.
        EXPECT_EQ(g_Device, nullptr);
        EXPECT_FALSE(g_Db.IsConnected());
        // Queued events are run a few more times so that any late work that could still reach the
        // tablet gets its chance before the log is checked.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(env.Adb().Tablet(0).CommandLog().isEmpty())
            << env.Adb().Tablet(0).CommandLog().join(", ").toStdString();
    }
}

// Without a usable database no password can be right: before the login and at every
// attempt the operator is told which file is missing or unusable and what to do, never
// that the password is wrong. The delivered database put in its place lets the next
// attempt in, and what start-up reads from the database is read then.
TEST(MainWindowLogin, AMissingOrUnusableDatabaseIsNamedInsteadOfAWrongPassword)
{
    // Makes a database of the file (SQLite takes an empty file for one), runs sql in it.
    auto makeDatabase = [](const QString& file, const QString& sql) {
        // QFile::remove fails when the file does not exist, so this helper needs the delivered
        // database to be present. The empty file written next is what SQLite accepts as a new
        // database.
        if (!QFile::remove(file) || !testsupport::WriteAll(file, {}) || !g_Db.ConnectDb(file))
            return false;
        const bool ok = g_Db.ExecSQL(sql);
        g_Db.DisconnectDb();
        return ok;
    };
    struct TCase
    {
        const char* Name;
        // Spoil damages the database file in place and returns false if it could not. The ASSERT
        // then ends that case instead of testing an unspoiled file.
        std::function<bool(const QString&)> Spoil;
        const char* Words;
    } cases[] = {
        {"missing", [](const QString& file) { return QFile::remove(file); }, "is missing"},
        {"empty file", [](const QString& file) { return testsupport::WriteAll(file, {}); }, "is empty"},
        {"no database", [](const QString& file) { return testsupport::WriteAll(file, QByteArray(4096, 'x')); },
         "file is not a database"},
        {"a database without tables",
         [&](const QString& file) { return makeDatabase(file, QStringLiteral("PRAGMA user_version = 3")); },
         "is empty"},
        {"another program's database",
         [&](const QString& file) { return makeDatabase(file, QStringLiteral("CREATE TABLE notes (text TEXT)")); },
         "not the program's database"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainWindowEnv env(QStringLiteral("EN"), 0);
        ASSERT_TRUE(env.Ok()) << env.Error();
        const QString file = env.Dir().DbFile();
        // The delivered database, with a thread count that only it can give.
        ASSERT_TRUE(StoreThreadSetting(file, QStringLiteral("20")));
        const QString delivered = env.PrivateDir() + QStringLiteral("/delivered.db");
        // The good copy is taken before spoiling, to stand for the database delivered with the
        // program.
        ASSERT_TRUE(QFile::copy(file, delivered));
        ASSERT_TRUE(c.Spoil(file));

        TModalScript script;
        bool keptOpen = false;
        TModalAnswer<TFormLogin> driver([&](TFormLogin* login) {
            EnterPassword(login, QStringLiteral("416203"));
            // Unlike a wrong password, a database refusal keeps the typed password in the field,
            // so the operator can retry after fixing the file.
            keptOpen = login->isVisible() && login->PasswordEdit()->text() == QLatin1String("416203");
            // The operator does what the notice says, and tries again.
            QFile::remove(file);
            QFile::copy(delivered, file);
            EnterPassword(login, QStringLiteral("416203"));
            // If the second attempt is also refused, Escape closes the dialog so the wait below
            // ends instead of hanging.
            if (login->isVisible())
                QTest::keyClick(login, Qt::Key_Escape);  // still refused: the test has failed
        });
        TFormMain& form = env.Create();
        form.show();
        // Waiting for no active modal widget covers both the notices and the login dialog being
        // gone.
        ASSERT_TRUE(WaitFor([&] { return driver.Handled() && !QApplication::activeModalWidget(); }, 30000));
        EXPECT_TRUE(keptOpen);
        // One notice before the login, one at the attempt: the file and what to do.
        ASSERT_EQ(script.Requests().size(), 2);
        for (const TModalRequest& request : script.Requests()) {
            EXPECT_NE(request.Text, g_SrsLanguage->LoginPromptPasswordError());
            // The path is expected in native separators, so on Windows the backslash form must
            // appear in the text.
            EXPECT_TRUE(request.Text.contains(QDir::toNativeSeparators(file))) << request.Text;
            EXPECT_TRUE(request.Text.contains(QLatin1String(c.Words))) << request.Text;
            EXPECT_TRUE(request.Text.contains(QLatin1String("copy the data.db delivered"))) << request.Text;
        }
        EXPECT_TRUE(form.IsLoggedIn());
        EXPECT_EQ(form.ThreadCount(), 20);
    }
}

// ---- Layout -----------------------------------------------------------------------------

TEST(MainWindowLayout, NoTabletPromptStaysCentredAndTheCountShowsZero)
{
    TMainWindowEnv env(QStringLiteral("EN"), 0);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.ShowAndLogin());
    TFormMain& form = env.Form();
    // The check waits for a finished scan with the timer armed again. Only then is the prompt
    // known to reflect a scan that found nothing.
    ASSERT_TRUE(WaitFor([] { return g_Device && !g_Device->IsRefreshRunning() && g_Device->IsRefreshTimerActive(); }));
    // For each size, the prompt's centre must stay within 1 px of the client area's centre; odd
    // sizes give a half-pixel rounding.
    for (const QSize size : {QSize(1059, 664), QSize(800, 520), QSize(1400, 900)}) {
        form.resize(size);
        QCoreApplication::processEvents();
        // rect() is in the area's own coordinates and geometry() in its parent's. Comparing them
        // assumes the prompt is a direct child of the client area.
        const QRect area = Part<QWidget>(form, "clientArea")->rect();
        const QRect prompt = Part<QWidget>(form, "noDevicePrompt")->geometry();
        EXPECT_LE(std::abs(prompt.center().x() - area.center().x()), 1) << size.width();
        EXPECT_LE(std::abs(prompt.center().y() - area.center().y()), 1) << size.height();
    }
    EXPECT_TRUE(Part<QWidget>(form, "noDevicePrompt")->isVisible());
    EXPECT_EQ(Part<QLabel>(form, "noDevicePromptLabel")->text(), g_SrsLanguage->MainNotDetectedDevice());
    EXPECT_TRUE(Part<QWidget>(form, "selectionToolbar")->isHidden());
    // With no tablets, both the selected and the total count in the status line are 0.
    EXPECT_EQ(Part<QLabel>(form, "countLabel")->text(), FormatText(g_SrsLanguage->MainSelDeviceCount(), 0, 0));
    EXPECT_EQ(Part<QLabel>(form, "copyrightLabel")->text(),
              FormatText(g_SrsLanguage->SystemCopyright(), g_SrsLanguage->SystemCompany()));
}

TEST(MainWindowLayout, MenuColumnTitleIconsAndStatusLineHaveTheirPlaces)
{
    TMainWindowEnv env(QStringLiteral("CN"), 0);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.ShowAndLogin());
    TFormMain& form = env.Form();
    form.resize(1059, 664);
    QCoreApplication::processEvents();
    // This maps a widget's origin into form coordinates, so nested widgets can be compared with
    // fixed rectangles.
    auto inForm = [&](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };

    EXPECT_EQ(inForm(Part<TTitlePanel>(form, "titlePanel")), QRect(0, 0, 1059, 46));
    for (int i = 0; i < TFormMain::mnCount; ++i) {
        // Entries are 59 px high and stacked directly under the 46 px title; for example, entry 2
        // starts at y = 46 + 118 = 164.
        EXPECT_EQ(inForm(MenuEntryOf(form, i)), QRect(0, 46 + 59 * i, 145, 59)) << i;
        EXPECT_FALSE(MenuEntryOf(form, i)->Text().isEmpty());
    }
    const QRect refresh = inForm(Part<QPushButton>(form, "refreshButton"));
    EXPECT_EQ(refresh.size(), QSize(125, 31));
    EXPECT_EQ(refresh.left(), 10);
    EXPECT_GT(refresh.top(), inForm(MenuEntryOf(form, TFormMain::mnShutdown)).bottom());
    // QRect::bottom() is top + height - 1. The button ends 10 px above the 29 px status line: 664
    // - 29 - 10 - 1 = 624.
    EXPECT_EQ(refresh.bottom(), 664 - 29 - 10 - 1);
    // The client area fills what the menu column, the title and the status line leave: 914 by 589
    // px at 1059 by 664.
    EXPECT_EQ(inForm(Part<QWidget>(form, "clientArea")), QRect(145, 46, 1059 - 145, 664 - 46 - 29));
    EXPECT_EQ(inForm(Part<QLabel>(form, "countLabel")->parentWidget()), QRect(0, 664 - 29, 1059, 29));
    // The maker line ends at the right, the count starts at the left.
    EXPECT_LT(inForm(Part<QLabel>(form, "countLabel")).left(), 20);
    EXPECT_GT(inForm(Part<QLabel>(form, "copyrightLabel")).right(), 1059 - 20);
    // Hints of the three title icons, from the right: settings, task details, language.
    EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiSysSetting)->toolTip(),
              g_SrsLanguage->MainHintSysSet());
    // The task view's hint names its key.
    EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiTaskView)->toolTip(),
              g_SrsLanguage->MainHintTaskDetail() + QStringLiteral("（Ctrl+T）"));
    EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiLanguage)->toolTip(),
              g_SrsLanguage->MainHintSelectLanguage());
    const int settings = Part<TTitlePanel>(form, "titlePanel")->IconRect(TFormMain::tiSysSetting).left();
    const int tasks = Part<TTitlePanel>(form, "titlePanel")->IconRect(TFormMain::tiTaskView).left();
    const int language = Part<TTitlePanel>(form, "titlePanel")->IconRect(TFormMain::tiLanguage).left();
    EXPECT_GT(settings, tasks);
    EXPECT_GT(tasks, language);
    // The settings icon, the rightmost of the three, starts within 60 px of the right edge.
    EXPECT_GT(settings, 1059 - 60);
}

// The task hint points at the task-details icon and leaves after about three seconds.
TEST(MainWindowLayout, TaskHintSitsBelowTheTaskIcon)
{
    TMainWindowEnv env(QStringLiteral("CN"), 1);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.StartWithTablets());
    TFormMain& form = env.Form();
    env.ClickTile(env.Adb().Serial(0));
    TModalScript script;
    // The delete action asks for confirmation first; answering Yes lets it start the task that
    // brings up the hint.
    script.AnswerMessage(idYes);
    form.ActionDeleteFileExecute();
    ASSERT_TRUE(Part<QWidget>(form, "taskHint")->isVisible());
    // Passing the form maps the icon rectangle into form coordinates, the same space as the hint's
    // geometry.
    const QRect icon = Part<TTitlePanel>(form, "titlePanel")->IconRect(TFormMain::tiTaskView, &form);
    const QRect hint = Part<QWidget>(form, "taskHint")->geometry();
    EXPECT_EQ(hint.size(), QSize(194, 94));
    // The point 140 px in from the hint's left edge lies exactly under the icon's centre.
    EXPECT_EQ(hint.left() + 140, icon.center().x());
    EXPECT_EQ(hint.top(), Part<TTitlePanel>(form, "titlePanel")->geometry().bottom() + 1);
    EXPECT_EQ(Part<QLabel>(form, "taskHintLabel")->text(), g_SrsLanguage->MainTaskHint());
    // The hint is expected to hide by itself; up to 15000 ms are allowed for slow runs.
    EXPECT_TRUE(WaitFor([&] { return Part<QWidget>(form, "taskHint")->isHidden(); }, 15000));
}

// ---- Language -------------------------------------------------------------------------

TEST(MainWindowLanguage, SwitchRewritesConfigCaptionsHintsTaskTextsAndTilePicture)
{
    struct TCase
    {
        const char* From;
        const char* To;
        TTileLanguage Picture;
    } cases[] = {{"EN", "CN", TTileLanguage::Chinese}, {"CN", "EN", TTileLanguage::English}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.To);
        TMainWindowEnv env(QString::fromLatin1(c.From), 1);
        ASSERT_TRUE(env.Ok()) << env.Error();
        // The tablet takes no screenshot, so its tile keeps the default picture.
        env.Adb().Tablet(0).SetFailPattern(QStringLiteral("screencap"));
        ASSERT_TRUE(env.StartWithTablets());
        TFormMain& form = env.Form();
        const QString serial = env.Adb().Serial(0);
        env.ClickTile(serial);

        // The spy catches LanguageApplied, so the checks below run only after the switch has
        // finished.
        QSignalSpy applied(&form, &TFormMain::LanguageApplied);
        QAction* item = QString::fromLatin1(c.To) == QLatin1String("CN") ? Part<QAction>(form, "chineseAction")
                                                                         : Part<QAction>(form, "englishAction");
        item->trigger();
        ASSERT_TRUE(WaitFor([&] { return applied.count() > 0; }));

        // A fresh TConfig reads the program folder again, proving the choice was written to disk
        // and not only held in memory.
        EXPECT_EQ(TConfig(env.Dir().Dir()).Language(), QString::fromLatin1(c.To));
        // An independent catalogue set to the target language gives the texts every caption is
        // compared with.
        TSrsLanguage expected(env.Dir().Dir());
        expected.SetLanguage(QString::fromLatin1(c.To));
        EXPECT_EQ(CatalogueLanguage(), QString::fromLatin1(c.To));
        EXPECT_EQ(form.windowTitle(), expected.MainTitle());
        EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->Caption(), expected.MainTitle());
        EXPECT_EQ(MenuEntryOf(form, TFormMain::mnInstallApp)->Text(), expected.MainMenuInstallApp());
        EXPECT_EQ(MenuEntryOf(form, TFormMain::mnShutdown)->Text(), expected.MainMenuShutdown());
        EXPECT_EQ(Part<QPushButton>(form, "selectAllButton")->text(), expected.MainBtnSelectAll());
        EXPECT_EQ(Part<QPushButton>(form, "selectInvertButton")->text(), expected.MainBtnSelectInvert());
        EXPECT_EQ(Part<QPushButton>(form, "selectCancelButton")->text(), expected.MainBtnSelectCancel());
        EXPECT_EQ(Part<QPushButton>(form, "refreshButton")->text(), expected.MainBtnRefresh());
        EXPECT_EQ(Part<QLabel>(form, "noDevicePromptLabel")->text(), expected.MainNotDetectedDevice());
        EXPECT_EQ(Part<QLabel>(form, "taskHintLabel")->text(), expected.MainTaskHint());
        EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiLanguage)->toolTip(),
                  expected.MainHintSelectLanguage());
        EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiTaskView)->toolTip(),
                  expected.MainHintTaskDetail()
                      + (QString::fromLatin1(c.To) == QLatin1String("CN") ? QStringLiteral("（Ctrl+T）")
                                                                          : QStringLiteral(" (Ctrl+T)")));
        EXPECT_EQ(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiSysSetting)->toolTip(),
                  expected.MainHintSysSet());
        // The clicked tile makes both counts 1, so the status line must be rebuilt with the
        // current counts in the new language.
        EXPECT_EQ(Part<QLabel>(form, "countLabel")->text(), FormatText(expected.MainSelDeviceCount(), 1, 1));
        EXPECT_EQ(Part<QLabel>(form, "copyrightLabel")->text(),
                  FormatText(expected.SystemCopyright(), expected.SystemCompany()));
        // These global task texts are rewritten by the switch too, so task lists shown later use
        // the new language.
        EXPECT_EQ(g_strTaskStateExecute, expected.SystemTaskStateExecute());
        EXPECT_EQ(g_strTaskResultFailed, expected.SystemTaskResultFailed());
        // Texts the catalogue has no entry for follow the language too.
        const bool chinese = QString::fromLatin1(c.To) == QLatin1String("CN");
        EXPECT_EQ(Part<QAction>(form, "remoteControlAction")->text(),
                  chinese ? QStringLiteral("远程控制") : QStringLiteral("Remote control"));
        EXPECT_EQ(Part<QLabel>(form, "closingNotice")->text(),
                  chinese ? QStringLiteral("正在关闭…") : QStringLiteral("Closing…"));
        // Every operation's name fits its menu entry (the column widens for long names).
        for (int i = 0; i < TFormMain::mnCount; ++i) {
            TMenuEntry* entry = MenuEntryOf(form, i);
            // 62 px beside each name are reserved; all entries share the first entry's width,
            // never below 145.
            EXPECT_LE(62 + entry->fontMetrics().horizontalAdvance(entry->Text()), entry->width()) << entry->Text();
            EXPECT_EQ(entry->width(), MenuEntryOf(form, 0)->width());
        }
        EXPECT_GE(MenuEntryOf(form, 0)->width(), 145);
        // Exactly one language item is checked.
        EXPECT_EQ(Part<QAction>(form, "chineseAction")->isChecked(), QString::fromLatin1(c.To) == QLatin1String("CN"));
        EXPECT_EQ(Part<QAction>(form, "englishAction")->isChecked(), QString::fromLatin1(c.To) == QLatin1String("EN"));
        // New tiles get the new picture; the tile still without a screenshot shows it at once.
        const QImage picture = CreateDefaultDeviceImage(c.Picture);
        EXPECT_EQ(g_Device->DeviceDefaultImage(), picture);
        EXPECT_EQ(env.Model()->Tile(env.Model()->RowOf(serial)).Image, picture);
    }
}

TEST(MainWindowLanguage, LanguageMenuPopsUpBelowItsIcon)
{
    TMainWindowEnv env(QStringLiteral("CN"), 0);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.ShowAndLogin());
    TFormMain& form = env.Form();
    // Small enough for the offscreen screen, so the menu is not pushed back onto it.
    form.resize(660, 480);
    form.move(0, 0);
    QCoreApplication::processEvents();
    QTest::mouseClick(Part<TTitlePanel>(form, "titlePanel")->IconButton(TFormMain::tiLanguage), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Part<QMenu>(form, "languageMenu")->isVisible(); }, 10000));
    const QRect icon = Part<TTitlePanel>(form, "titlePanel")->IconRect(TFormMain::tiLanguage, &form);
    // The menu is expected at the icon's bottom-left corner in global coordinates; the tolerances
    // below allow for frame offsets.
    const QPoint expected = form.mapToGlobal(icon.bottomLeft());
    EXPECT_LE(std::abs(Part<QMenu>(form, "languageMenu")->pos().x() - expected.x()), 2);
    EXPECT_LE(std::abs(Part<QMenu>(form, "languageMenu")->pos().y() - expected.y()), 3);
    EXPECT_TRUE(Part<QAction>(form, "chineseAction")->isChecked());
    EXPECT_FALSE(Part<QAction>(form, "englishAction")->isChecked());
    // The menu is closed before the environment is torn down.
    Part<QMenu>(form, "languageMenu")->close();
}
