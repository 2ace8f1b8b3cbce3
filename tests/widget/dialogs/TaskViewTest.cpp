// The task view over the program's task list, with tasks added and finished
// by other threads as batches do.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <thread>

#include "AdbTestEnv.h"
#include "CheckListPanel.h"
#include "DialogTestEnv.h"
#include "FormTaskView.h"
#include "ModalScript.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "TaskList.h"
#include "TitlePanel.h"
#include "UninstallAppThread.h"

namespace {

using C = TFormTaskView;

class TaskView : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAppStyle(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        g_TaskList.Clear();
    }
    void TearDown() override { g_TaskList.Clear(); }

    // A task as a batch records it; finished when result is given.
    static TTaskHandle Task(const QString& file, const QString& name, std::optional<bool> result = {},
                            const QString& detail = {})
    {
        TTaskHandle task = AddTask();
        SetTaskNames(task, file, name);
        if (result)
            FinishTask(task, *result, detail);
        return task;
    }

    void Open(TFormTaskView& view)
    {
        view.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Waits for the next refresh of the open view.
    static bool NextRefresh(TFormTaskView& view)
    {
        const int nCount = view.LoadCount();
        return WaitFor([&] { return view.LoadCount() > nCount; }, 10000);
    }

    static QStringList Column(TFormTaskView& view, int nColumn)
    {
        QStringList cells;
        for (int n = 0; n < view.TaskList()->RowCount(); ++n)
            cells << view.TaskList()->Cell(n, nColumn);
        return cells;
    }

    static int Selected(TFormTaskView& view)
    {
        const auto items = view.TaskList()->List()->selectedItems();
        return items.isEmpty() ? -1 : view.TaskList()->List()->indexOfTopLevelItem(items.first());
    }

    TDialogTestEnv m_Env{"EN"};
};

TEST_F(TaskView, EmptyListShowsHeadersAndDeleteStillAsks)
{
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.size(), QSize(784, 561));
    EXPECT_EQ(view.TitlePanel()->Caption(), g_SrsLanguage->TaskViewTitle());
    EXPECT_EQ(view.DeleteButton()->text(), g_SrsLanguage->TaskViewBtnDelFinishedTask());
    EXPECT_EQ(view.TaskList()->RowCount(), 0);
    QTreeWidgetItem* header = view.TaskList()->List()->headerItem();
    EXPECT_EQ(header->text(C::colFile), g_SrsLanguage->TaskViewColTaskFile());
    EXPECT_EQ(header->text(C::colTaskName), g_SrsLanguage->TaskViewColTaskName());
    EXPECT_EQ(header->text(C::colState), g_SrsLanguage->TaskViewColTaskState());
    EXPECT_EQ(header->text(C::colResult), g_SrsLanguage->TaskViewColTaskResult());
    EXPECT_EQ(header->text(C::colStartTime), "Started");
    EXPECT_EQ(header->text(C::colEndTime), "Ended");
    EXPECT_EQ(header->text(C::colFailure), "Reason for failure");
    EXPECT_EQ(view.TaskList()->List()->columnWidth(C::colFile), 200);
    EXPECT_EQ(view.TaskList()->List()->columnWidth(C::colTaskName), 400);

    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->TaskViewPromptConfirmDelTask());
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    EXPECT_EQ(view.TaskList()->RowCount(), 0);
    EXPECT_TRUE(view.isVisible());
}

TEST_F(TaskView, RowsShowEveryFieldAndTheReasonOfAFailure)
{
    const QDateTime before = QDateTime::currentDateTime();
    Task("a.apk", "[3] Install a.apk", true);
    Task("b.apk", "[3] Install b.apk", false, "Failure [INSTALL_FAILED_OLDER_SDK]\n  more lines\n");
    Task("c.apk", "[4] Install c.apk");

    TFormTaskView view;
    Open(view);
    EXPECT_EQ(Column(view, C::colFile), QStringList({"a.apk", "b.apk", "c.apk"}));
    EXPECT_EQ(Column(view, C::colTaskName),
              QStringList({"[3] Install a.apk", "[3] Install b.apk", "[4] Install c.apk"}));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Finished", "Finished", "Executing"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Successed", "Failed", ""}));
    QTreeWidget* list = view.TaskList()->List();
    EXPECT_GT(list->columnWidth(C::colResult), list->fontMetrics().horizontalAdvance("Successed"));
    // The reason on one line in the list, whole in the hint.
    EXPECT_EQ(Column(view, C::colFailure),
              QStringList({"", "Failure [INSTALL_FAILED_OLDER_SDK] more lines", ""}));
    QTreeWidgetItem* failed = view.TaskList()->List()->topLevelItem(1);
    EXPECT_EQ(failed->toolTip(C::colFailure), "Failure [INSTALL_FAILED_OLDER_SDK]\n  more lines");
    EXPECT_NE(failed->foreground(C::colResult).color(), view.TaskList()->List()->topLevelItem(0)->foreground(C::colResult).color());
    // Times: every row started; the executing one has not ended.
    const QStringList starts = Column(view, C::colStartTime);
    const QStringList ends = Column(view, C::colEndTime);
    for (int n = 0; n < 3; ++n) {
        const QTime start = QTime::fromString(starts.at(n), "HH:mm:ss");
        ASSERT_TRUE(start.isValid()) << starts.at(n).toStdString();
        EXPECT_GE(start.msecsSinceStartOfDay() / 1000, before.time().msecsSinceStartOfDay() / 1000 - 1);
    }
    EXPECT_FALSE(ends.at(0).isEmpty());
    EXPECT_TRUE(ends.at(2).isEmpty());

    // The detail line: the selected task in full.
    EXPECT_TRUE(view.DetailLabel()->text().isEmpty());
    ClickRow(view.TaskList(), 1, C::colFile);
    const QString detail = view.DetailLabel()->text();
    EXPECT_TRUE(detail.startsWith("[3] Install b.apk\nStarted: ")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("Ended: "));
    EXPECT_TRUE(detail.endsWith("Reason for failure: Failure [INSTALL_FAILED_OLDER_SDK]\n  more lines"));
    ClickRow(view.TaskList(), 2, C::colFile);
    EXPECT_FALSE(view.DetailLabel()->text().contains("Ended"));
    MaybeSaveShot(&view, "dialog-task-view-en");
}

TEST_F(TaskView, TimeTextCarriesTheDateOnlyForEarlierDays)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(C::TimeText(QDateTime()), "");
    EXPECT_EQ(C::TimeText(now), now.toString("HH:mm:ss"));
    const QDateTime earlier = now.addDays(-3);
    EXPECT_EQ(C::TimeText(earlier), earlier.toString("MM-dd HH:mm:ss"));
}

TEST_F(TaskView, RefreshesEverySecondWhileBatchesWork)
{
    TFormTaskView view;
    EXPECT_FALSE(view.RefreshTimer()->isActive());  // not before the first load
    Open(view);
    EXPECT_EQ(view.LoadCount(), 1);
    EXPECT_EQ(view.RefreshTimer()->interval(), 1000);
    EXPECT_TRUE(view.RefreshTimer()->isSingleShot());
    EXPECT_TRUE(view.RefreshTimer()->isActive());

    // A batch thread adds a task: it appears, executing, at the next refresh.
    TTaskHandle task;
    std::thread([&] { task = Task("pkg.a", "[1] Uninstall pkg.a"); }).join();
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Executing"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({""}));

    std::thread([&] { FinishTask(task, true); }).join();
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Finished"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Successed"}));
    EXPECT_TRUE(view.RefreshTimer()->isActive());
}

TEST_F(TaskView, RefreshKeepsSelectedRowAndScrollPositionAndRowsInPlace)
{
    for (int n = 0; n < 300; ++n)
        Task(QString("file%1").arg(n), QString("[%1] Push file%1").arg(n), n % 3 == 0 ? std::optional<bool>(true) : std::nullopt);
    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.TaskList()->RowCount(), 300);

    ClickRow(view.TaskList(), 5, C::colFile);
    ASSERT_EQ(Selected(view), 5);
    QScrollBar* bar = view.TaskList()->List()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int nScroll = bar->value();
    QTreeWidgetItem* firstItem = view.TaskList()->List()->topLevelItem(0);

    // Tasks change and arrive meanwhile.
    Task("late", "[9] Push late");
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(view.TaskList()->RowCount(), 301);
    EXPECT_EQ(Selected(view), 5);
    EXPECT_EQ(bar->value(), nScroll);
    // Rows are updated in place, not rebuilt.
    EXPECT_EQ(view.TaskList()->List()->topLevelItem(0), firstItem);

    // Deleting the completed tasks: the same index stays selected, now another task.
    TModalScript script;
    script.AnswerMessage(idYes);
    view.ActionDeleteFinishedTask();
    EXPECT_EQ(view.TaskList()->RowCount(), 201);
    EXPECT_EQ(Selected(view), 5);
    EXPECT_EQ(view.TaskList()->Cell(5, C::colFile), "file8");  // left: file1, 2, 4, 5, 7, 8, ...
    EXPECT_FALSE(Column(view, C::colState).contains("Finished"));
}

TEST_F(TaskView, DeleteRemovesOnlyCompletedTasksAndOnlyOnYes)
{
    Task("done.apk", "[1] Install done.apk", true);
    Task("busy.apk", "[1] Install busy.apk");
    Task("bad.apk", "[2] Install bad.apk", false, "error: device offline");
    // A task finished under the other language's texts is completed too.
    m_Env.SetLanguage("CN");
    Task("cn.apk", "[2] 安装 cn.apk", true);
    m_Env.SetLanguage("EN");

    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.TaskList()->RowCount(), 4);
    {
        TModalScript script;
        script.AnswerMessage(idNo);
        QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
        EXPECT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(view.TaskList()->RowCount(), 4);
        EXPECT_EQ(g_TaskList.Count(), 4);
    }
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(Column(view, C::colFile), QStringList({"busy.apk"}));
    EXPECT_EQ(g_TaskList.Count(), 1);
}

// An uninstall batch, one tablet at a time, whose first tablet takes two minutes
// to answer: a running step and a waiting one.
class TaskViewCancel : public TaskView
{
protected:
    void SetUp() override
    {
        TaskView::SetUp();
        TAdbTestOptions options;
        options.Tablets = 2;
        m_Adb = std::make_unique<TAdbTestEnv>(options);
        ASSERT_TRUE(m_Adb->Ok()) << m_Adb->Error().toStdString();
        TSimTiming slow = TSimTiming::Fast();
        slow.CommandLatencyMs.insert("uninstall", 120000);
        m_Adb->Tablet(0).SetTiming(slow);
        TDeviceList devices;
        for (int i = 0; i < 2; ++i) {
            auto info = std::make_shared<TDeviceInfo>();
            info->DeviceId = m_Adb->Serial(i);
            info->DeviceNo = i + 1;
            info->DeviceName = QStringLiteral("SimTab %1").arg(i + 1);
            devices.append(info);
        }
        auto* batch = new TUninstallAppThread(devices, {"com.example.notes"}, TAdbClient(), 1);
        m_nBatchId = batch->BatchId();
        batch->Start();
        ASSERT_TRUE(WaitFor([] { return g_TaskList.ExecutingCount() == 1; }));
    }
    void TearDown() override
    {
        CancelBatch(m_nBatchId);
        EXPECT_TRUE(testsupport::WaitWorkersEnded());
        m_Adb.reset();
        TaskView::TearDown();
    }

    std::unique_ptr<TAdbTestEnv> m_Adb;
    int m_nBatchId = 0;
};

TEST_F(TaskViewCancel, CancelBatchAsksThenEndsTheRunningStepAndTheWaitingOnes)
{
    Task("other.apk", "[9] a step of no batch", true);
    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.TaskList()->RowCount(), 2);
    // Only a row of a running batch can be cancelled.
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    // Row 0: the batch's running step; row 1: the step of no batch.
    ClickRow(view.TaskList(), 1, C::colFile);
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    ClickRow(view.TaskList(), 0, C::colFile);
    EXPECT_TRUE(view.CancelBatchButton()->isEnabled());
    MaybeSaveShot(&view, "dialog-task-view-running-en");
    {
        TModalScript script;
        script.AnswerMessage(idNo);
        QTest::mouseClick(view.CancelBatchButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_TRUE(script.Requests().at(0).Text.contains("Its running tasks (1) are stopped"))
            << script.Requests().at(0).Text.toStdString();
        EXPECT_TRUE(IsBatchRunning(m_nBatchId));
    }
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.CancelBatchButton(), Qt::LeftButton);
    // The running adb command is ended at once, and the second tablet's step is
    // recorded as cancelled without running: the batch ends long before two minutes.
    ASSERT_TRUE(testsupport::WaitWorkersEnded());
    EXPECT_FALSE(IsBatchRunning(m_nBatchId));
    ASSERT_TRUE(NextRefresh(view));
    ASSERT_EQ(view.TaskList()->RowCount(), 3);
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Cancelled", "Successed", "Cancelled"}));
    EXPECT_TRUE(view.TaskList()->Cell(0, C::colFailure).startsWith("batch cancelled while the step ran"));
    EXPECT_EQ(view.TaskList()->Cell(2, C::colFailure), "batch cancelled, the step was not carried out");
    EXPECT_TRUE(view.TaskList()->Cell(2, C::colTaskName).startsWith("[2] "));
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    EXPECT_EQ(m_Adb->Tablet(1).CommandLog().filter("uninstall").size(), 0);
    ClickRow(view.TaskList(), 0, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cancelled-en");
}

TEST_F(TaskViewCancel, ChineseTexts)
{
    m_Env.SetLanguage("CN");
    ApplyTaskTexts();
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.CancelBatchButton()->text(), QString::fromUtf8("取消批量任务"));
    ClickRow(view.TaskList(), 0, C::colFile);
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.CancelBatchButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitWorkersEnded());
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(view.TaskList()->Cell(1, C::colResult), QString::fromUtf8("已取消"));
    ClickRow(view.TaskList(), 1, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cancelled-cn");
}

TEST_F(TaskView, ThousandsOfRowsAndClosing)
{
    for (int n = 0; n < 5000; ++n)
        Task(QString("f%1").arg(n), QString("[%1] step").arg(n % 50), n % 2 == 0 ? std::optional<bool>(n % 4 == 0) : std::nullopt);
    {
        TFormTaskView view;
        Open(view);
        EXPECT_EQ(view.TaskList()->RowCount(), 5000);
        EXPECT_EQ(view.TaskList()->Cell(4999, C::colFile), "f4999");
        ASSERT_TRUE(NextRefresh(view));
        EXPECT_EQ(view.TaskList()->RowCount(), 5000);
        QTest::keyClick(&view, Qt::Key_Escape);
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(view.result(), 2);
    }
    // Nothing of the closed view runs on.
    QTest::qWait(50);
}

TEST_F(TaskView, ChineseTexts)
{
    m_Env.SetLanguage("CN");
    Task("a.apk", QString::fromUtf8("[3] 安装App：[a.apk] 到设备 [Simfarm-SimTab 10]"), true);
    Task("b.apk", QString::fromUtf8("[3] 安装App：[b.apk] 到设备 [Simfarm-SimTab 10]"), false,
         "adb: failed to install b.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
    Task("c.apk", QString::fromUtf8("[4] 安装App：[c.apk] 到设备 [Simfarm-SimTab 8]"));
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.TaskList()->List()->headerItem()->text(C::colStartTime), QString::fromUtf8("开始时间"));
    EXPECT_EQ(view.TaskList()->Cell(0, C::colState), g_SrsLanguage->SystemTaskStateFinished());
    ClickRow(view.TaskList(), 1, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cn");
}

} // namespace
