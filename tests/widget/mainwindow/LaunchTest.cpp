// The five batch launches end to end: ticked tiles, the dialog or question, the batch
// through the real adb against virtual tablets, the task rows and the tablets
// changed; cancelled launches, launches with nothing ticked, and closing while a
// batch runs.
#include "MainWindowTestUtil.h"

#include "tasks/BatchLauncher.h"
#include "tasks/BatchThread.h"
#include "foundation/Config.h"
#include "device/DeviceReservation.h"
#include "ui/FormDeviceDetailed.h"
#include "ui/FormInstallApp.h"
#include "ui/FormSendFile.h"
#include "ui/FormSetting.h"
#include "ui/FormTaskView.h"
#include "ui/FormUninstallApp.h"
#include "foundation/widgets/MessageBox.h"
#include "data/Settings.h"
#include "ui/TitlePanel.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace mainwindowtest;

namespace {

const QString kReader = QStringLiteral("com.example.reader");
const QString kChess = QStringLiteral("com.example.chess");

// Rows of the tablet with this number (0: a tablet without one), in list order.
QList<TTaskInfo> RowsOf(int deviceNo)
{
    QList<TTaskInfo> mine;
    for (const TTaskInfo& row : TaskRows()) {
        if (!row.DeviceId.isEmpty() && row.DeviceNo == deviceNo)
            mine.append(row);
    }
    return mine;
}

bool AllFinished()
{
    const QList<TTaskInfo> rows = TaskRows();
    return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](const TTaskInfo& r) { return r.Finished; });
}

// Ticks the rows of a check-box list whose cell in column holds one of the texts.
int TickRows(TCheckListPanel* list, int column, const QStringList& texts)
{
    int ticked = 0;
    for (int row = 0; row < list->RowCount(); ++row) {
        if (texts.contains(list->Cell(row, column))) {
            list->SetRowChecked(row, true);
            ++ticked;
        }
    }
    return ticked;
}

// Names of the batch commands a tablet received (installs, uninstalls, pushes, deletes, power).
QStringList BatchCommands(TSimTablet& tablet)
{
    QStringList found;
    for (const QString& c : tablet.CommandLog()) {
        if (c.contains(QLatin1String("install")) || c.startsWith(QLatin1String("sync:"))
            || c.contains(QLatin1String("rm ")) || c.contains(QLatin1String("'rm'"))
            || c.contains(QLatin1String("reboot")) || c.contains(QLatin1String("mkdir")))
            found.append(c);
    }
    return found;
}

// Three tablets numbered 1, 2, 3 that hold the reader and chess apps from the start;
// the library holds the same two apps.
class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TAdbTestOptions options;
        options.Profile.Packages = {kReader, kChess};
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), 3, options);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        const QStringList s = m_Env->Adb().Serials();
        ASSERT_TRUE(StoreDeviceNumbers(m_Env->Dir().DbFile(), {{s[0], "1"}, {s[1], "2"}, {s[2], "3"}}));
        ASSERT_TRUE(m_Env->StartWithTablets());
        m_Env->Form().resize(1059, 664);
    }
    void TearDown() override { m_Env.reset(); }

    void ImportLibraryApps()
    {
        testsupport::TApkRecipe reader;
        reader.Package = kReader;
        reader.Label = QStringLiteral("Reader");
        reader.IconDensities = {160};
        testsupport::TApkRecipe chess;
        chess.Package = kChess;
        chess.Label = QStringLiteral("Chess");
        ASSERT_EQ(ImportApk(reader, QStringLiteral("reader.apk"), m_Build.path()), QString());
        ASSERT_EQ(ImportApk(chess, QStringLiteral("chess.apk"), m_Build.path()), QString());
    }
    void Tick(std::initializer_list<int> tablets)
    {
        for (int i : tablets)
            m_Env->ClickTile(Serial(i));
    }
    QString Serial(int i) const { return m_Env->Adb().Serial(i); }
    TSimTablet& Tablet(int i) { return m_Env->Adb().Tablet(i); }
    TDeviceInfoPtr Record(int i) const { return g_Device->GetDeviceById(Serial(i)); }
    void ClickMenu(int menu)
    {
        QTest::mouseClick(MenuEntryOf(m_Env->Form(), menu), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    }
    // Waits for the launched batch: every task finished and the tablets idle again.
    bool WaitBatch(int expectedRows)
    {
        return WaitFor(
            [&] {
                if (TaskRows().size() != expectedRows || !AllFinished())
                    return false;
                for (int i = 0; i < m_Env->Adb().Count(); ++i) {
                    const TDeviceInfoPtr r = Record(i);
                    if (r && r->DeviceState != dsIdle)
                        return false;
                }
                return true;
            },
            120000);
    }
    void ExpectSucceeded(int deviceNo, int rows)
    {
        const QList<TTaskInfo> mine = RowsOf(deviceNo);
        ASSERT_EQ(mine.size(), rows) << deviceNo;
        for (const TTaskInfo& r : mine) {
            EXPECT_EQ(r.State, g_strTaskStateFinished) << r.TaskName.toStdString();
            EXPECT_EQ(r.Result, g_strTaskResultSuccessed)
                << r.TaskName.toStdString() << " " << r.FailureDetail.toStdString();
        }
    }

    std::unique_ptr<TMainWindowEnv> m_Env;
    QTemporaryDir m_Build;
};

}  // namespace

TEST_F(LaunchTest, InstallAgainTickReachesTheChoice)
{
    ImportLibraryApps();
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        bool offByDefault = false;
        TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
            ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 2; }, 10000));
            offByDefault = !dialog->InstallAgainBox()->isChecked();
            TickRows(dialog->AppList(), 0, {QStringLiteral("reader.apk")});
            if (again)
                QTest::mouseClick(dialog->InstallAgainBox(), Qt::LeftButton);
            QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
        });
        const TItemChoice choice = m_Env->Form().Questions().ChooseItems(TStepKind::Install, 2);
        ASSERT_TRUE(driver.Handled());
        EXPECT_TRUE(offByDefault);
        EXPECT_EQ(choice.Items, QStringList{QStringLiteral("reader.apk")});
        EXPECT_EQ(choice.InstallAgain, again);
    }
    // Ticked, then closed without installing: nothing chosen, nothing to send again.
    TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
        ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 2; }, 10000));
        TickRows(dialog->AppList(), 0, {QStringLiteral("reader.apk")});
        dialog->InstallAgainBox()->setChecked(true);
        dialog->reject();
    });
    const TItemChoice cancelled = m_Env->Form().Questions().ChooseItems(TStepKind::Install, 2);
    ASSERT_TRUE(driver.Handled());
    EXPECT_TRUE(cancelled.Items.isEmpty());
    EXPECT_FALSE(cancelled.InstallAgain);
}

TEST_F(LaunchTest, InstallPutsTheTickedAppsOnTheTickedTablets)
{
    ImportLibraryApps();
    for (int i = 0; i < 3; ++i)
        Tablet(i).SetPackages({});
    Tick({0, 2});
    TModalScript script;
    QStringList offered;
    QString installButton;
    TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
        ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 2; }, 10000));
        for (int row = 0; row < dialog->AppList()->RowCount(); ++row)
            offered.append(dialog->AppList()->Cell(row, 0));
        TickRows(dialog->AppList(), 0, {QStringLiteral("reader.apk"), QStringLiteral("chess.apk")});
        installButton = dialog->CommandButton()->text();
        QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
    });
    ClickMenu(TFormMain::mnInstallApp);
    ASSERT_TRUE(driver.Handled());
    EXPECT_TRUE(script.Requests().isEmpty());
    offered.sort();
    EXPECT_EQ(offered, QStringList({QStringLiteral("chess.apk"), QStringLiteral("reader.apk")}));
    EXPECT_TRUE(Part<QWidget>(m_Env->Form(), "taskHint")->isVisible());

    // Two installs on each ticked tablet (the library check adds rows only for missing files).
    ASSERT_TRUE(WaitBatch(4)) << TaskRows().size();
    ExpectSucceeded(1, 2);
    ExpectSucceeded(3, 2);
    EXPECT_TRUE(RowsOf(2).isEmpty());
    for (int i : {0, 2}) {
        EXPECT_TRUE(Tablet(i).HasPackage(kReader)) << i;
        EXPECT_TRUE(Tablet(i).HasPackage(kChess)) << i;
    }
    EXPECT_TRUE(Tablet(1).Packages().isEmpty());

    // The task view, opened from the title bar, shows the four rows finished, the
    // tablets by their numbers; the install button said how many tablets it acts on.
    EXPECT_EQ(installButton, "Install (2 tablets)");
    QTest::mouseClick(Part<TTitlePanel>(m_Env->Form(), "titlePanel")->IconButton(TFormMain::tiTaskView),
                      Qt::LeftButton);
    TFormTaskView* view = TaskViewOf(m_Env->Form());
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_FALSE(view->isModal());
    ASSERT_TRUE(WaitFor([&] { return view->ShownRowCount() == 4; }, 10000));
    QStringList tablets;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(view->ShownCell(row, TFormTaskView::colState), g_strTaskStateFinished) << row;
        EXPECT_EQ(view->ShownCell(row, TFormTaskView::colResult), g_strTaskResultSuccessed) << row;
        tablets << view->ShownCell(row, TFormTaskView::colTablet);
    }
    EXPECT_EQ(tablets, QStringList({"1", "1", "3", "3"}));
    view->close();
    // The hint goes away by itself.
    EXPECT_TRUE(WaitFor([&] { return Part<QWidget>(m_Env->Form(), "taskHint")->isHidden(); }, 15000));
}

TEST_F(LaunchTest, UninstallRemovesTheTickedPackagesFromTheTickedTablets)
{
    ImportLibraryApps();
    Tick({1, 2});
    TModalAnswer<TFormUninstallApp> driver([&](TFormUninstallApp* dialog) {
        ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 2; }, 10000));
        ASSERT_EQ(TickRows(dialog->AppList(), 3, {kReader}), 1);
        QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
    });
    ClickMenu(TFormMain::mnUninstallApp);
    ASSERT_TRUE(driver.Handled());
    ASSERT_TRUE(WaitBatch(2)) << TaskRows().size();
    ExpectSucceeded(2, 1);
    ExpectSucceeded(3, 1);
    EXPECT_TRUE(Tablet(0).HasPackage(kReader));
    for (int i : {1, 2}) {
        EXPECT_FALSE(Tablet(i).HasPackage(kReader)) << i;
        EXPECT_TRUE(Tablet(i).HasPackage(kChess)) << i;
    }
}

TEST_F(LaunchTest, SendFilePushesFilesAndFoldersBelowTheResourceFolder)
{
    const QString lib = g_AppPaths.FileLibraryDir;
    ASSERT_TRUE(testsupport::WriteAll(lib + QStringLiteral("notes.txt"), "notes"));
    ASSERT_TRUE(testsupport::WriteAll(lib + QStringLiteral("docs/a b.txt"), "a"));
    ASSERT_TRUE(testsupport::WriteAll(lib + QStringLiteral("docs/inner/c.txt"), "c"));
    ASSERT_TRUE(AddFileRecord(QStringLiteral("notes.txt"), QStringLiteral("5 B")));
    ASSERT_TRUE(AddFileRecord(QStringLiteral("docs"), QStringLiteral("2 B")));
    Tick({1});
    TModalAnswer<TFormSendFile> driver([&](TFormSendFile* dialog) {
        ASSERT_TRUE(WaitFor([&] { return dialog->FileList()->RowCount() == 2; }, 10000));
        TickRows(dialog->FileList(), 0, {QStringLiteral("notes.txt"), QStringLiteral("docs")});
        QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
    });
    ClickMenu(TFormMain::mnSendFile);
    ASSERT_TRUE(driver.Handled());
    ASSERT_TRUE(WaitFor([&] { return AllFinished() && Record(1)->DeviceState == dsIdle; }, 120000));
    for (const TTaskInfo& r : TaskRows())
        EXPECT_EQ(r.Result, g_strTaskResultSuccessed)
            << r.TaskName.toStdString() << " " << r.FailureDetail.toStdString();
    const QString root = QStringLiteral("/sdcard/") + g_AppPaths.PathName + QLatin1Char('/');
    const QStringList files = Tablet(1).Files(QStringLiteral("/sdcard"));
    for (const QString& f :
         {QStringLiteral("notes.txt"), QStringLiteral("docs/a b.txt"), QStringLiteral("docs/inner/c.txt")})
        EXPECT_TRUE(files.contains(root + f)) << f.toStdString() << " in " << files.join(", ").toStdString();
    EXPECT_TRUE(Tablet(0).Files(QStringLiteral("/sdcard/") + g_AppPaths.PathName).isEmpty());
}

TEST_F(LaunchTest, RecycleEmptiesTheResourceFolderAfterYes)
{
    const QString root = QStringLiteral("/sdcard/") + g_AppPaths.PathName;
    QTemporaryDir local;
    ASSERT_TRUE(testsupport::WriteAll(local.path() + QStringLiteral("/x.txt"), "x"));
    for (int i = 0; i < 3; ++i) {
        const TAdbResult r =
            m_Env->Adb().RunAdb({QStringLiteral("-s"), Serial(i), QStringLiteral("push"),
                                 local.path() + QStringLiteral("/x.txt"), root + QStringLiteral("/x.txt")});
        ASSERT_EQ(r.ExitCode, 0) << r.Text().toStdString();
    }
    Tick({0, 1});
    TModalScript script;
    script.AnswerMessage(idYes);
    ClickMenu(TFormMain::mnDeleteFile);
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, "Recycle the distributed files on 2 tablets?");
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    ASSERT_TRUE(WaitBatch(2)) << TaskRows().size();
    ExpectSucceeded(1, 1);
    ExpectSucceeded(2, 1);
    EXPECT_TRUE(Tablet(0).Files(root).isEmpty());
    EXPECT_TRUE(Tablet(1).Files(root).isEmpty());
    EXPECT_EQ(Tablet(2).Files(root), QStringList({root + QStringLiteral("/x.txt")}));
}

TEST_F(LaunchTest, ShutdownPowersOffTheTickedTabletsAfterYes)
{
    Tick({2});
    const TDeviceInfoPtr record = Record(2);
    TModalScript script;
    script.AnswerMessage(idYes);
    ClickMenu(TFormMain::mnShutdown);
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, "Shut down tablet 3?");
    ASSERT_TRUE(WaitFor([&] { return AllFinished() && record->DeviceState == dsIdle; }, 120000));
    ExpectSucceeded(3, 1);
    EXPECT_TRUE(WaitFor([&] { return !Tablet(2).IsPoweredOn(); }));
    EXPECT_TRUE(Tablet(0).IsPoweredOn());
    // The next refresh takes its tile away.
    g_Device->RefreshDevice();
    EXPECT_TRUE(WaitFor([&] { return m_Env->Model()->rowCount() == 2; }));
    EXPECT_EQ(Part<QLabel>(m_Env->Form(), "countLabel")->text(), FormatText(g_SrsLanguage->MainSelDeviceCount(), 2, 0));
}

// The details button of a tile: the dialog lists the tablet's apps, and its uninstall
// request runs one batch for that tablet only.
TEST_F(LaunchTest, DeviceDetailListsTheAppsAndItsUninstallRunsOneBatch)
{
    ImportLibraryApps();
    TModalScript script;
    script.AnswerMessage(idYes);
    QStringList listed;
    TModalAnswer<TFormDeviceDetailed> driver([&](TFormDeviceDetailed* dialog) {
        ASSERT_TRUE(WaitFor([&] { return !dialog->IsLoading() && dialog->AppList()->RowCount() == 2; }, 30000));
        for (int row = 0; row < dialog->AppList()->RowCount(); ++row)
            listed.append(dialog->AppList()->Cell(row, 0));
        ASSERT_EQ(TickRows(dialog->AppList(), 2, {kReader}), 1);
        QTest::mouseClick(dialog->UninstallButton(), Qt::LeftButton);
        // The request reaches the main window while the dialog is still open.
        WaitFor([] { return g_TaskList.Count() > 0; }, 30000);
        dialog->reject();
    });
    m_Env->Click(TDeviceTileView::DetailedHotSpot(m_Env->TileRect(Serial(1))).center());
    ASSERT_TRUE(driver.Handled());
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("Chess"), QStringLiteral("Reader")}));
    EXPECT_TRUE(Part<QWidget>(m_Env->Form(), "taskHint")->isVisible());
    ASSERT_TRUE(WaitBatch(1)) << TaskRows().size();
    ExpectSucceeded(2, 1);
    EXPECT_FALSE(Tablet(1).HasPackage(kReader));
    EXPECT_TRUE(Tablet(1).HasPackage(kChess));
    EXPECT_TRUE(Tablet(0).HasPackage(kReader));
    EXPECT_TRUE(Tablet(2).HasPackage(kReader));
    // The details click ticks nothing.
    EXPECT_EQ(m_Env->Model()->GetCheckedCount(), 0);
}

// After the settings dialog the window uses the resource folder, thread count, install
// limit, low-battery level and tablet numbers it leaves behind.
TEST_F(LaunchTest, SettingsDialogChangesTakeEffectByTheTimeItCloses)
{
    TModalAnswer<TFormSetting> driver([&](TFormSetting* dialog) {
        EXPECT_EQ(dialog->m_Device, g_Device);
        EXPECT_EQ(dialog->m_strAppIconPath, g_AppPaths.AppIconPath);
        // What the options and number pages store.
        g_Config->SetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), QStringLiteral(" shared "));
        Settings().Set(TSettingKey::ThreadCount, QStringLiteral("7"));
        Settings().Set(TSettingKey::InstallLimitMinutes, 25);
        Settings().Set(TSettingKey::LowBatteryPercent, 30);
        // The settings the window follows as they change: before the dialog closes.
        EXPECT_EQ(m_Env->Form().ThreadCount(), 7);
        EXPECT_EQ(InstallPhaseLimitMs(), 25 * 60 * 1000);
        EXPECT_EQ(m_Env->Model()->LowBatteryPercent(), 30);
        SaveDeviceNumber(Serial(2), QStringLiteral("0"));
        g_Device->SetDeviceNumberText(Serial(2), QStringLiteral("0"));
        dialog->reject();
    });
    QTest::mouseClick(Part<TTitlePanel>(m_Env->Form(), "titlePanel")->IconButton(TFormMain::tiSysSetting),
                      Qt::LeftButton);
    ASSERT_TRUE(driver.Handled());
    EXPECT_EQ(g_AppPaths.PathName, QStringLiteral("shared"));
    EXPECT_EQ(g_AppPaths.AppLibraryDir, m_Env->Dir().Dir() + QStringLiteral("shared/app/"));
    EXPECT_EQ(g_AppPaths.FileLibraryDir, m_Env->Dir().Dir() + QStringLiteral("shared/file/"));
    EXPECT_EQ(GetAppLibraryDir(), g_AppPaths.AppLibraryDir);
    EXPECT_EQ(g_Device->Adb().ResPathName(), QStringLiteral("shared"));
    EXPECT_EQ(m_Env->Form().ThreadCount(), 7);
    EXPECT_EQ(g_Device->ThreadCount(), 7);
    EXPECT_EQ(InstallPhaseLimitMs(), 25 * 60 * 1000);
    EXPECT_EQ(m_Env->Model()->LowBatteryPercent(), 30);
    EXPECT_EQ(m_Env->Model()->DeviceIds(), QStringList({Serial(2), Serial(0), Serial(1)}));
}

// Closing the dialog or answering No: the tablets are idle again, nothing ran, no task, no hint.
TEST_F(LaunchTest, CancelledLaunchesLeaveTabletsIdleAndNoTask)
{
    ImportLibraryApps();
    ASSERT_TRUE(AddFileRecord(QStringLiteral("none.txt"), QStringLiteral("1 B")));
    for (int i = 0; i < 3; ++i)
        Tablet(i).ClearCommandLog();
    Tick({0, 1});
    for (int menu = 0; menu < TFormMain::mnCount; ++menu) {
        SCOPED_TRACE(menu);
        TModalScript script;
        script.AnswerMessage(idNo);
        // Whichever dialog opens is closed the way the operator closes it.
        TModalAnswer<QDialog> driver([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        ClickMenu(menu);
        const bool asksQuestion = menu == TFormMain::mnDeleteFile || menu == TFormMain::mnShutdown;
        EXPECT_EQ(driver.Handled(), !asksQuestion);
        EXPECT_EQ(script.Requests().size(), asksQuestion ? 1 : 0);
        EXPECT_EQ(Record(0)->DeviceState, dsIdle);
        EXPECT_EQ(Record(1)->DeviceState, dsIdle);
        EXPECT_TRUE(Part<QWidget>(m_Env->Form(), "taskHint")->isHidden());
    }
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(g_TaskList.Count(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(BatchCommands(Tablet(i)).isEmpty()) << BatchCommands(Tablet(i)).join(", ").toStdString();
    EXPECT_TRUE(Tablet(0).HasPackage(kReader));
}

TEST_F(LaunchTest, NothingTickedSaysSoAndOpensNoDialog)
{
    const QString prompts[TFormMain::mnCount] = {
        g_SrsLanguage->MainPromptPleaseSelInstallAppDevice(), g_SrsLanguage->MainPromptPleaseSelUninstallAppDevice(),
        g_SrsLanguage->MainPromptPleaseSelSendFileDevice(), g_SrsLanguage->MainPromptPleaseSelDelFileDevice(),
        g_SrsLanguage->MainPromptPleaseSelShutdownDevice()};
    for (int menu = 0; menu < TFormMain::mnCount; ++menu) {
        SCOPED_TRACE(menu);
        TModalScript script;
        TModalAnswer<QDialog> driver([](QDialog* dialog) { dialog->reject(); });
        ClickMenu(menu);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(driver.Handled());
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, prompts[menu]);
        EXPECT_EQ(script.Requests()[0].Flags, 64);
    }
    EXPECT_EQ(g_TaskList.Count(), 0);
}

// Answers of the launcher's questions as a test scripts them, each question recorded
// with what the ticked tablets' holds were while it was open.
class TScriptedQuestions : public TOperatorQuestions
{
public:
    struct TAsked
    {
        QString What;                // the text, or the kind and count of a choice
        QList<TDeviceState> States;  // of the tablets watched, while asked
    };
    TDeviceList Watched;
    bool ConfirmAnswer = false;
    QStringList Items;
    QList<TAsked> Asked;
    QStringList Notices;

    void Notice(const QString& text) override { Notices.append(text); }
    bool Confirm(const QString& question) override
    {
        Record(question);
        return ConfirmAnswer;
    }
    TItemChoice ChooseItems(TStepKind kind, int tablets) override
    {
        Record(QStringLiteral("choose %1 for %2").arg(int(kind)).arg(tablets));
        return Items;
    }
    TPreCheckAnswer AnswerPreCheck(const TPreCheckQuestion& question) override
    {
        Record(QStringLiteral("pre-check of %1").arg(question.Tablets));
        return TPreCheckAnswer::Cancel;
    }

private:
    void Record(const QString& what)
    {
        TAsked asked{what, {}};
        for (const TDeviceInfoPtr& info : std::as_const(Watched))
            asked.States.append(info->DeviceState.load());
        Asked.append(asked);
    }
};

// The launcher without the window's dialogs: every question comes through the
// interface, with the ticked tablets held (busy) while it is open and only those;
// a launch given up gives them back and starts nothing; a yes starts the batch.
TEST_F(LaunchTest, TheLauncherHoldsTheTickedTabletsWhileItAsksAndGivesThemBackWhenGivenUp)
{
    TScriptedQuestions questions;
    TBatchLauncher launcher(questions, [] {
        TLaunchSettings settings;
        settings.ProgramDir = g_AppPaths.ProgramDir;
        settings.ResPathName = g_AppPaths.PathName;
        return settings;
    });
    questions.Watched = {Record(0), Record(1), Record(2)};
    Tick({0, 1});
    const struct
    {
        bool (TBatchLauncher::*Launch)();
        QString Asked;
    } cases[] = {
        {&TBatchLauncher::Install, QStringLiteral("choose %1 for 2").arg(int(TStepKind::Install))},
        {&TBatchLauncher::Uninstall, QStringLiteral("choose %1 for 2").arg(int(TStepKind::Uninstall))},
        {&TBatchLauncher::Send, QStringLiteral("choose %1 for 2").arg(int(TStepKind::Push))},
        {&TBatchLauncher::Recycle, QStringLiteral("Recycle the distributed files on 2 tablets?")},
        {&TBatchLauncher::Shutdown, QStringLiteral("Shut down 2 tablets?")},
    };
    const QList<TDeviceState> held{dsBusy, dsBusy, dsIdle};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked.toStdString());
        questions.Asked.clear();
        EXPECT_FALSE((launcher.*c.Launch)());
        ASSERT_EQ(questions.Asked.size(), 1);
        EXPECT_EQ(questions.Asked[0].What, c.Asked);
        EXPECT_EQ(questions.Asked[0].States, held);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Record(i)->DeviceState, dsIdle) << i;
    }
    EXPECT_EQ(g_TaskList.Count(), 0);
    EXPECT_TRUE(questions.Notices.isEmpty());

    // Nothing failed yet: the retry only says so.
    EXPECT_FALSE(launcher.RetryFailed());
    EXPECT_EQ(questions.Notices, QStringList{QStringLiteral("There is no failed task to retry.")});

    // A choice made: the batch runs on the ticked tablets and gives them back.
    questions.Items = {kChess};
    EXPECT_TRUE(launcher.Uninstall());
    ASSERT_TRUE(WaitBatch(2)) << TaskRows().size();
    ExpectSucceeded(1, 1);
    ExpectSucceeded(2, 1);
    EXPECT_FALSE(Tablet(0).HasPackage(kChess));
    EXPECT_FALSE(Tablet(1).HasPackage(kChess));
    EXPECT_TRUE(Tablet(2).HasPackage(kChess));
}

// A tablet unplugged after it was ticked is left out of the next launch.
TEST_F(LaunchTest, UnpluggedTickedTabletIsLeftOut)
{
    Tick({0, 1});
    ASSERT_TRUE(m_Env->Adb().Unplug(1));
    // The tile goes with the next refresh; its tick goes with it.
    g_Device->RefreshDevice();
    ASSERT_TRUE(WaitFor([&] { return !g_Device->GetDeviceById(Serial(1)); }));
    const TDeviceList devices = m_Env->Form().GetSelectedDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0]->DeviceId, Serial(0));
    EXPECT_EQ(devices[0]->DeviceState, dsBusy);
    // The launch's hold, given back as a launch the operator gives up does.
    g_DeviceReservations.Release(devices);
    EXPECT_EQ(devices[0]->DeviceState, dsIdle);
}

// One tablet whose installs take nInstallMs, the apps of the given packages in the
// library (stored as <last part of the package>.apk), and an install of all of them
// started on the tablet.
class MainWindowClose : public ::testing::Test
{
protected:
    void StartInstall(int nInstallMs, const QStringList& packages)
    {
        TAdbTestOptions options;
        options.Timing.CommandLatencyMs.insert(QStringLiteral("install"), nInstallMs);
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), 1, options);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        ASSERT_TRUE(m_Env->StartWithTablets());
        QStringList apks;
        for (const QString& package : packages) {
            testsupport::TApkRecipe recipe;
            recipe.Package = package;
            apks << package.section(QLatin1Char('.'), -1) + QStringLiteral(".apk");
            ASSERT_EQ(ImportApk(recipe, apks.last(), m_Build.path()), QString());
        }
        m_Env->ClickTile(m_Env->Adb().Serial(0));
        TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
            ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == apks.size(); }, 10000));
            TickRows(dialog->AppList(), 0, apks);
            QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
        });
        m_Env->Form().ActionInstallAppExecute();
        ASSERT_TRUE(driver.Handled());
    }

    std::unique_ptr<TMainWindowEnv> m_Env;
    QTemporaryDir m_Build;
};

// Closing while an install step runs: the close waits for the step, then takes the
// program down; nothing the batch uses is gone before it ends.
TEST_F(MainWindowClose, ClosingDuringABatchWaitsForTheRunningStep)
{
    ASSERT_NO_FATAL_FAILURE(StartInstall(2500, {kReader, kChess}));
    TMainWindowEnv& env = *m_Env;
    // The first install is under way.
    ASSERT_TRUE(WaitFor([] { return !RowsOf(0).isEmpty() && RowsOf(0).first().Running(); }));

    env.Form().close();
    EXPECT_EQ(TRunningWorkers::Count(), 0);
    EXPECT_EQ(g_Device, nullptr);
    EXPECT_EQ(g_SrsLanguage, nullptr);
    // The running install finished; the second one never started.
    const QList<TTaskInfo> rows = RowsOf(0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].Finished);
    EXPECT_TRUE(rows[1].Cancelled);
    EXPECT_FALSE(rows[1].StartTime.isValid());
    EXPECT_EQ(int(env.Adb().Tablet(0).HasPackage(kReader)) + int(env.Adb().Tablet(0).HasPackage(kChess)), 1);
}

// A step that outlasts the wait is cut short: its adb command ends, the task is
// recorded as failed, and no child process is left behind.
TEST_F(MainWindowClose, ClosingCutsShortAStepThatOutlastsTheWait)
{
    ASSERT_NO_FATAL_FAILURE(StartInstall(60000, {kReader}));
    TMainWindowEnv& env = *m_Env;
    ASSERT_TRUE(
        WaitFor([] { return !RowsOf(0).isEmpty() && RowsOf(0).first().Running() && !RunningChildren().isEmpty(); }));

    // The wait says what it is doing while it lasts.
    QString notice;
    QTimer::singleShot(1500, &env.Form(), [&] {
        if (Part<QLabel>(env.Form(), "closingNotice")->isVisible())
            notice = Part<QLabel>(env.Form(), "closingNotice")->text();
    });
    env.Form().close();
    EXPECT_EQ(notice, QStringLiteral("Closing…"));
    EXPECT_TRUE(Part<QLabel>(env.Form(), "closingNotice")->isHidden());
    EXPECT_EQ(TRunningWorkers::Count(), 0);
    EXPECT_TRUE(RunningChildren().isEmpty());
    const QList<TTaskInfo> rows = RowsOf(0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].Finished);
    EXPECT_FALSE(rows[0].Succeeded);
}
