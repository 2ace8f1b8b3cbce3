// Watching and steering batches from the main window with virtual tablets: the task
// view kept open beside it, "retry failed", the checks before an install, the
// progress in the status line, and the window put back where it was closed.
#include "MainWindowTestUtil.h"

#include "tasks/BatchControl.h"
#include "tasks/TransferBoard.h"
#include "foundation/Config.h"
#include "ui/MenuEntry.h"
#include "ui/FormInstallApp.h"
#include "ui/FormPreCheck.h"
#include "ui/FormTaskView.h"
#include "device/DeviceImage.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/TitlePanel.h"
#include "WidgetTestEnv.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

using namespace mainwindowtest;

namespace {

const QString kReader = QStringLiteral("com.example.reader");
const QString kChess = QStringLiteral("com.example.chess");

int InstallCount(TSimTablet& tablet)
{
    int n = 0;
    for (const QString& c : tablet.CommandLog())
        n += c.contains(QLatin1String("install")) ? 1 : 0;
    return n;
}

QList<TTaskInfo> RowsOf(int deviceNo)
{
    QList<TTaskInfo> mine;
    for (const TTaskInfo& row : TaskRows()) {
        if (row.DeviceNo == deviceNo && !row.DeviceId.isEmpty())
            mine.append(row);
    }
    return mine;
}

// Three tablets numbered 1, 2, 3 without apps; the library holds the reader and chess apps.
class BatchWatch : public ::testing::Test
{
protected:
    void Start(const TAdbTestOptions& options = {}, int nTablets = 3)
    {
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), nTablets, options);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        QList<QPair<QString, QString>> numbers;
        for (int i = 0; i < nTablets; ++i)
            numbers.append({Serial(i), QString::number(i + 1)});
        ASSERT_TRUE(StoreDeviceNumbers(m_Env->Dir().DbFile(), numbers));
        ASSERT_TRUE(m_Env->StartWithTablets());
        Form().resize(1059, 664);
        testsupport::TApkRecipe reader;
        reader.Package = kReader;
        reader.PaddingBytes = m_ApkPadding;
        testsupport::TApkRecipe chess;
        chess.Package = kChess;
        chess.PaddingBytes = m_ApkPadding;
        ASSERT_EQ(ImportApk(reader, QStringLiteral("reader.apk"), m_Build.path()), QString());
        ASSERT_EQ(ImportApk(chess, QStringLiteral("chess.apk"), m_Build.path()), QString());
    }
    void TearDown() override { m_Env.reset(); }

    TFormMain& Form() { return m_Env->Form(); }
    QString Serial(int i) const { return m_Env->Adb().Serial(i); }
    TSimTablet& Tablet(int i) { return m_Env->Adb().Tablet(i); }
    void Tick(std::initializer_list<int> tablets)
    {
        for (int i : tablets)
            m_Env->ClickTile(Serial(i));
    }
    // Installs both apps on the ticked tablets through the install dialog.
    void LaunchInstall()
    {
        TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
            ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 2; }, 10000));
            for (int row = 0; row < 2; ++row)
                dialog->AppList()->SetRowChecked(row, true);
            QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
        });
        QTest::mouseClick(MenuEntryOf(Form(), TFormMain::mnInstallApp), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        ASSERT_TRUE(driver.Handled());
    }
    bool BatchesEnded()
    {
        return WaitFor(
            [] {
                return RunningBatchIds().isEmpty() && g_TaskList.Totals().Waiting == 0
                       && g_TaskList.ExecutingCount() == 0;
            },
            120000);
    }
    TFormTaskView* OpenTaskView()
    {
        QTest::mouseClick(Part<TTitlePanel>(Form(), "titlePanel")->IconButton(TFormMain::tiTaskView), Qt::LeftButton);
        return TaskViewOf(Form());
    }

    std::unique_ptr<TMainWindowEnv> m_Env;
    QTemporaryDir m_Build;
    qint64 m_ApkPadding = 0;  // bytes added to each APK of the library
};

}  // namespace

TEST_F(BatchWatch, TheTaskViewStaysOpenWhileTheOperatorTicksTilesAndStartsABatch)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TFormTaskView* view = OpenTaskView();
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Beside the main window where the screen has room, inside the screen in any case.
    const QRect screen = Form().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(view->frameGeometry().topLeft()));

    // The main window works on meanwhile.
    Tick({0, 2});
    EXPECT_EQ(m_Env->Model()->GetCheckedCount(), 2);
    EXPECT_TRUE(view->isVisible());
    // Opened again: the same window, in front.
    view->lower();
    EXPECT_EQ(OpenTaskView(), view);
    EXPECT_TRUE(view->isVisible());

    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(MenuEntryOf(Form(), TFormMain::mnShutdown), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, "Shut down 2 tablets?");
    ASSERT_TRUE(WaitFor([&] { return view->ShownRowCount() == 2; }, 30000));
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(BatchesEnded());
    ASSERT_TRUE(
        WaitFor([&] { return view->ShownCell(1, TFormTaskView::colResult) == g_strTaskResultSuccessed; }, 10000));
    EXPECT_EQ(view->ShownCell(0, TFormTaskView::colTablet), "1");
    EXPECT_EQ(view->ShownCell(1, TFormTaskView::colTablet), "3");
}

TEST_F(BatchWatch, RetryFailedRunsOnlyTheFailedStepsOnTheTabletsStillConnected)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Tablets 2 and 3 refuse every install; tablet 1 takes them.
    Tablet(1).SetFailPattern(".*install.*");
    Tablet(2).SetFailPattern(".*install.*");
    Tick({0, 1, 2});
    LaunchInstall();
    ASSERT_TRUE(BatchesEnded());
    ASSERT_EQ(TaskRows().size(), 6);
    EXPECT_EQ(g_TaskList.Totals().Failed, 4);
    const int firstInstalls = InstallCount(Tablet(0));

    // Tablet 2 recovers; tablet 3 leaves.
    Tablet(1).SetFailPattern(QString());
    ASSERT_TRUE(m_Env->Adb().Unplug(2));
    g_Device->RefreshDevice();
    ASSERT_TRUE(WaitFor([&] { return !g_Device->GetDeviceById(Serial(2)); }, 60000));

    TFormTaskView* view = OpenTaskView();
    ASSERT_TRUE(WaitFor([&] { return view->RetryButton()->isEnabled(); }, 10000));
    {
        TModalScript script;
        script.AnswerMessage(idNo);
        QTest::mouseClick(view->RetryButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text,
                  "Retry 2 failed tasks on 1 tablets?\n1 tablets are no longer connected; their 2 tasks are left out.");
        EXPECT_EQ(TaskRows().size(), 6);
    }
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view->RetryButton(), Qt::LeftButton);
    ASSERT_TRUE(BatchesEnded());
    // Two new tasks, for tablet 2's two installs; nothing more on tablet 1.
    const QList<TTaskInfo> second = RowsOf(2);
    ASSERT_EQ(second.size(), 4);
    EXPECT_TRUE(second[0].Failed() && second[1].Failed());
    EXPECT_EQ(second[2].Result, g_strTaskResultSuccessed) << second[2].FailureDetail.toStdString();
    EXPECT_EQ(second[3].Result, g_strTaskResultSuccessed) << second[3].FailureDetail.toStdString();
    EXPECT_EQ(RowsOf(1).size(), 2);
    EXPECT_EQ(RowsOf(3).size(), 2);
    EXPECT_TRUE(Tablet(1).HasPackage(kReader) && Tablet(1).HasPackage(kChess));
    EXPECT_EQ(InstallCount(Tablet(0)), firstInstalls);
    EXPECT_EQ(g_Device->GetDeviceById(Serial(1))->DeviceState, dsIdle);
    // Only tablet 3's failures are left; with it gone there is nothing to retry.
    {
        TModalScript nothing;
        Form().ActionRetryFailedExecute();
        ASSERT_EQ(nothing.Requests().size(), 1);
        EXPECT_EQ(nothing.Requests()[0].Text, "None of the tablets with failed tasks is connected any more.");
    }
}

TEST_F(BatchWatch, RetryFailedLeavesOutATabletListedButNoLongerReady)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Tablet(1).SetFailPattern(".*install.*");
    Tick({0, 1});
    LaunchInstall();
    ASSERT_TRUE(BatchesEnded());
    ASSERT_GT(g_TaskList.Totals().Failed, 0);

    // The tablet comes back waiting for "allow USB debugging": it has a record and a
    // tile, but no batch may run on it.
    ASSERT_TRUE(m_Env->Adb().Unplug(1));
    Tablet(1).SetAuthorized(false);
    m_Env->Adb().Replug(1);
    g_Device->RefreshDevice();
    ASSERT_TRUE(WaitFor(
        [&] {
            const TDeviceInfoPtr info = g_Device->GetDeviceById(Serial(1));
            return info && info->Connection.load() == dcUnauthorized;
        },
        60000));
    TModalScript script;
    Form().ActionRetryFailedExecute();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, "None of the tablets with failed tasks is connected any more.");
    EXPECT_NE(g_Device->GetDeviceById(Serial(1))->DeviceState, dsBusy);
}

TEST_F(BatchWatch, PreCheckListsLowBatteryAndFullTabletsAndLeavingThemOutLeavesThemUntouched)
{
    TAdbTestOptions options;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 1)
            profile.BatteryLevel = 5;
        if (i == 2)
            profile.StorageUsedKb = profile.StorageTotalKb - 1;  // 1 KB free
    };
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_TRUE(WaitFor(
        [&] {
            return TDeviceInfo::CopyOf(g_Device->GetDeviceById(Serial(1))).Battery == "5"
                   && !TDeviceInfo::CopyOf(g_Device->GetDeviceById(Serial(2))).Storage.trimmed().startsWith('/');
        },
        60000));
    Tick({0, 1, 2});

    // Cancelled: nothing runs, every tablet is free again.
    {
        TModalAnswer<TFormPreCheck> box(
            [](TFormPreCheck* dialog) { QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton); });
        LaunchInstall();
        ASSERT_TRUE(WaitFor([&] { return box.Handled(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(g_TaskList.Count(), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_Device->GetDeviceById(Serial(i))->DeviceState, dsIdle) << i;
    }

    QStringList listed;
    QString prompt;
    TModalAnswer<TFormPreCheck> box([&](TFormPreCheck* dialog) {
        prompt = dialog->PromptLabel()->text();
        for (int row = 0; row < dialog->List()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = dialog->List()->topLevelItem(row);
            listed << item->text(0) + " " + item->text(2) + " " + item->text(4);
        }
        SaveShotIfAsked("KESTRO_MAIN_SHOTS", dialog, "precheck-en");
        QTest::mouseClick(dialog->LeaveOutButton(), Qt::LeftButton);
    });
    LaunchInstall();
    ASSERT_TRUE(WaitFor([&] { return box.Handled(); }, 30000));
    EXPECT_TRUE(prompt.startsWith(
        "Of the 3 tablets chosen, 2 may not complete this batch: (battery below 15%; less free storage than the "))
        << prompt.toStdString();
    EXPECT_EQ(listed, QStringList({"2 5% low battery", "3 87% not enough storage"}));
    ASSERT_TRUE(BatchesEnded());
    EXPECT_EQ(RowsOf(1).size(), 2);
    EXPECT_TRUE(RowsOf(2).isEmpty());
    EXPECT_TRUE(RowsOf(3).isEmpty());
    EXPECT_EQ(InstallCount(Tablet(1)), 0);
    EXPECT_EQ(InstallCount(Tablet(2)), 0);
    EXPECT_TRUE(Tablet(0).HasPackage(kReader));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g_Device->GetDeviceById(Serial(i))->DeviceState, dsIdle) << i;
}

TEST_F(BatchWatch, TheStatusLineCountsTheStepsOfARunningBatchAndClearsWhenItEnds)
{
    TAdbTestOptions options;
    options.Timing.CommandLatencyMs.insert(QStringLiteral("install"), 1500);
    ASSERT_NO_FATAL_FAILURE(Start(options));
    EXPECT_TRUE(Part<QWidget>(Form(), "progressPanel")->isHidden());
    Tick({0, 1, 2});
    LaunchInstall();
    // The hint of the launch and the progress: six steps of three tablets.
    EXPECT_TRUE(Part<QWidget>(Form(), "taskHint")->isVisible());
    ASSERT_TRUE(WaitFor([&] { return Part<QWidget>(Form(), "progressPanel")->isVisible(); }, 10000));
    EXPECT_EQ(Part<QProgressBar>(Form(), "batchProgress")->maximum(), 6);
    ASSERT_TRUE(WaitFor([&] { return Part<QProgressBar>(Form(), "batchProgress")->value() >= 3; }, 60000));
    const QString text = Part<QLabel>(Form(), "progressLabel")->text();
    EXPECT_TRUE(text.startsWith(QString("Steps %1/6").arg(Part<QProgressBar>(Form(), "batchProgress")->value())))
        << text.toStdString();
    EXPECT_FALSE(text.contains("failed"));
    EXPECT_TRUE(text.contains("left")) << text.toStdString();
    SaveShotIfAsked("KESTRO_MAIN_SHOTS", &Form(), "status-progress-en");
    // A click on it opens the task view.
    QTest::mouseClick(Part<QWidget>(Form(), "progressPanel"), Qt::LeftButton);
    ASSERT_TRUE(TaskViewOf(Form()) && TaskViewOf(Form())->isVisible());
    ASSERT_TRUE(BatchesEnded());
    EXPECT_TRUE(WaitFor([&] { return Part<QWidget>(Form(), "progressPanel")->isHidden(); }, 5000));
}

TEST_F(BatchWatch, WhileTransfersRunTheStatusLineShowsTheRateAndTheBusyHubs)
{
    // Slow links: each APK (150 kB) takes seconds to reach its tablet. Without a USB
    // tree every tablet is a link of its own.
    TAdbTestOptions options;
    options.Timing.TransferBytesPerSec = 60000;
    m_ApkPadding = 150000;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    Tick({0, 1, 2});
    LaunchInstall();
    QString text;
    QStringList seen;
    ASSERT_TRUE(WaitFor(
        [&] {
            text = Part<QLabel>(Form(), "progressLabel")->text();
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
            return text.contains("Sending ") && text.contains(" busy");
        },
        60000))
        << seen.join(" | ").toStdString();
    // "Steps 0/6 · Sending 2 kB/s · 3 hubs busy · ..."
    static const QRegularExpression shape(R"(Sending [0-9.]+ (bytes|kB|MB)/s · [1-3] hubs? busy)");
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    SaveShotIfAsked("KESTRO_MAIN_SHOTS", &Form(), "status-sending-en");
    // In Chinese the next refresh of the line says the same.
    Form().ChangeLanguage(QStringLiteral("CN"));
    ASSERT_TRUE(WaitFor(
        [&] {
            text = Part<QLabel>(Form(), "progressLabel")->text();
            return text.contains(QString::fromUtf16(u"个集线器忙"));
        },
        30000))
        << text.toStdString();
    SaveShotIfAsked("KESTRO_MAIN_SHOTS", &Form(), "status-sending-cn");
    Form().ChangeLanguage(QStringLiteral("EN"));
    ASSERT_TRUE(BatchesEnded());
    // Every planned byte was sent or given up: nothing is left to wait for.
    const TTransferStatus after = Transfers().Now();
    EXPECT_EQ(after.BytesLeft, 0);
    EXPECT_EQ(after.BusyLinks, 0);
    EXPECT_EQ(g_TaskList.Totals().Succeeded, 6);
}

TEST(MainWindowPlacement, TheWindowReopensWhereAndHowItWasClosed)
{
    TMainWindowEnv env(QStringLiteral("EN"), 0);
    ASSERT_TRUE(env.Ok()) << env.Error();
    // First run: the designed size.
    TFormMain& first = env.Create();
    EXPECT_EQ(first.size(), QSize(1059, 664));
    ASSERT_TRUE(env.ShowAndLogin());
    const QRect screen = first.screen()->availableGeometry();
    // Inside the screen (the window keeps its own minimum size in any case).
    const QRect placed(screen.left() + 12, screen.top() + 8, screen.width() - 24, screen.height() - 16);
    first.setGeometry(placed);
    QCoreApplication::processEvents();
    const QRect closedAt = first.geometry();
    first.close();
    env.DestroyForm();

    TFormMain& second = env.Create();
    EXPECT_EQ(second.geometry(), closedAt);
    EXPECT_FALSE(second.windowState() & Qt::WindowMaximized);
    ASSERT_TRUE(env.ShowAndLogin());
    second.showMaximized();
    QCoreApplication::processEvents();
    second.close();
    env.DestroyForm();

    TFormMain& third = env.Create();
    EXPECT_TRUE(third.windowState() & Qt::WindowMaximized);
    // Not maximised, it comes back at the size it had before.
    EXPECT_EQ(third.normalGeometry().size(), closedAt.size());
    env.DestroyForm();

    // A place no screen shows any more: the designed size, centred.
    TConfig(env.Dir().Dir()).SetMainWindowPlacement({QRect(20000, 20000, 900, 700), false});
    TFormMain& fourth = env.Create();
    EXPECT_EQ(fourth.size(), QSize(1059, 664));
    EXPECT_TRUE(screen.contains(fourth.geometry().center()));
}

// While a batch works on a tablet its tile says which step of how many runs; once
// the batch is over a tablet whose install failed carries a red mark with the reason
// in its tool tip, and "select failed" ticks exactly that tablet.
TEST_F(BatchWatch, ABusyTileShowsItsStepAndSelectFailedTicksTheTabletWhoseStepFailed)
{
    TAdbTestOptions options;
    options.Timing.CommandLatencyMs.insert(QStringLiteral("install"), 1500);
    ASSERT_NO_FATAL_FAILURE(Start(options));
    Tablet(2).SetFailPattern(".*install.*");
    Tick({0, 1, 2});
    LaunchInstall();
    TDeviceListModel* model = m_Env->Model();
    const QModelIndex first = model->index(model->RowOf(Serial(0)));
    ASSERT_TRUE(WaitFor([&] { return first.data(TDeviceListModel::StepTextRole).toString() == "Installing"; }, 30000));
    const QString progress = first.data(TDeviceListModel::StepProgressRole).toString();
    EXPECT_TRUE(progress == "1/2" || progress == "2/2") << progress.toStdString();
    EXPECT_TRUE(first.data(Qt::ToolTipRole).toString().contains("Installing "))
        << first.data(Qt::ToolTipRole).toString();
    // The band across the tile's screen is drawn in the title bar's blue.
    const QRect cell = m_Env->TileRect(Serial(0));
    const QImage shot = m_Env->View()->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QPoint inBand = TDeviceTileView::PictureRect(cell).topLeft() + QPoint(30, kTileScreenArea.bottom() - 10);
    const QColor band = shot.pixelColor(int(inBand.x() * dpr), int(inBand.y() * dpr));
    EXPECT_LT(band.red(), 60) << band.name().toStdString();
    EXPECT_GT(band.blue(), 150) << band.name().toStdString();
    // The list says it in its state column.
    Form().SetTileSize(tsList);
    EXPECT_TRUE(model->StateText(model->RowOf(Serial(0))).startsWith("Installing"));
    Form().SetTileSize(tsLarge);

    ASSERT_TRUE(BatchesEnded());
    Form().UpdateTileActivities();
    const QModelIndex failed = model->index(model->RowOf(Serial(2)));
    EXPECT_TRUE(failed.data(TDeviceListModel::FailedRole).toBool());
    EXPECT_FALSE(failed.data(TDeviceListModel::BusyRole).toBool());
    EXPECT_FALSE(first.data(TDeviceListModel::BusyRole).toBool());
    EXPECT_FALSE(first.data(TDeviceListModel::FailedRole).toBool());
    const QString tip = failed.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(Serial(2) + "\nFailed: ")) << tip.toStdString();
    EXPECT_EQ(model->ResultText(model->RowOf(Serial(0))), "Succeeded");
    // The red mark at the top right of the picture (beside its white "!").
    const QImage after = m_Env->View()->viewport()->grab().toImage();
    const QPoint mark = TDeviceTileView::PictureRect(m_Env->TileRect(Serial(2))).topLeft() + QPoint(157, 16);
    const QColor red = after.pixelColor(int(mark.x() * dpr), int(mark.y() * dpr));
    EXPECT_GT(red.red(), 180) << red.name().toStdString();
    EXPECT_LT(red.green(), 80) << red.name().toStdString();

    QTest::mouseClick(Part<QPushButton>(Form(), "selectFailedButton"), Qt::LeftButton);
    EXPECT_EQ(model->CheckedDeviceIds(), QStringList({Serial(2)}));
    QTest::mouseClick(Part<QPushButton>(Form(), "selectIdleButton"), Qt::LeftButton);
    EXPECT_EQ(model->CheckedDeviceIds(), QStringList({Serial(0), Serial(1), Serial(2)}));
    // Deleting the completed tasks takes the marks with them.
    ClearFinishedTasks();
    Form().UpdateTileActivities();
    EXPECT_FALSE(failed.data(TDeviceListModel::FailedRole).toBool());
    QTest::mouseClick(Part<QPushButton>(Form(), "selectFailedButton"), Qt::LeftButton);
    EXPECT_TRUE(model->CheckedDeviceIds().isEmpty());
}
