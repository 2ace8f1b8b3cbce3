// The task list: states and results in the catalogue's texts, the finished flag
// beside them, deleting completed tasks, handles that outlive their rows, and
// access from many threads at once.
#include "tasks/TaskList.h"
#include "tasks/TaskExport.h"
#include "tasks/TileActivity.h"

#include "device/DeviceModel.h"

#include "foundation/SrsLanguage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

struct TaskListTest : ::testing::Test
{
    TTaskList list;
    void SetUp() override { list.SetTaskTexts("Executing", "Finished", "Successed", "Failed"); }
};

}  // namespace

TEST_F(TaskListTest, ATaskIsVisibleAtOnceThenNamedThenFinishedOnce)
{
    const QDateTime before = QDateTime::currentDateTime();
    const TTaskHandle task = list.AddTask();
    ASSERT_EQ(list.Count(), 1);
    TTaskInfo row = list.TaskRows().at(0);
    EXPECT_EQ(row.State, "Executing");
    EXPECT_EQ(row.FileName, "");
    EXPECT_EQ(row.TaskName, "");
    EXPECT_EQ(row.Result, "");
    EXPECT_FALSE(row.Finished);
    EXPECT_GE(row.StartTime, before);
    EXPECT_FALSE(row.EndTime.isValid());

    list.SetTaskNames(task, "a.apk", "[3] Install App: [a.apk] to devices: [X]");
    list.FinishTask(task, false, "Failure [INSTALL_FAILED_INVALID_APK]");
    row = task.Info();
    EXPECT_EQ(row.FileName, "a.apk");
    EXPECT_EQ(row.TaskName, "[3] Install App: [a.apk] to devices: [X]");
    EXPECT_EQ(row.State, "Finished");
    EXPECT_EQ(row.Result, "Failed");
    EXPECT_EQ(row.FailureDetail, "Failure [INSTALL_FAILED_INVALID_APK]");
    EXPECT_TRUE(row.Finished);
    EXPECT_FALSE(row.Succeeded);
    EXPECT_GE(row.EndTime, row.StartTime);

    // A second finish changes nothing: a task finishes exactly once.
    list.FinishTask(task, true);
    EXPECT_EQ(task.Info().Result, "Failed");
    EXPECT_EQ(task.Info().EndTime, row.EndTime);

    // A success keeps no detail.
    const TTaskHandle ok = list.AddTask();
    list.FinishTask(ok, true, "ignored");
    EXPECT_EQ(ok.Info().Result, "Successed");
    EXPECT_EQ(ok.Info().FailureDetail, "");

    // A null handle is harmless.
    list.FinishTask(TTaskHandle(), true);
    list.SetTaskNames(TTaskHandle(), "x", "y");
    EXPECT_EQ(TTaskHandle().Info().FileName, "");
}

TEST_F(TaskListTest, ClearFinishedTasksRemovesEveryFinishedOneAndKeepsTheOrderOfTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<int> states;  // 0 executing, 1 succeeded, 2 failed, 3 cancelled
        QStringList remaining;
    };
    const std::vector<Case> cases = {
        {"only executing", {0, 0, 0}, {"t0", "t1", "t2"}},
        {"only finished, every result", {1, 2, 3, 2}, {}},
        {"mixed", {1, 0, 2, 0, 3}, {"t1", "t3"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        for (size_t i = 0; i < c.states.size(); ++i) {
            const TTaskHandle t = list.AddTask();
            list.SetTaskNames(t, QStringLiteral("t%1").arg(i), QString());
            if (c.states[i] == 3)
                list.CancelTask(t, QStringLiteral("batch cancelled"));
            else if (c.states[i] != 0)
                list.FinishTask(t, c.states[i] == 1);
        }
        const int finished = int(std::count_if(c.states.begin(), c.states.end(), [](int s) { return s != 0; }));
        EXPECT_EQ(list.ExecutingCount(), int(c.states.size()) - finished);
        EXPECT_EQ(list.ClearFinishedTasks(), finished);
        QStringList names;
        for (const TTaskInfo& row : list.TaskRows()) {
            names << row.FileName;
            EXPECT_FALSE(row.Finished);
        }
        EXPECT_EQ(names, c.remaining);
    }
}

TEST_F(TaskListTest, ACancelledTaskIsFinishedWithItsOwnResultAndReasonOnce)
{
    list.SetCancelledText("Cancelled");
    const TTaskHandle task = list.AddTask(7);
    list.CancelTask(task, "batch cancelled, the step was not carried out");
    list.FinishTask(task, true);  // too late: a task finishes once
    const TTaskInfo row = task.Info();
    EXPECT_EQ(row.BatchId, 7);
    EXPECT_TRUE(row.Finished);
    EXPECT_TRUE(row.Cancelled);
    EXPECT_FALSE(row.Succeeded);
    EXPECT_EQ(row.State, "Finished");
    EXPECT_EQ(row.Result, "Cancelled");
    EXPECT_EQ(row.Reason, "batch cancelled, the step was not carried out");
    EXPECT_TRUE(row.EndTime.isValid());
    // A finished task is not cancelled afterwards either.
    const TTaskHandle done = list.AddTask();
    list.FinishTask(done, true);
    list.CancelTask(done, "late");
    EXPECT_FALSE(done.Info().Cancelled);
    EXPECT_EQ(done.Info().Result, "Successed");
}

TEST_F(TaskListTest, LanguageSwitchGivesNewTextsToNewTasksAndClearingStillFindsOldFinishedOnes)
{
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    language.SetLanguage("EN");
    ApplyTaskTexts();
    EXPECT_EQ(g_strTaskStateExecute, "Executing");
    EXPECT_EQ(g_strTaskStateFinished, "Finished");
    EXPECT_EQ(g_strTaskResultSuccessed, "Successed");
    EXPECT_EQ(g_strTaskResultFailed, "Failed");
    EXPECT_EQ(g_strTaskResultCancelled, "Cancelled");

    g_TaskList.Clear();
    const TTaskHandle doneBefore = AddTask();
    FinishTask(doneBefore, true);
    const TTaskHandle runningAcross = AddTask();

    language.SetLanguage("CN");
    ApplyTaskTexts();
    EXPECT_EQ(g_strTaskStateExecute, QString::fromUtf16(u"执行中"));
    EXPECT_EQ(g_strTaskStateFinished, QString::fromUtf16(u"已完成"));
    EXPECT_EQ(g_strTaskResultCancelled, QString::fromUtf16(u"已取消"));

    const TTaskHandle newOne = AddTask();
    FinishTask(runningAcross, false);
    EXPECT_EQ(doneBefore.Info().State, "Finished");
    EXPECT_EQ(doneBefore.Info().Result, "Successed");
    EXPECT_EQ(runningAcross.Info().State, QString::fromUtf16(u"已完成"));
    EXPECT_EQ(runningAcross.Info().Result, QString::fromUtf16(u"失败"));
    EXPECT_EQ(newOne.Info().State, QString::fromUtf16(u"执行中"));

    // "Delete completed tasks" also removes the task finished under the English text.
    EXPECT_EQ(ClearFinishedTasks(), 2);
    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].State, QString::fromUtf16(u"执行中"));
    g_TaskList.Clear();
    g_SrsLanguage = saved;
}

TEST_F(TaskListTest, AHandleStaysValidAfterItsRowWasDeleted)
{
    const TTaskHandle done = list.AddTask();
    list.SetTaskNames(done, "kept.apk", "name");
    list.FinishTask(done, true);
    ASSERT_EQ(list.ClearFinishedTasks(), 1);
    ASSERT_EQ(list.Count(), 0);
    // The batch may still look at its record, and a late finish changes nothing.
    EXPECT_EQ(done.Info().FileName, "kept.apk");
    list.FinishTask(done, false);
    EXPECT_EQ(done.Info().Result, "Successed");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TaskListTest, ManyWritersAndAReaderThatDeletesNeverSeeAHalfWrittenRow)
{
    constexpr int kWriters = 6;
    constexpr int kTasksEach = 300;
    std::atomic_bool writing{true};
    std::atomic_int badRows{0};
    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back(QThread::create([&, w] {
            for (int i = 0; i < kTasksEach; ++i) {
                const TTaskHandle t = list.AddTask();
                list.SetTaskNames(t, QStringLiteral("w%1-%2").arg(w).arg(i), QStringLiteral("name %1").arg(i));
                list.FinishTask(t, i % 2 == 0, QStringLiteral("detail %1").arg(i));
            }
        }));
        writers.back()->start();
    }
    // The view's side: copy the rows, check them, delete the finished ones.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (writing) {
            for (const TTaskInfo& row : list.TaskRows()) {
                const bool executing = !row.Finished && row.State == "Executing" && row.Result.isEmpty();
                const bool finished = row.Finished && row.State == "Finished"
                                      && row.Result == (row.Succeeded ? "Successed" : "Failed")
                                      && !row.FileName.isEmpty() && row.FailureDetail.isEmpty() == row.Succeeded;
                if (!executing && !finished)
                    ++badRows;
            }
            list.ClearFinishedTasks();
        }
    }));
    reader->start();
    for (auto& t : writers)
        t->wait();
    writing = false;
    reader->wait();
    EXPECT_EQ(badRows, 0);
    // Every task was finished, so the last pass leaves nothing behind.
    list.ClearFinishedTasks();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TaskListTest, PlannedStepsWaitThenRunAndEachTabletsProgressFollowsThem)
{
    list.SetWaitingText("Waiting");
    const auto step = [](const QString& serial, int no, const QString& file) {
        return TStepPlan{.FileName = file,
                         .TaskName = "[" + QString::number(no) + "] " + file,
                         .DeviceId = serial,
                         .DeviceNo = no,
                         .Kind = TStepKind::Install};
    };
    const QList<TTaskHandle> a =
        list.PlanSteps(1, {step("A", 3, "x.apk"), step("A", 3, "y.apk"), step("A", 3, "z.apk")});
    const QList<TTaskHandle> b = list.PlanSteps(1, {step("B", 0, "x.apk")});
    ASSERT_EQ(list.Count(), 4);
    const TTaskInfo waiting = a[1].Info();
    EXPECT_TRUE(waiting.Waiting);
    EXPECT_EQ(waiting.State, "Waiting");
    EXPECT_FALSE(waiting.StartTime.isValid());
    EXPECT_EQ(waiting.StepNo, 2);
    EXPECT_EQ(waiting.StepCount, 3);
    EXPECT_EQ(b[0].Info().DeviceLabel(), "B");  // no number: the serial
    EXPECT_EQ(a[0].Info().DeviceLabel(), "3");
    EXPECT_EQ(list.ExecutingCount(), 0);
    TTaskTotals totals = list.Totals();
    EXPECT_EQ(totals.Waiting, 4);
    EXPECT_EQ(totals.All(), 4);

    TDeviceProgress progress = list.DeviceProgressOf("A");
    EXPECT_EQ(progress.StepCount, 3);
    EXPECT_TRUE(progress.IsBusy());
    EXPECT_FALSE(progress.IsRunning());

    list.StartTask(a[0]);
    EXPECT_EQ(a[0].Info().State, "Executing");
    EXPECT_TRUE(a[0].Info().StartTime.isValid());
    progress = list.DeviceProgressOf("A");
    EXPECT_EQ(progress.RunningStepNo, 1);
    EXPECT_EQ(progress.RunningItem, "x.apk");
    list.FailTask(a[0], TTaskEnd(TFailureReason::NoStorage, "Failure [X]", "no room"));
    list.StartTask(a[1]);
    list.FinishTask(a[1], true);
    list.StartTask(a[2]);
    progress = list.DeviceProgressOf("A");
    EXPECT_EQ(progress.RunningStepNo, 3);
    EXPECT_EQ(progress.Finished, 2);
    EXPECT_EQ(progress.Failed, 1);
    EXPECT_EQ(progress.LastFailure, "no room");
    EXPECT_EQ(progress.LastFailureDetail, "Failure [X]");
    totals = list.Totals();
    EXPECT_EQ(totals.Waiting, 1);
    EXPECT_EQ(totals.Running, 1);
    EXPECT_EQ(totals.Succeeded, 1);
    EXPECT_EQ(totals.Failed, 1);
    const TBatchesProgress batch = list.ProgressOf({1});
    EXPECT_EQ(batch.Steps, 4);
    EXPECT_EQ(batch.Done, 2);
    EXPECT_EQ(batch.Failed, 1);
    EXPECT_EQ(batch.Started, a[0].Info().StartTime);
    EXPECT_EQ(list.ProgressOf({2}).Steps, 0);

    // A finished tablet loses its progress with the completed rows; a busy one keeps it.
    list.FinishTask(a[2], true);
    list.CancelTask(b[0], TTaskEnd(TFailureReason::CancelledBeforeStart));
    EXPECT_FALSE(b[0].Info().StartTime.isValid());
    EXPECT_EQ(list.DeviceProgressOf("B").Finished, 1);
    EXPECT_EQ(list.DeviceProgressOf("B").Failed, 0);
    // A new batch on A starts its progress again; an unplanned step counts as one more.
    const TTaskHandle next = list.AddTask(2, step("A", 3, "w.apk"));
    EXPECT_TRUE(next.Info().Running());
    EXPECT_EQ(next.Info().StepNo, 1);
    EXPECT_EQ(next.Info().StepCount, 1);
    progress = list.DeviceProgressOf("A");
    EXPECT_EQ(progress.BatchId, 2);
    EXPECT_EQ(progress.Failed, 0);
    EXPECT_EQ(progress.RunningStepNo, 1);
    list.ClearFinishedTasks();
    EXPECT_FALSE(list.DeviceProgress().contains("B"));
    EXPECT_TRUE(list.DeviceProgress().contains("A"));
    // Ids follow the records.
    EXPECT_EQ(list.TaskRows().at(0).Id, next.Info().Id);
}

// What the tiles read of the list: each tablet's running step of how many, its
// latest failure, nothing once its batch has ended without one.
TEST_F(TaskListTest, TilesReadEachTabletsStepAndLatestFailure)
{
    const auto step = [](const QString& serial, const QString& file) {
        return TStepPlan{
            .FileName = file, .TaskName = file, .DeviceId = serial, .DeviceNo = 0, .Kind = TStepKind::Install};
    };
    const QList<TTaskHandle> a = list.PlanSteps(7, {step("A", "x.apk"), step("A", "y.apk")});
    const QList<TTaskHandle> b = list.PlanSteps(7, {step("B", "x.apk")});
    list.StartTask(a[0]);
    QHash<QString, TTileActivity> tiles = TileActivities(list);
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_TRUE(tiles["A"].Busy && tiles["A"].Running);
    EXPECT_EQ(tiles["A"].StepNo, 1);
    EXPECT_EQ(tiles["A"].StepCount, 2);
    EXPECT_EQ(tiles["A"].StepText, StepKindText(TStepKind::Install));
    EXPECT_FALSE(tiles["A"].StepText.isEmpty());
    EXPECT_EQ(tiles["A"].StepItem, "x.apk");
    EXPECT_TRUE(tiles["B"].Busy);
    EXPECT_FALSE(tiles["B"].Running);

    list.FailTask(a[0],
                  TTaskEnd(TFailureReason::NoStorage, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", "no room"));
    list.StartTask(a[1]);
    list.FinishTask(a[1], true);
    list.StartTask(b[0]);
    list.FinishTask(b[0], true);
    tiles = TileActivities(list);
    EXPECT_FALSE(tiles["A"].Busy || tiles["A"].Running);
    EXPECT_TRUE(tiles["A"].Failed);
    // The code's words, not those given when it was recorded: the tile renders them now.
    EXPECT_EQ(tiles["A"].FailureReason, ReasonText(TFailureReason::NoStorage, TStepKind::Install));
    EXPECT_EQ(tiles["A"].FailureDetail, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
    EXPECT_FALSE(tiles["B"].Busy || tiles["B"].Failed);
    EXPECT_EQ(tiles["B"].Finished, 1);
    // Deleting the completed tasks takes the marks with them.
    list.ClearFinishedTasks();
    EXPECT_TRUE(TileActivities(list).isEmpty());
}

// Two batches on one tablet: the tile stays busy until the last step of either ends,
// shows the step at work whichever batch it belongs to, and keeps a failure of the
// batch that ended first.
TEST_F(TaskListTest, ATabletWithStepsOfTwoBatchesIsBusyUntilBothAreDone)
{
    const auto step = [](const QString& file, TStepKind kind) {
        return TStepPlan{.FileName = file, .TaskName = file, .DeviceId = "A", .DeviceNo = 0, .Kind = kind};
    };
    const QList<TTaskHandle> push =
        list.PlanSteps(1, {step("syncfile", TStepKind::CreateFolder), step("video.mp4", TStepKind::Push)});
    list.StartTask(push[0]);
    list.FinishTask(push[0], true);
    list.StartTask(push[1]);
    // A second batch plans while the first still works: the first's marks stay.
    const QList<TTaskHandle> recycle = list.PlanSteps(2, {step("syncfile/*", TStepKind::Recycle)});
    EXPECT_EQ(recycle[0].Info().StepNo, 1);
    EXPECT_EQ(recycle[0].Info().StepCount, 1);
    TTileActivity tile = TileActivities(list).value("A");
    EXPECT_TRUE(tile.Busy && tile.Running);
    EXPECT_EQ(tile.StepText, StepKindText(TStepKind::Push));
    EXPECT_EQ(tile.StepNo, 2);
    EXPECT_EQ(tile.StepCount, 2);

    list.FailTask(push[1], TTaskEnd(TFailureReason::NotResponding, "", "not responding"));
    list.StartTask(recycle[0]);
    tile = TileActivities(list).value("A");
    EXPECT_TRUE(tile.Running);
    EXPECT_EQ(tile.StepText, StepKindText(TStepKind::Recycle));
    EXPECT_TRUE(tile.Failed);
    EXPECT_EQ(tile.FailureReason, ReasonText(TFailureReason::NotResponding, TStepKind::Push));

    // The first batch has ended; a third plans: the tablet is still busy with the second.
    const QList<TTaskHandle> install = list.PlanSteps(3, {step("x.apk", TStepKind::Install)});
    list.FinishTask(recycle[0], true);
    tile = TileActivities(list).value("A");
    EXPECT_TRUE(tile.Busy);
    EXPECT_FALSE(tile.Running);
    EXPECT_EQ(list.ClearFinishedTasks(), 3);
    EXPECT_TRUE(TileActivities(list).value("A").Busy);  // the waiting step keeps the tablet's progress
    list.StartTask(install[0]);
    list.FinishTask(install[0], true);
    tile = TileActivities(list).value("A");
    EXPECT_FALSE(tile.Busy);
    EXPECT_TRUE(tile.Failed);  // the push's failure since the tablet was last idle
    EXPECT_EQ(tile.StepCount, 1);

    // Idle now: the next batch starts afresh.
    list.PlanSteps(4, {step("y.apk", TStepKind::Install)});
    tile = TileActivities(list).value("A");
    EXPECT_TRUE(tile.Busy);
    EXPECT_FALSE(tile.Failed);
}

// A record keeps what its step is and why it failed; the texts the operator reads
// follow the language of the moment, recorded in Chinese and read in English.
TEST_F(TaskListTest, ARowRecordedInOneLanguageRendersInTheOtherAfterASwitch)
{
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    language.SetLanguage("CN");
    const auto step = [](TStepKind kind, const QString& item, bool folder = false) {
        return TStepPlan{.FileName = item,
                         .TaskName = QString::fromUtf16(u"旧的句子"),
                         .DeviceId = "A",
                         .DeviceNo = 3,
                         .Kind = kind,
                         .DeviceName = "Tab-03",
                         .ItemIsFolder = folder};
    };
    const QList<TTaskHandle> tasks = list.PlanSteps(
        5, {step(TStepKind::Install, "x.apk"), step(TStepKind::Push, "videos", true), step(TStepKind::Shutdown, "")});
    list.StartTask(tasks[0]);
    list.FailTask(tasks[0], TTaskEnd(TFailureReason::NoStorage, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"));
    list.StartTask(tasks[1]);
    list.FailTask(tasks[1], TTaskEnd(TFailureReason::InstallTooLong, "", QString::fromUtf16(u"旧的原因")));
    list.StartTask(tasks[2]);
    TTaskEnd hung(TFailureReason::NotResponding, "adb: device offline");
    hung.Also = {TFailureReason::ConnectionLost};
    list.FailTask(tasks[2], hung);
    EXPECT_EQ(tasks[2].Info().DetailText(),
              QString::fromUtf16(u"连接中断，该步骤可能已在平板上完成") + "\nadb: device offline");
    // A step of the batch as a whole (an APK missing from the library), and an install
    // the tablet did not need.
    const TTaskHandle missing = list.AddTask(
        5, TStepPlan{.FileName = "gone.apk", .TaskName = QString::fromUtf16(u"旧的句子"), .Kind = TStepKind::Install});
    list.FailTask(missing, TTaskEnd(TFailureReason::NotInLibrary, "Not in the app library: /p/gone.apk"));
    const TTaskHandle same = list.PlanSteps(5, {step(TStepKind::Install, "same.apk")}).value(0);
    list.StartTask(same);
    list.SucceedTask(same, TTaskEnd(TFailureReason::AlreadyInstalled));
    const TTaskInfo chinese = tasks[0].Info();
    EXPECT_EQ(chinese.ReasonText(), QString::fromUtf16(u"平板存储空间不足"));
    EXPECT_EQ(chinese.ResultText(), QString::fromUtf16(u"失败"));
    const TTileWords chineseWords = BuiltInTileWords(TTileLanguage::Chinese);

    language.SetLanguage("EN");
    struct TCase
    {
        int Row;
        const char* Item;
        const char* Sentence;
        const char* State;
        const char* Result;
        const char* Reason;
    };
    const TCase cases[] = {
        {0, "x.apk", "[3] Install App: [x.apk] to devices: [Tab-03]", "Finished", "Failed",
         "not enough storage on the tablet"},
        // Words given for a limit the record does not know stay as they were.
        {1, "videos", "[3] Push directory: [videos] to devices: [Tab-03]", "Finished", "Failed", "旧的原因"},
        {2, "Shutdown", "[3] shutdown the device: [Tab-03]", "Finished", "Failed", "tablet not responding"},
        {3, "gone.apk", "Detecting the existence of local apk: [gone.apk]", "Finished", "Failed", "not in the library"},
        {4, "same.apk", "[3] Install App: [same.apk] to devices: [Tab-03]", "Finished", "Successed",
         "already installed (same version)"},
    };
    const QList<TTaskHandle> all = tasks + QList<TTaskHandle>{missing, same};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        const TTaskInfo row = all[c.Row].Info();
        EXPECT_EQ(row.ItemText(), QString::fromUtf8(c.Item));
        EXPECT_EQ(row.SentenceText(), QString::fromUtf8(c.Sentence));
        EXPECT_EQ(row.StateText(), QString::fromUtf8(c.State));
        EXPECT_EQ(row.ResultText(), QString::fromUtf8(c.Result));
        EXPECT_EQ(row.ReasonText(), QString::fromUtf8(c.Reason));
    }

    // Further reasons are codes too: the detail's first line follows the language.
    EXPECT_EQ(tasks[2].Info().DetailText(),
              "connection lost, the step may have completed on the tablet\nadb: device offline");

    // The tile's tool tip: the latest failure (the shutdown's), now in English.
    TDeviceListModel tiles;
    TDeviceTile tile;
    tile.DeviceId = "A";
    tiles.AddTile(tile);
    tiles.SetWords(BuiltInTileWords(TTileLanguage::English));
    tiles.SetActivities(TileActivities(list));
    const QString failed = tiles.index(0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(failed.contains(QString(tiles.Words().Failed).arg("tablet not responding"))) << failed.toStdString();
    EXPECT_FALSE(failed.contains(QString(chineseWords.Failed).arg(QString::fromUtf16(u"平板无响应"))));

    // The CSV of the same rows: sentences in English under the header given.
    QStringList captions;
    for (int n = 0; n < csvColumnCount; ++n)
        captions << QString("c%1").arg(n);
    const QString csv = TaskRowsCsv(list.TaskRows(), captions);
    EXPECT_TRUE(csv.contains("[3] Install App: [x.apk] to devices: [Tab-03],Finished,Failed,")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",not enough storage on the tablet,Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"))
        << csv.toStdString();
    EXPECT_FALSE(csv.contains(QString::fromUtf16(u"失败")) || csv.contains(QString::fromUtf16(u"旧的句子")))
        << csv.toStdString();
    g_SrsLanguage = saved;
}

// Every reason a record can hold has its words in both languages, and they differ:
// an English row never falls back to the Chinese words.
TEST_F(TaskListTest, EveryReasonCodeOfARecordRendersInBothLanguages)
{
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    const TStepKind kinds[] = {TStepKind::Install, TStepKind::Uninstall, TStepKind::CreateFolder, TStepKind::Push,
                               TStepKind::Recycle, TStepKind::Shutdown,  TStepKind::Other};
    for (int n = int(TFailureReason::CancelledBeforeStart); n <= int(TFailureReason::Refused); ++n) {
        for (const TStepKind kind : kinds) {
            SCOPED_TRACE(testing::Message() << "reason " << n << " kind " << int(kind));
            TTaskInfo row;
            row.Kind = kind;
            row.Finished = true;
            row.ReasonCode = TFailureReason(n);
            row.LimitMs = TFailureReason(n) == TFailureReason::InstallTooLong ? 5 * 60 * 1000 : 0;
            language.SetLanguage("CN");
            const QString chinese = row.ReasonText();
            language.SetLanguage("EN");
            const QString english = row.ReasonText();
            EXPECT_FALSE(chinese.isEmpty());
            EXPECT_FALSE(english.isEmpty());
            EXPECT_NE(chinese, english);
            // English words are ASCII; Chinese ones are not.
            EXPECT_TRUE(std::all_of(english.cbegin(), english.cend(), [](QChar c) { return c.unicode() < 128; }))
                << english.toStdString();
        }
    }
    g_SrsLanguage = saved;
}

// A transfer's size and rate: what is known, in figures alike in both languages.
TEST_F(TaskListTest, ATransferStepShowsItsSizeAndRate)
{
    const QList<TTaskHandle> steps = list.PlanSteps(
        1, {TStepPlan{.FileName = "x.apk", .DeviceId = "A", .Kind = TStepKind::Install, .Bytes = 40'000'000},
            TStepPlan{.FileName = "y.apk", .DeviceId = "A", .Kind = TStepKind::Install}});
    EXPECT_EQ(steps[0].Info().TransferText(), "40.0 MB");
    EXPECT_EQ(steps[1].Info().TransferText(), "");
    list.StartTask(steps[0]);
    list.SetTransfer(steps[0], 12'000'000, 0, 3'100'000);
    EXPECT_EQ(steps[0].Info().TransferText(), QString::fromUtf8("12.0 MB / 40.0 MB · 3.1 MB/s"));
    list.SetTransfer(steps[0], 40'000'000, 0, 3'300'000);
    list.FinishTask(steps[0], true);
    EXPECT_EQ(steps[0].Info().TransferText(), QString::fromUtf8("40.0 MB · 3.3 MB/s"));
    // A size learnt while sending (unknown when planned).
    list.StartTask(steps[1]);
    list.SetTransfer(steps[1], 1'000'000, 8'000'000, 0);
    EXPECT_EQ(steps[1].Info().TransferText(), "1.0 MB / 8.0 MB");
}
