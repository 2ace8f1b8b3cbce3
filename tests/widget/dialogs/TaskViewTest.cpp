// The task view over the program's task list, with tasks added and finished
// by other threads as batches do.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <optional>
#include <thread>

#include "AdbTestEnv.h"
#include "foundation/widgets/Choosers.h"
#include "DialogTestEnv.h"
#include "ui/FormTaskView.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskExport.h"
#include "tasks/TaskList.h"
#include "ui/TaskTableModel.h"
#include "ui/TitlePanel.h"
#include "tasks/BatchPlans.h"

namespace {

using C = TFormTaskView;

// Fixture shared by every test here: each test starts and ends with an empty global task list, so
// rows from one test never leak into the next. Helpers build tasks directly on g_TaskList, either
// as a batch records them or as planned steps, and read the view back column by column.
class TaskView : public ::testing::Test
{
protected:
    // Runs once for the whole suite, before any view is built, so every dialog here is laid out
    // under the same style.
    static void SetUpTestSuite() { EnsureAppStyle(); }
    void SetUp() override
    {
        // A failed environment stops the test here, before the task list is touched, and prints
        // the environment's own error text.
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        // Clearing before each test and again in TearDown keeps row counts exact even after a test
        // that fails part way.
        g_TaskList.Clear();
    }
    void TearDown() override { g_TaskList.Clear(); }

    // A task as a batch records it; finished when result is given.
    static TTaskHandle Task(const QString& file, const QString& name, std::optional<bool> result = {},
                            const QString& detail = {}, const QString& reason = {})
    {
        // A task left with no result stays as added, and the view shows it as "Executing" with an
        // empty result cell.
        TTaskHandle task = AddTask();
        SetTaskNames(task, file, name);
        // true finishes it successfully; false fails it with TFailureReason::None, so the view
        // shows the given reason text and keeps the detail for the tooltip and detail box.
        if (result && *result)
            FinishTask(task, true);
        else if (result)
            FailTask(task, TTaskEnd(TFailureReason::None, detail, reason));
        return task;
    }
    // A step of a tablet, planned by a batch (waiting until started).
    static TTaskHandle Step(const QString& serial, int no, const QString& file)
    {
        // Plans a single step for batch 1 and returns its handle. The name takes the tablet number
        // when it is positive and the serial otherwise, so Step("R52N30AB", 0, "d.apk") is named
        // "[R52N30AB] d.apk" and Step("S2", 2, "two.apk") is named "[2] two.apk".
        return g_TaskList
            .PlanSteps(1, {TStepPlan{.FileName = file,
                                     .TaskName = "[" + (no > 0 ? QString::number(no) : serial) + "] " + file,
                                     .DeviceId = serial,
                                     .DeviceNo = no,
                                     .Kind = TStepKind::Install}})
            .first();
    }

    static void Open(TFormTaskView& view)
    {
        view.show();
        // The view loads its rows when it is shown, so tests read cells only after the window has
        // been exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Waits for the next refresh of the open view.
    static bool NextRefresh(TFormTaskView& view)
    {
        // The count is taken before waiting so that only a load after this call counts. The result
        // is false if no load comes within the bound of 10000, and callers assert on it.
        const int nCount = view.LoadCount();
        return WaitFor([&] { return view.LoadCount() > nCount; }, 10000);
    }

    // Reads one column in the order the rows are shown, so filtering and sorting show up directly
    // in the result.
    static QStringList Column(TFormTaskView& view, int nColumn)
    {
        QStringList cells;
        for (int n = 0; n < view.ShownRowCount(); ++n)
            cells << view.ShownCell(n, nColumn);
        return cells;
    }

    // The columns fill the list's width exactly; the reason column keeps at least min.
    static void ExpectColumnsFit(TFormTaskView& view, int nMinReason)
    {
        // Adds the widths of all colCount columns and compares the sum with the viewport, which
        // gives the "fill exactly" check without a scroll bar.
        QTreeView* list = view.TaskList();
        int sum = 0;
        for (int n = 0; n < C::colCount; ++n)
            sum += list->columnWidth(n);
        // One pixel of slack above the viewport width is allowed for rounding when the widths are
        // shared out.
        EXPECT_LE(sum, list->viewport()->width() + 1);
        EXPECT_GE(list->columnWidth(C::colReason), nMinReason);
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }

    // Every fixture starts in English. Tests that switch language do so through this environment.
    TDialogTestEnv m_Env{"EN"};
};

// Even with nothing to delete, the delete button still shows its confirmation, and answering Yes
// leaves the view open and empty.
TEST_F(TaskView, EmptyListShowsHeadersAndDeleteStillAsks)
{
    TFormTaskView view;
    Open(view);
    // The view is modeless, so the tests can keep driving the task list from other threads while
    // it is shown.
    EXPECT_FALSE(view.isModal());
    EXPECT_EQ(view.minimumSize(), QSize(784, 561));
    EXPECT_EQ(view.TitlePanel()->Caption(), g_SrsLanguage->TaskViewTitle());
    EXPECT_EQ(view.DeleteButton()->text(), g_SrsLanguage->TaskViewBtnDelFinishedTask());
    EXPECT_EQ(view.ShownRowCount(), 0);
    const QAbstractItemModel* model = view.TaskList()->model();
    const auto caption = [&](int n) { return model->headerData(n, Qt::Horizontal).toString(); };
    EXPECT_EQ(caption(C::colTablet), "Tablet");
    EXPECT_EQ(caption(C::colFile), g_SrsLanguage->TaskViewColTaskFile());
    EXPECT_EQ(caption(C::colTaskName), g_SrsLanguage->TaskViewColTaskName());
    EXPECT_EQ(caption(C::colState), g_SrsLanguage->TaskViewColTaskState());
    EXPECT_EQ(caption(C::colResult), g_SrsLanguage->TaskViewColTaskResult());
    EXPECT_EQ(caption(C::colStartTime), "Started");
    EXPECT_EQ(caption(C::colEndTime), "Ended");
    EXPECT_EQ(caption(C::colReason), "Reason for failure");
    EXPECT_EQ(view.TotalsLabel()->text(), "Waiting 0 · Running 0 · Succeeded 0 · Failed 0 · Cancelled 0");
    EXPECT_FALSE(view.RetryButton()->isEnabled());

    // The script answers the next message box with Yes and records each request, so the prompt
    // text and its flags can be checked without a real modal loop.
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->TaskViewPromptConfirmDelTask());
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    EXPECT_EQ(view.ShownRowCount(), 0);
    EXPECT_TRUE(view.isVisible());
}

// Three tasks recorded as a batch records them (succeeded, failed, still running) plus two waiting
// steps are shown with every column filled as expected.
TEST_F(TaskView, RowsNameTheTabletAndShowEveryFieldAndTheReasonInTheOperatorsWords)
{
    // Installs the task texts for the current language, so the state and result words below match
    // the English strings.
    ApplyTaskTexts();
    const QDateTime before = QDateTime::currentDateTime();
    Task("a.apk", "[3] Install a.apk", true);
    Task("b.apk", "[3] Install b.apk", false, "Failure [INSTALL_FAILED_OLDER_SDK]\n  more lines\n",
         "APK not compatible with the tablet");
    Task("c.apk", "[4] Install c.apk");
    // Identical tablets without numbers are told apart by their serials.
    Step("R52N30AB", 0, "d.apk");
    Step("R52N30AC", 0, "d.apk");

    TFormTaskView view;
    Open(view);
    // Tasks made through Task carry no device, so their tablet cell is empty. Steps with number 0
    // show their serial, which is what tells the two otherwise identical d.apk rows apart.
    EXPECT_EQ(Column(view, C::colTablet), QStringList({"", "", "", "R52N30AB", "R52N30AC"}));
    EXPECT_EQ(Column(view, C::colFile), QStringList({"a.apk", "b.apk", "c.apk", "d.apk", "d.apk"}));
    EXPECT_EQ(Column(view, C::colTaskName).mid(0, 3),
              QStringList({"[3] Install a.apk", "[3] Install b.apk", "[4] Install c.apk"}));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Finished", "Finished", "Executing", "Waiting", "Waiting"}));
    // "Successed" is the exact word the view shows for a successful result, and the test expects
    // it spelled this way.
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Successed", "Failed", "", "", ""}));
    QTreeView* list = view.TaskList();
    // The result column must be wider than its longest word, so "Successed" is never cut off.
    EXPECT_GT(list->columnWidth(C::colResult), list->fontMetrics().horizontalAdvance("Successed"));
    // Totals count by state and result: the two planned steps are waiting, c.apk is running, a.apk
    // succeeded and b.apk failed.
    EXPECT_EQ(view.TotalsLabel()->text(), "Waiting 2 · Running 1 · Succeeded 1 · Failed 1 · Cancelled 0");
    // Retry is enabled once there is at least one failed row, and disabled in the empty list of
    // the first test.
    EXPECT_TRUE(view.RetryButton()->isEnabled());
    // The reason in the operator's words in the list; with adb's words in the hint.
    EXPECT_EQ(Column(view, C::colReason), QStringList({"", "APK not compatible with the tablet", "", "", ""}));
    // Row 1 is b.apk. Its tooltip joins the operator's reason and adb's detail on separate lines,
    // and the detail's trailing newline is dropped.
    const QModelIndex failed = view.Shown()->index(1, C::colReason);
    EXPECT_EQ(failed.data(Qt::ToolTipRole).toString(),
              "APK not compatible with the tablet\nFailure [INSTALL_FAILED_OLDER_SDK]\n  more lines");
    // A failure reason is drawn in a different colour from a success result, so it stands out in
    // the list.
    EXPECT_NE(failed.data(Qt::ForegroundRole).value<QBrush>().color(),
              view.Shown()->index(0, C::colResult).data(Qt::ForegroundRole).value<QBrush>().color());
    // Times: every begun row started; the executing one has not ended; waiting ones have not begun.
    const QStringList starts = Column(view, C::colStartTime);
    const QStringList ends = Column(view, C::colEndTime);
    // Only rows 0 to 2 have begun, so only they carry a start time. The check allows one second of
    // slack against the time taken before the tasks were added.
    for (int n = 0; n < 3; ++n) {
        const QTime start = QTime::fromString(starts.at(n), "HH:mm:ss");
        ASSERT_TRUE(start.isValid()) << starts.at(n).toStdString();
        EXPECT_GE(start.msecsSinceStartOfDay() / 1000, before.time().msecsSinceStartOfDay() / 1000 - 1);
    }
    EXPECT_FALSE(ends.at(0).isEmpty());
    EXPECT_TRUE(ends.at(2).isEmpty());
    EXPECT_TRUE(starts.at(3).isEmpty());

    // The detail box: the selected task in full, adb's words included.
    EXPECT_TRUE(view.DetailText().isEmpty());
    // Clicking a row fills the detail box. Before any click it is empty.
    ClickCell(list, 1, C::colFile);
    const QString detail = view.DetailText();
    EXPECT_TRUE(detail.startsWith("[3] Install b.apk\nStarted: ")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("Ended: "));
    EXPECT_TRUE(detail.endsWith("Reason for failure: APK not compatible with the tablet\n"
                                "Details: Failure [INSTALL_FAILED_OLDER_SDK]\n  more lines"))
        << detail.toStdString();
    // Row 2 is still executing, so its detail has no end time.
    ClickCell(list, 2, C::colFile);
    EXPECT_FALSE(view.DetailText().contains("Ended"));
    // At the default size the reason column keeps at least 220 pixels.
    ExpectColumnsFit(view, 220);
    MaybeSaveShot(&view, "dialog-task-view-en");
}

// Times from today show only the clock, and times from earlier days also show month and day. An
// invalid time gives an empty cell.
TEST_F(TaskView, TimeTextCarriesTheDateOnlyForEarlierDays)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(C::TimeText(QDateTime()), "");
    EXPECT_EQ(C::TimeText(now), now.toString("HH:mm:ss"));
    const QDateTime earlier = now.addDays(-3);
    EXPECT_EQ(C::TimeText(earlier), earlier.toString("MM-dd HH:mm:ss"));
}

// The refresh timer is single-shot and restarted after each load, so it only runs while the view
// is shown.
TEST_F(TaskView, RefreshesEverySecondWhileShownAndStopsWhenHidden)
{
    TFormTaskView view;
    // Before the view is shown no load has happened and the timer is idle.
    EXPECT_FALSE(view.RefreshTimer()->isActive());  // not before the first load
    Open(view);
    EXPECT_EQ(view.LoadCount(), 1);
    EXPECT_EQ(view.RefreshTimer()->interval(), 1000);
    EXPECT_TRUE(view.RefreshTimer()->isSingleShot());
    EXPECT_TRUE(view.RefreshTimer()->isActive());

    // A batch thread adds a task: it appears, executing, at the next refresh.
    TTaskHandle task;
    // The thread is joined before waiting, so the task is certainly in the list when the next
    // refresh runs.
    std::thread([&] { task = Task("pkg.a", "[1] Uninstall pkg.a"); }).join();
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Executing"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({""}));

    // Finishing from another thread also shows up on the next timed refresh, without any call on
    // the view.
    std::thread([&] { FinishTask(task, true); }).join();
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Finished"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Successed"}));
    EXPECT_TRUE(view.RefreshTimer()->isActive());

    // Closed (Escape), it only hides and stops refreshing; shown again, it loads at once.
    QTest::keyClick(&view, Qt::Key_Escape);
    // Escape hides the view without destroying it, and stopping the timer means a hidden view does
    // no work.
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), 2);
    EXPECT_FALSE(view.RefreshTimer()->isActive());
    // Added while hidden, this task is picked up by the load that showing the view again triggers.
    Task("late.apk", "[2] Install late.apk");
    const int nLoads = view.LoadCount();
    Open(view);
    // Showing the view again loads exactly once at once, instead of waiting for the timer.
    EXPECT_EQ(view.LoadCount(), nLoads + 1);
    EXPECT_EQ(view.ShownRowCount(), 2);
}

// 300 tasks, every third one finished, so deleting the finished ones later removes 100 rows and
// leaves 200.
TEST_F(TaskView, RefreshKeepsTheSelectedTaskAndScrollPositionAndUpdatesRowsInPlace)
{
    for (int n = 0; n < 300; ++n)
        Task(QString("file%1").arg(n), QString("[%1] Push file%1").arg(n),
             n % 3 == 0 ? std::optional<bool>(true) : std::nullopt);
    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.ShownRowCount(), 300);

    ClickCell(view.TaskList(), 5, C::colFile);
    ASSERT_EQ(view.SelectedRow(), 5);
    QScrollBar* bar = view.TaskList()->verticalScrollBar();
    // The list has to be long enough to scroll, or the check that the scroll position is kept
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int nScroll = bar->value();

    // Tasks change and arrive meanwhile: rows are updated in place, never rebuilt.
    QSignalSpy resets(view.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view.Model(), &QAbstractItemModel::rowsInserted);
    Task("late", "[9] Push late");
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(view.ShownRowCount(), 301);
    // The new task is appended at the end, so the selected row index and the scroll value stay
    // unchanged.
    EXPECT_EQ(view.SelectedRow(), 5);
    EXPECT_EQ(bar->value(), nScroll);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);

    // Deleting the completed tasks: the selected task (still executing) stays selected
    // wherever it now stands.
    TModalScript script;
    // Deletion is confirmed through the same message box, answered here with Yes.
    script.AnswerMessage(idYes);
    view.ActionDeleteFinishedTask();
    // 300 rows minus the 100 finished ones (file0, file3, ..., file297) leaves 200, plus the late
    // task makes 201.
    EXPECT_EQ(view.ShownRowCount(), 201);
    EXPECT_EQ(view.ShownCell(view.SelectedRow(), C::colFile), "file5");
    // Of file0 to file4, only file0 and file3 were finished, so file5 moves from row 5 to row 3.
    EXPECT_EQ(view.SelectedRow(), 3);  // left: file1, 2, 4, 5, ...
    EXPECT_FALSE(Column(view, C::colState).contains("Finished"));
    EXPECT_EQ(resets.count(), 0);
}

// The selected task follows its record, not its row index, through a deletion of 1500 separate
// rows.
TEST_F(TaskView, ALargeDeletionKeepsTheSelectedTaskSelected)
{
    // Every other task finished: thousands of separate runs of deleted rows, which the
    // view takes in one go; the selection stays on its task.
    for (int n = 0; n < 3000; ++n)
        Task(QString("file%1").arg(n), QString("[%1] Push file%1").arg(n),
             n % 2 == 0 ? std::optional<bool>(true) : std::nullopt);
    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.ShownRowCount(), 3000);
    // Selects by row index without a click. file11 is in row 11 because no rows have been removed
    // yet.
    view.SelectRow(11);
    ASSERT_EQ(view.ShownCell(view.SelectedRow(), C::colFile), "file11");
    TModalScript script;
    script.AnswerMessage(idYes);
    view.ActionDeleteFinishedTask();
    EXPECT_EQ(view.ShownRowCount(), 1500);
    ASSERT_GE(view.SelectedRow(), 0);
    EXPECT_EQ(view.ShownCell(view.SelectedRow(), C::colFile), "file11");
    // With every even-numbered file removed, the odd ones file1, 3, 5, 7, 9 come before file11, so
    // it now stands in row 5.
    EXPECT_EQ(view.SelectedRow(), 5);  // left: file1, 3, 5, 7, 9, 11, ...
}

// Only completed tasks (succeeded, failed, or finished under the other language) are deleted, and
// nothing is deleted unless the prompt is answered Yes.
TEST_F(TaskView, DeleteRemovesOnlyCompletedTasksAndOnlyOnYes)
{
    Task("done.apk", "[1] Install done.apk", true);
    Task("busy.apk", "[1] Install busy.apk");
    Task("bad.apk", "[2] Install bad.apk", false, "error: device offline");
    // A task finished under the other language's texts is completed too.
    m_Env.SetLanguage("CN");
    // Finished while the Chinese texts were set, so its state was recorded under those texts.
    // Deleting it still counts it as completed.
    Task("cn.apk", "[2] 安装 cn.apk", true);
    m_Env.SetLanguage("EN");

    TFormTaskView view;
    Open(view);
    ASSERT_EQ(view.ShownRowCount(), 4);
    {
        TModalScript script;
        // Answering No leaves both the view and the global list untouched, and the prompt was
        // shown exactly once.
        script.AnswerMessage(idNo);
        QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
        EXPECT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(view.ShownRowCount(), 4);
        EXPECT_EQ(g_TaskList.Count(), 4);
    }
    // A new script for the second click: the one in the block above went out of scope with its No
    // answer.
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(Column(view, C::colFile), QStringList({"busy.apk"}));
    EXPECT_EQ(g_TaskList.Count(), 1);
}

// Five steps on tablets 10, 2 and a serial-only tablet, driven into the five states, so each
// filter shows exactly one file and the tablet sort can be checked.
TEST_F(TaskView, StateFilterAndSortingByEveryColumn)
{
    ApplyTaskTexts();
    // Tablets numbered 10 and 2 and one without a number; one step of each state.
    const TTaskHandle a = Step("S10", 10, "one.apk");
    const TTaskHandle b = Step("S2", 2, "two.apk");
    const TTaskHandle c = Step("SERIAL", 0, "three.apk");
    const TTaskHandle d = Step("S2", 2, "four.apk");
    Step("S10", 10, "five.apk");
    // One step per state: a succeeds, b fails for lack of storage, c is cancelled before starting,
    // d runs, and five.apk keeps waiting.
    g_TaskList.StartTask(a);
    g_TaskList.FinishTask(a, true);
    g_TaskList.StartTask(b);
    g_TaskList.FailTask(b, TTaskEnd(TFailureReason::NoStorage));
    g_TaskList.CancelTask(c, TTaskEnd(TFailureReason::CancelledBeforeStart));
    g_TaskList.StartTask(d);

    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.TotalsLabel()->text(), "Waiting 1 · Running 1 · Succeeded 1 · Failed 1 · Cancelled 1");
    // Row 1 is two.apk. Its NoStorage reason is rendered from the failure reason, with no reason
    // text given.
    EXPECT_EQ(Column(view, C::colReason).at(1), "not enough storage on the tablet");
    const QStringList files = {"one.apk", "two.apk", "three.apk", "four.apk", "five.apk"};
    struct
    {
        int Filter;
        QStringList Files;
    } filters[] = {{C::flWaiting, {"five.apk"}}, {C::flRunning, {"four.apk"}},    {C::flSucceeded, {"one.apk"}},
                   {C::flFailed, {"two.apk"}},   {C::flCancelled, {"three.apk"}}, {C::flAll, files}};
    // Each filter constant is used directly as the combo box index, so their order has to match
    // the box's entries.
    for (const auto& f : filters) {
        view.FilterBox()->setCurrentIndex(f.Filter);
        EXPECT_EQ(Column(view, C::colFile), f.Files) << f.Filter;
    }

    // Numbers sort as numbers, tablets without one after them; a second click turns the order.
    QHeaderView* header = view.TaskList()->header();
    // Clicking ten pixels into the tablet header sorts ascending. Tablet numbers compare as
    // numbers, so 2 comes before 10, and the serial-only row comes last.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(C::colTablet) + 10, header->height() / 2));
    EXPECT_EQ(Column(view, C::colTablet), QStringList({"2", "2", "10", "10", "SERIAL"}));
    EXPECT_EQ(Column(view, C::colFile).mid(0, 2), QStringList({"two.apk", "four.apk"}));  // the list's order kept
    // Descending order puts the serial-only row first, so serials sort above every number.
    view.TaskList()->sortByColumn(C::colTablet, Qt::DescendingOrder);
    EXPECT_EQ(Column(view, C::colTablet).first(), "SERIAL");
    view.TaskList()->sortByColumn(C::colFile, Qt::AscendingOrder);
    EXPECT_EQ(Column(view, C::colFile), QStringList({"five.apk", "four.apk", "one.apk", "three.apk", "two.apk"}));
    // Sorted and filtered rows still follow the list as it changes.
    view.FilterBox()->setCurrentIndex(C::flSucceeded);
    // d finishes after the sort and filter are set, and an explicit load shows it under
    // "succeeded" in file order: four.apk before one.apk.
    g_TaskList.FinishTask(d, true);
    view.ActionLoadTask();
    EXPECT_EQ(Column(view, C::colFile), QStringList({"four.apk", "one.apk"}));
}

// 400 finished tasks come first, so the running task at row 400 is only visible if the view
// scrolls to it when it opens.
TEST_F(TaskView, OpensAtTheRunningStepsAndColumnsFitNarrowAndWideWindows)
{
    for (int n = 0; n < 400; ++n)
        Task(QString("done%1").arg(n), QString("[%1] Install done%1.apk").arg(n % 40), true);
    Task("running.apk", "[7] Install running.apk to the tablet with a rather long name");
    for (int n = 0; n < 50; ++n)
        Step(QString("S%1").arg(n), n + 1, "later.apk");

    TFormTaskView view;
    Open(view);
    // Row 400 is the running task. It was made by Task, so it has no device and its first cell is
    // empty.
    const QModelIndex running = view.Shown()->index(400, 0);
    ASSERT_EQ(running.data().toString(), "");
    ASSERT_EQ(view.ShownCell(400, C::colFile), "running.apk");
    // The running row's rectangle overlaps the viewport, so the view opened scrolled to it.
    EXPECT_TRUE(view.TaskList()->viewport()->rect().intersects(view.TaskList()->visualRect(running)));
    ExpectColumnsFit(view, 220);
    // At the smallest size the file and task columns give way, the reason keeps its room.
    view.resize(view.minimumSize());
    // Processing events lets the resize reach the list before the column widths are read.
    QCoreApplication::processEvents();
    ExpectColumnsFit(view, 180);
    EXPECT_GE(view.TaskList()->columnWidth(C::colTaskName), 100);
    // In a wide window the extra width goes to the reason column, which gets at least 500 pixels.
    view.resize(1600, 700);
    QCoreApplication::processEvents();
    ExpectColumnsFit(view, 500);
}

// The export writes the rows shown, every column, as CSV. The file is checked byte by byte after a
// scripted save chooser and message.
TEST_F(TaskView, ExportWritesTheShownRowsWithEveryColumnInUtf8WithBom)
{
    m_Env.SetLanguage("CN");
    ApplyTaskTexts();
    // A serial-only step, started and failed with NoStorage and adb's message, gives row 1 of the
    // export.
    const TTaskHandle step = Step("R52N30AB", 0, QString::fromUtf8("语文课本.pdf"));
    g_TaskList.StartTask(step);
    g_TaskList.FailTask(step, TTaskEnd(TFailureReason::NoStorage,
                                       "adb: error: failed to copy: remote write failed: No space left on device"));
    Task("ok.apk", QString::fromUtf8("[5] 安装App：[ok.apk]"), true);

    TFormTaskView view;
    Open(view);
    QTemporaryDir dir;
    const QString file = dir.filePath("tasks.csv");
    {
        TModalScript script;
        // Two answers, used in order: the save chooser returns the path, then the message
        // reporting the export is answered OK.
        script.AnswerSaveFile(file).AnswerMessage(idOk);
        QTest::mouseClick(view.ExportButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 2);
        EXPECT_EQ(script.Requests()[0].Kind, TModalKind::PickSaveFile);
        EXPECT_TRUE(script.Requests()[0].StartDir.endsWith(".csv"));
        EXPECT_TRUE(script.Requests()[1].Text.contains(file)) << script.Requests()[1].Text.toStdString();
    }
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The first three bytes are checked as a prefix and then dropped with mid(3) before the text
    // is parsed. Lines end in CRLF.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The header is split on plain commas, so this count holds only while no header text contains
    // a comma.
    EXPECT_EQ(lines[0].split(',').size(), csvColumnCount);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("平板,序列号,批次,步骤,"))) << lines[0].toStdString();
    // For a serial-only step both the tablet and serial cells hold the serial. The batch is 1 and
    // the step is 1 of 1.
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("R52N30AB,R52N30AB,1,1/1,语文课本.pdf,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8("平板存储空间不足")));
    EXPECT_TRUE(lines[1].endsWith("adb: error: failed to copy: remote write failed: No space left on device"));

    // Only the rows shown: the failed one.
    view.SetFilter(C::flFailed);
    {
        TModalScript script;
        script.AnswerSaveFile(file).AnswerMessage(idOk);
        view.ActionExportCsv();
    }
    // The file is closed and opened again so the read sees the file the second export wrote, not
    // the old contents.
    csv.close();  // the export replaced the file
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Header plus the single failed row gives two lines.
    EXPECT_EQ(QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts).size(), 2);
    // A file that cannot be written is said so; a cancelled chooser writes nothing.
    {
        // A path in a folder that does not exist cannot be written. The second request is the
        // message shown, with its icon bits equal to mbIconError.
        TModalScript script;
        script.AnswerSaveFile(dir.filePath("no/such/folder/tasks.csv")).AnswerMessage(idOk);
        view.ActionExportCsv();
        ASSERT_EQ(script.Requests().size(), 2);
        EXPECT_EQ(script.Requests()[1].Flags & 0xF0, mbIconError);
    }
    {
        // No save path is scripted here, so the chooser is the only request and no second message
        // follows.
        TModalScript script;
        view.ActionExportCsv();
        EXPECT_EQ(script.Requests().size(), 1);
    }
}

// An uninstall batch, one tablet at a time, whose first tablet takes two minutes
// to answer: a running step and a waiting one.
class TaskViewCancel : public TaskView
{
protected:
    // Builds a two-tablet uninstall batch whose first tablet answers uninstall after 120000 ms.
    // When SetUp returns, one step is running and the other is waiting.
    void SetUp() override
    {
        TaskView::SetUp();
        TAdbTestOptions options;
        options.Tablets = 2;
        m_Adb = std::make_unique<TAdbTestEnv>(options);
        ASSERT_TRUE(m_Adb->Ok()) << m_Adb->Error().toStdString();
        // Only the uninstall command is slowed, and only on tablet 0. Every other command keeps
        // the fast timings.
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
        // Devices are numbered 1 and 2, which is why the tablet column reads "1" and "2" in the
        // tests below.
        auto* batch = CreateBatch(TBatchOrder(TStepKind::Uninstall, {"com.example.notes"}, 1), devices, TAdbClient());
        m_nBatchId = batch->BatchId();
        batch->Start();
        // Waiting for one executing task makes sure the slow uninstall has begun before any test
        // opens the view.
        ASSERT_TRUE(WaitFor([] { return g_TaskList.ExecutingCount() == 1; }));
    }
    void TearDown() override
    {
        // Cancelling before waiting makes the two-minute command end at once, so TearDown does not
        // wait it out.
        CancelBatch(m_nBatchId);
        EXPECT_TRUE(testsupport::WaitWorkersEnded());
        // The simulated tablets are dropped only after the workers have ended, and the task list
        // is cleared last by the base TearDown.
        m_Adb.reset();
        TaskView::TearDown();
    }

    std::unique_ptr<TAdbTestEnv> m_Adb;
    int m_nBatchId = 0;
};

// Cancelling is confirmed first. No leaves the batch running, and Yes stops the running step and
// records the waiting one as cancelled without running it.
TEST_F(TaskViewCancel, CancelBatchAsksThenEndsTheRunningStepAndTheWaitingOnes)
{
    Task("other.apk", "[9] a step of no batch", true);
    TFormTaskView view;
    Open(view);
    // Row 0: the batch's running step; row 1: its waiting step; row 2: the step of no batch.
    ASSERT_EQ(view.ShownRowCount(), 3);
    EXPECT_EQ(Column(view, C::colState), QStringList({"Executing", "Waiting", "Finished"}));
    EXPECT_EQ(Column(view, C::colTablet), QStringList({"1", "2", ""}));
    // Only a row of a running batch can be cancelled.
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    // Row 2 belongs to no batch, so selecting it keeps the cancel button disabled.
    ClickCell(view.TaskList(), 2, C::colFile);
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    ClickCell(view.TaskList(), 0, C::colFile);
    EXPECT_TRUE(view.CancelBatchButton()->isEnabled());
    MaybeSaveShot(&view, "dialog-task-view-running-en");
    {
        // Answered No, the prompt still states how many running tasks would be stopped, here one,
        // and the batch keeps running.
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
    // The workers have ended, so the batch is no longer running. The view shows this only after
    // its next refresh.
    EXPECT_FALSE(IsBatchRunning(m_nBatchId));
    ASSERT_TRUE(NextRefresh(view));
    ASSERT_EQ(view.ShownRowCount(), 3);
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Cancelled", "Cancelled", "Successed"}));
    EXPECT_TRUE(view.ShownCell(0, C::colReason).startsWith("batch cancelled while the step ran"));
    EXPECT_EQ(view.ShownCell(1, C::colReason), "batch cancelled, the step was not carried out");
    EXPECT_TRUE(view.ShownCell(1, C::colTaskName).startsWith("[2] "));
    EXPECT_FALSE(view.CancelBatchButton()->isEnabled());
    // Tablet 1 never received an uninstall command, which proves the waiting step was cancelled
    // without running.
    EXPECT_EQ(m_Adb->Tablet(1).CommandLog().filter("uninstall").size(), 0);
    ClickCell(view.TaskList(), 0, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cancelled-en");
}

// The same cancellation with the Chinese texts: the button caption and the cancelled result come
// from the language set before the view is built.
TEST_F(TaskViewCancel, ChineseTexts)
{
    m_Env.SetLanguage("CN");
    ApplyTaskTexts();
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.CancelBatchButton()->text(), QString::fromUtf8("取消批量任务"));
    ClickCell(view.TaskList(), 0, C::colFile);
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(view.CancelBatchButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitWorkersEnded());
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(view.ShownCell(1, C::colResult), QString::fromUtf8("已取消"));
    ClickCell(view.TaskList(), 1, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cancelled-cn");
}

// 5000 rows: odd-numbered tasks stay running, tasks numbered by multiples of 4 succeed, and the
// other even ones fail.
TEST_F(TaskView, ThousandsOfRows)
{
    for (int n = 0; n < 5000; ++n)
        Task(QString("f%1").arg(n), QString("[%1] step").arg(n % 50),
             n % 2 == 0 ? std::optional<bool>(n % 4 == 0) : std::nullopt);
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.ShownRowCount(), 5000);
    EXPECT_EQ(view.ShownCell(4999, C::colFile), "f4999");
    // A timed refresh over 5000 unchanged rows keeps the count, so refreshes do not duplicate
    // rows.
    ASSERT_TRUE(NextRefresh(view));
    EXPECT_EQ(view.ShownRowCount(), 5000);
    // Hiding stops the refresh timer, and the short wait lets any pending timer event run before
    // the view is destroyed.
    view.hide();
    // Nothing of the hidden view runs on.
    QTest::qWait(50);
}

// Chinese headers, states and totals, with rows built from Chinese task names.
TEST_F(TaskView, ChineseTexts)
{
    m_Env.SetLanguage("CN");
    ApplyTaskTexts();
    Task("a.apk", QString::fromUtf8("[3] 安装App：[a.apk] 到设备 [Simfarm-SimTab 10]"), true);
    Task("b.apk", QString::fromUtf8("[3] 安装App：[b.apk] 到设备 [Simfarm-SimTab 10]"), false,
         "adb: failed to install b.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]",
         QString::fromUtf8("平板存储空间不足"));
    Task("c.apk", QString::fromUtf8("[4] 安装App：[c.apk] 到设备 [Simfarm-SimTab 8]"));
    Step("R52N30AB", 0, "d.apk");
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(view.TaskList()->model()->headerData(C::colStartTime, Qt::Horizontal).toString(),
              QString::fromUtf8("开始时间"));
    EXPECT_EQ(view.ShownCell(0, C::colState), g_SrsLanguage->SystemTaskStateFinished());
    EXPECT_EQ(view.ShownCell(3, C::colState), QString::fromUtf8("等待中"));
    EXPECT_EQ(view.TotalsLabel()->text(), QString::fromUtf8("等待 1 · 执行中 1 · 成功 1 · 失败 1 · 已取消 0"));
    ClickCell(view.TaskList(), 1, C::colFile);
    MaybeSaveShot(&view, "dialog-task-view-cn");
}

}  // namespace

namespace {

// Rows recorded in Chinese read in English once the language changes: the main
// window builds the view again, and every cell is rendered from the record.
TEST_F(TaskView, RowsRecordedInOneLanguageReadInTheOtherAfterASwitch)
{
    // The failure is recorded while the Chinese texts are set, then the same records are shown
    // again under English.
    m_Env.SetLanguage("CN");
    ApplyTaskTexts();
    // Every step is on tablet 7 with the name Tab-07, so the English task names below are built
    // from the number, the kind and the device name.
    const auto step = [](TStepKind kind, const QString& item) {
        return TStepPlan{.FileName = item, .DeviceId = "R52N30AB", .DeviceNo = 7, .Kind = kind, .DeviceName = "Tab-07"};
    };
    // The install step is started and failed. The recycle step stays waiting.
    const QList<TTaskHandle> tasks =
        g_TaskList.PlanSteps(1, {step(TStepKind::Install, "a.apk"), step(TStepKind::Recycle, "syncfile/*")});
    g_TaskList.StartTask(tasks[0]);
    g_TaskList.FailTask(tasks[0], TTaskEnd(TFailureReason::NoStorage, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"));
    {
        // This first view is scoped so that it is destroyed before the language changes, and a
        // fresh view is built afterwards.
        TFormTaskView view;
        Open(view);
        EXPECT_EQ(view.ShownCell(0, C::colReason), QString::fromUtf8("平板存储空间不足"));
        EXPECT_EQ(view.ShownCell(0, C::colResult), QString::fromUtf8("失败"));
    }

    // Rebuilt under English, the task names, states, result, reason and tooltip all come out in
    // English, while adb's detail stays as recorded.
    m_Env.SetLanguage("EN");
    ApplyTaskTexts();
    TFormTaskView view;
    Open(view);
    EXPECT_EQ(Column(view, C::colTaskName), QStringList({"[7] Install App: [a.apk] to devices: [Tab-07]",
                                                         "[7] Recycling files on device: [Tab-07]"}));
    EXPECT_EQ(Column(view, C::colState), QStringList({"Finished", "Waiting"}));
    EXPECT_EQ(Column(view, C::colResult), QStringList({"Failed", ""}));
    EXPECT_EQ(Column(view, C::colReason), QStringList({"not enough storage on the tablet", ""}));
    EXPECT_EQ(view.Shown()->index(0, C::colReason).data(Qt::ToolTipRole).toString(),
              "not enough storage on the tablet\nFailure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
    ClickCell(view.TaskList(), 0, C::colFile);
    EXPECT_TRUE(view.DetailText().startsWith("[7] Install App: [a.apk] to devices: [Tab-07]\n"))
        << view.DetailText().toStdString();
    EXPECT_TRUE(view.DetailText().contains("Reason for failure: not enough storage on the tablet"));
}

}  // namespace
