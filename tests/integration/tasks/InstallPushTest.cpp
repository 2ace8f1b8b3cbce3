// The install and push batches through the real adb against virtual tablets:
// the library check, the tasks per tablet and their order, the bound on the
// per-tablet workers, tablets that fail or go away, closing, and deleting
// completed tasks while a batch runs.
#include "BatchTestUtil.h"

#include "ApkFixture.h"
#include "tasks/BatchPlans.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace batchtest;

namespace {

struct InstallPush : BatchFixture
{
};

QStringList Names(const QList<TTaskInfo>& rows)
{
    QStringList names;
    for (const TTaskInfo& row : rows)
        names << row.TaskName;
    return names;
}

}  // namespace

TEST_F(InstallPush, AMissingApkFailsOnceWithoutPrefixAndTheOtherIsInstalledOnEveryTablet)
{
    StartTablets(3);
    const QString notes = LibraryApk("com.example.notes", "Notes.apk");
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    StartInstall(devices, {notes, "Missing.apk"}, 10, &probe);
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 4) << Names(rows).join('\n').toStdString();
    // The check comes first, without a tablet number.
    EXPECT_EQ(rows[0].FileName, "Missing.apk");
    EXPECT_EQ(rows[0].TaskName, "Detecting the existence of local apk: [Missing.apk]");
    EXPECT_EQ(rows[0].State, "Finished");
    EXPECT_EQ(rows[0].Result, "Failed");
    EXPECT_TRUE(rows[0].FailureDetail.contains("[Missing].apk")) << rows[0].FailureDetail.toStdString();

    for (int i = 0; i < 3; ++i) {
        const TDeviceInfo d = TDeviceInfo::CopyOf(devices[i]);
        const QList<TTaskInfo> mine = RowsOf(rows, d.DeviceNo);
        ASSERT_EQ(mine.size(), 1) << i;
        EXPECT_EQ(mine[0].FileName, "Notes.apk");
        EXPECT_EQ(mine[0].TaskName, Install("Notes.apk", d));
        EXPECT_EQ(mine[0].State, "Finished");
        EXPECT_EQ(mine[0].Result, "Successed");
        EXPECT_EQ(mine[0].FailureDetail, "");
        EXPECT_LE(mine[0].StartTime, mine[0].EndTime);
        EXPECT_TRUE(Env->Tablet(i).HasPackage("com.example.notes")) << i;
    }
    EXPECT_TRUE(AllIdle(devices));
    // The handler ran once, off the user-interface thread, and got the list in order.
    EXPECT_EQ(probe.CallCount(), 1);
    EXPECT_EQ(probe.Devices, devices);
    EXPECT_NE(probe.Thread, QCoreApplication::instance()->thread());
}

TEST_F(InstallPush, NoMoreTabletsThanTheThreadCountWorkAtOnceAndTheyStartInListOrder)
{
    TAdbTestOptions options;
    options.Tablets = 5;
    options.Timing = Slow("install", 300);
    StartTablets(options);
    const QString notes = LibraryApk("com.example.notes", "Notes.apk");
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    StartInstall(devices, {notes}, 2, &probe);

    int most = 0;
    ASSERT_TRUE(WaitFor([&] {
        int executing = 0;
        const QList<TTaskInfo> rows = TaskRows();
        int finished = 0;
        for (const TTaskInfo& row : rows) {
            executing += row.Running() ? 1 : 0;
            finished += row.Finished ? 1 : 0;
        }
        most = std::max(most, executing);
        return rows.size() == 5 && finished == 5;
    }));
    EXPECT_LE(most, 2);
    EXPECT_GE(most, 2);
    // The handler runs once, when every step has ended.
    ASSERT_TRUE(WaitFor([&] { return probe.CallCount() == 1; }));
    EXPECT_EQ(probe.RowsAtCall.size(), 5);
    int finishedAtCall = 0;
    for (const TTaskInfo& row : probe.RowsAtCall)
        finishedAtCall += row.Finished ? 1 : 0;
    EXPECT_EQ(finishedAtCall, 5);

    const QList<TTaskInfo> rows = TaskRows();
    const QSet<QString> firstTwo = {rows[0].TaskName.left(4), rows[1].TaskName.left(4)};
    EXPECT_EQ(firstTwo, QSet<QString>({"[1] ", "[2] "}));
    for (const TTaskInfo& row : rows)
        EXPECT_EQ(row.Result, "Successed") << row.TaskName.toStdString();
    ASSERT_TRUE(WaitWorkersEnded());
    EXPECT_TRUE(AllIdle(devices));
}

TEST_F(InstallPush, TransfersTakeTurnsAcrossHubsAndRecordTheirSize)
{
    // Six tablets, the first four on one hub, two on another; one step at a time in
    // all, so the order the steps began in is the admission order.
    StartTablets(6);
    const QString notes = LibraryApk("com.example.notes", "Notes.apk");
    TDeviceList devices = Devices();
    for (int i = 0; i < devices.size(); ++i)
        devices[i]->Link = i < 4 ? QStringLiteral("usb:usb1-port1") : QStringLiteral("usb:usb1-port2");
    StartInstall(devices, {notes}, 1);
    ASSERT_TRUE(WaitFor([] { return TaskRows().size() == 6 && g_TaskList.Totals().Succeeded == 6; }));
    ASSERT_TRUE(WaitWorkersEnded());

    QList<TTaskInfo> rows = TaskRows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TTaskInfo& a, const TTaskInfo& b) { return a.StartTime < b.StartTime; });
    QList<int> order;
    for (const TTaskInfo& row : rows)
        order.append(row.DeviceNo);
    // Within a hub in number order; the hubs in turn while both have tablets waiting.
    EXPECT_EQ(order, QList<int>({1, 5, 2, 6, 3, 4}));
    const qint64 size = QFileInfo(AppLibrary() + MakeStoreFileName(notes)).size();
    for (const TTaskInfo& row : std::as_const(rows)) {
        EXPECT_EQ(row.Bytes, size);
        EXPECT_EQ(row.BytesDone, size);
        EXPECT_FALSE(row.TransferText().isEmpty());
    }
    EXPECT_TRUE(AllIdle(devices));
}

TEST_F(InstallPush, AnApkATabletHasAtTheSameVersionIsNotSentUnlessAskedAgain)
{
    // Tablet 1 has the APK's version, tablet 2 an older one, tablet 3 a newer one,
    // tablet 4 none; tablet 5 runs a release whose pm cannot list version codes.
    TAdbTestOptions options;
    options.Tablets = 5;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 4)
            profile.Release = QStringLiteral("8.1.0");
    };
    StartTablets(options);
    testsupport::TApkRecipe recipe;
    recipe.Package = "com.example.notes";
    recipe.VersionCode = 7;
    ASSERT_FALSE(testsupport::BuildApk(recipe, AppLibrary(), MakeStoreFileName("Notes.apk")).isEmpty());
    Env->Tablet(0).SetPackages({"com.example.notes"}, {{"com.example.notes", 7}});
    Env->Tablet(1).SetPackages({"com.example.notes"}, {{"com.example.notes", 6}});
    Env->Tablet(2).SetPackages({"com.example.notes"}, {{"com.example.notes", 8}});
    Env->Tablet(4).SetPackages({"com.example.notes"}, {{"com.example.notes", 7}});
    const auto installs = [&](int i) { return Env->Tablet(i).CommandLog().filter("install").size(); };

    StartInstall(Devices(), {"Notes.apk"}, 10);
    ASSERT_TRUE(WaitWorkersEnded());
    const struct
    {
        int No;
        const char* Result;
        TFailureReason Reason;
        qsizetype Installs;
        qint64 After;
    } cases[] = {
        {1, "Successed", TFailureReason::AlreadyInstalled, 0, 7}, {2, "Successed", TFailureReason::None, 1, 7},
        {3, "Failed", TFailureReason::Downgrade, 1, 8},           {4, "Successed", TFailureReason::None, 1, 7},
        {5, "Successed", TFailureReason::AlreadyInstalled, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.No);
        const TTaskInfo row = RowFor(c.No, "Notes.apk");
        EXPECT_EQ(row.Result, c.Result);
        EXPECT_EQ(row.ReasonCode, c.Reason);
        EXPECT_EQ(installs(c.No - 1), c.Installs);
        EXPECT_EQ(Env->Tablet(c.No - 1).VersionCodeOf("com.example.notes").value_or(-1), c.After);
        // What was not sent is no transfer.
        EXPECT_EQ(row.Bytes > 0, c.Reason != TFailureReason::AlreadyInstalled);
    }

    // "Install again": sent whatever the tablet has.
    g_TaskList.Clear();
    TBatchOrder order(TStepKind::Install, {"Notes.apk"}, 10, Path());
    order.InstallAgain = true;
    CreateBatch(order, {Devices()[0]}, Adb())->Start();
    ASSERT_TRUE(WaitWorkersEnded());
    EXPECT_EQ(RowFor(1, "Notes.apk").Result, "Successed");
    EXPECT_EQ(RowFor(1, "Notes.apk").ReasonCode, TFailureReason::None);
    EXPECT_EQ(installs(0), 1);
}

TEST_F(InstallPush, AFolderAFileAndAMissingItemArePushedToEveryTablet)
{
    StartTablets(3);
    LibraryFile("docs/a.txt", "a");
    LibraryFile("docs/b.txt", "b");
    LibraryFile("docs/sub/c.txt", "c");
    LibraryFile("note.txt", "note");
    // On the first tablet the resource folder is there already.
    ASSERT_EQ(Env->Shell(0, "mkdir /sdcard/syncfile"), "");
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    StartPush(devices, {"docs", "note.txt", "gone.txt"}, 10, &probe);
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 1 + 3 * 3) << Names(rows).join('\n').toStdString();
    EXPECT_EQ(rows[0].FileName, "gone.txt");
    EXPECT_EQ(rows[0].TaskName, "Detecting the existence of local files: [gone.txt]");
    EXPECT_EQ(rows[0].Result, "Failed");

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDeviceInfo d = TDeviceInfo::CopyOf(devices[i]);
        const QString n = QString::number(d.DeviceNo);
        const QList<TTaskInfo> mine = RowsOf(rows, d.DeviceNo);
        ASSERT_EQ(mine.size(), 3);
        EXPECT_EQ(mine[0].FileName, "syncfile");
        EXPECT_EQ(mine[0].TaskName, "[" + n + "] Create directories to devices: [" + d.DeviceName + "]");
        EXPECT_EQ(mine[1].FileName, "docs");
        EXPECT_EQ(mine[1].TaskName, "[" + n + "] Push directory: [docs] to devices: [" + d.DeviceName + "]");
        EXPECT_EQ(mine[2].FileName, "note.txt");
        EXPECT_EQ(mine[2].TaskName, "[" + n + "] Push files: [note.txt] to devices: [" + d.DeviceName + "]");
        for (const TTaskInfo& row : mine)
            EXPECT_EQ(row.Result, "Successed") << row.TaskName.toStdString() << ": " << row.FailureDetail.toStdString();
        EXPECT_EQ(Env->Tablet(i).Files("/sdcard/syncfile"),
                  QStringList({"/sdcard/syncfile/docs/a.txt", "/sdcard/syncfile/docs/b.txt",
                               "/sdcard/syncfile/docs/sub/c.txt", "/sdcard/syncfile/note.txt"}));
        EXPECT_EQ(testsupport::ReadAll(Env->Tablet(i).HostPath("/sdcard/syncfile/docs/sub/c.txt")), "c");
    }
    EXPECT_TRUE(AllIdle(devices));
    EXPECT_EQ(probe.CallCount(), 1);
}

TEST_F(InstallPush, ATabletWhoseResourceFolderFailsSendsNoItem)
{
    StartTablets(2);
    LibraryFile("note.txt", "note");
    Env->Tablet(1).SetFailPattern("shell:mkdir.*");
    const TDeviceList devices = Devices();
    StartPush(devices, {"note.txt"}, 10);
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    const QList<TTaskInfo> good = RowsOf(rows, 1);
    ASSERT_EQ(good.size(), 2);
    EXPECT_EQ(good[1].Result, "Successed");
    const QList<TTaskInfo> failing = RowsOf(rows, 2);
    ASSERT_EQ(failing.size(), 2);
    EXPECT_EQ(failing[0].FileName, "syncfile");
    EXPECT_EQ(failing[0].Result, "Failed");
    // The task view can say why: what adb printed.
    EXPECT_FALSE(failing[0].FailureDetail.isEmpty());
    EXPECT_NE(failing[0].FailureDetail, "(no output)");
    // The item was planned; it fails without running, saying why.
    EXPECT_EQ(failing[1].FileName, "note.txt");
    EXPECT_EQ(failing[1].Result, "Failed");
    EXPECT_EQ(failing[1].ReasonCode, TFailureReason::EarlierStepFailed);
    EXPECT_EQ(failing[1].Reason, "an earlier step failed, this one was not carried out");
    EXPECT_FALSE(failing[1].StartTime.isValid());
    EXPECT_TRUE(Env->Tablet(1).Files("/sdcard/syncfile").isEmpty());
    EXPECT_TRUE(AllIdle(devices));
}

TEST_F(InstallPush, AnItemThatLeftTheLibraryBeforeItsTurnFails)
{
    StartTablets(2);
    Env->Tablet(0).SetTiming(Slow("sync", 1000));
    LibraryFile("note.txt", "note");
    const TDeviceList devices = Devices();
    // One tablet at a time: the second waits while the first pushes slowly.
    StartPush(devices, {"note.txt"}, 1);
    ASSERT_TRUE(WaitFor([&] {
        const QList<TTaskInfo> mine = RowsOf(TaskRows(), 1);
        return mine.size() == 2 && !mine[1].Finished;
    }));
    ASSERT_TRUE(QFile::remove(FileLibrary() + "note.txt"));
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> second = RowsOf(TaskRows(), 2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1].FileName, "note.txt");
    EXPECT_EQ(second[1].Result, "Failed");
    EXPECT_TRUE(second[1].FailureDetail.contains("No longer in the file library"))
        << second[1].FailureDetail.toStdString();
    EXPECT_TRUE(Env->Tablet(1).Files("/sdcard/syncfile").isEmpty());
}

TEST_F(InstallPush, ATabletUnpluggedMidBatchFailsItsRemainingStepsAndTheOthersSucceed)
{
    StartTablets(3);
    Env->Tablet(0).SetTiming(Slow("install", 1500));
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk"),
                              LibraryApk("com.example.three", "Three.apk")};
    const TDeviceList devices = Devices();
    StartInstall(devices, apks, 10);
    // Unplugged while its second install runs.
    ASSERT_TRUE(WaitFor([&] {
        const QList<TTaskInfo> mine = RowsOf(TaskRows(), 1);
        return !mine.isEmpty() && mine[0].Finished;
    }));
    ASSERT_TRUE(Env->Unplug(0));
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    const QList<TTaskInfo> gone = RowsOf(rows, 1);
    ASSERT_EQ(gone.size(), 3);
    EXPECT_EQ(gone[0].Result, "Successed");
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(gone[k].Result, "Failed") << gone[k].TaskName.toStdString();
        EXPECT_FALSE(gone[k].FailureDetail.isEmpty());
    }
    for (int no : {2, 3}) {
        const QList<TTaskInfo> mine = RowsOf(rows, no);
        ASSERT_EQ(mine.size(), 3) << no;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mine[k].FileName, apks[k]);
            EXPECT_EQ(mine[k].Result, "Successed") << mine[k].TaskName.toStdString();
        }
    }
    EXPECT_TRUE(Env->Tablet(1).HasPackage("com.example.three"));
    EXPECT_TRUE(AllIdle(devices));
}

TEST_F(InstallPush, ClosingLetsTheRunningStepsFinishAndStartsNoFurtherItem)
{
    StartTablets(4);
    // Long enough that both batches' first steps overlap even on a loaded machine,
    // where starting the second batch's adb can take a second or more.
    TSimTiming slow = Slow("install", 2500);
    slow.CommandLatencyMs.insert("sync", 2500);
    for (int i = 0; i < 4; ++i)
        Env->Tablet(i).SetTiming(slow);
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk")};
    LibraryFile("a.txt", "a");
    LibraryFile("b.txt", "b");
    const TDeviceList all = Devices();
    // The install on tablets 1 to 3, two at a time; the push on tablets 4 and 3, one at
    // a time: tablet 3 waits at each batch's gate, and no tablet has steps of both
    // batches under way (a tablet takes one step at a time).
    TDeviceList installDevices = {all[0], all[1], all[2]};
    TDeviceList pushDevices = {all[3], all[2]};
    THandlerProbe installProbe;
    THandlerProbe pushProbe;
    StartInstall(installDevices, apks, 2, &installProbe);
    StartPush(pushDevices, {"a.txt", "b.txt"}, 1, &pushProbe);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "One.apk") && Running(2, "One.apk") && Running(4, "a.txt"); }));
    const QDateTime closeTime = QDateTime::currentDateTime();
    g_bClosing = true;
    ASSERT_TRUE(WaitWorkersEnded());

    // Every planned step is finished; none began after the close, the ones not
    // reached end as cancelled without having begun.
    const QList<TTaskInfo> rows = TaskRows();
    for (const TTaskInfo& row : rows) {
        EXPECT_TRUE(row.Finished) << row.TaskName.toStdString();
        if (row.StartTime.isValid())
            EXPECT_LE(row.StartTime, closeTime) << row.TaskName.toStdString();
        else
            EXPECT_TRUE(row.Cancelled) << row.TaskName.toStdString();
    }
    const auto begun = [&](int no) {
        QStringList files;
        for (const TTaskInfo& row : RowsOf(rows, no)) {
            if (row.StartTime.isValid())
                files << row.FileName;
        }
        files.sort();
        return files;
    };
    for (int no : {1, 2})
        EXPECT_EQ(begun(no), QStringList({"One.apk"})) << no;
    EXPECT_TRUE(begun(3).isEmpty());
    EXPECT_EQ(begun(4), QStringList({"a.txt", "syncfile"}));
    EXPECT_TRUE(Env->Tablet(0).HasPackage("com.example.one"));
    EXPECT_FALSE(Env->Tablet(0).HasPackage("com.example.two"));
    EXPECT_TRUE(AllIdle(all));
    EXPECT_EQ(installProbe.CallCount(), 1);
    EXPECT_EQ(pushProbe.CallCount(), 1);
}

TEST_F(InstallPush, DeletingCompletedTasksKeepsTheExecutingOnesWhichStillFinish)
{
    StartTablets(2);
    // The fast tablet must finish both installs while the slow one is still on its
    // first, also on a busy machine.
    Env->Tablet(1).SetTiming(Slow("install", 4000));
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk")};
    StartInstall(Devices(), apks, 10);
    ASSERT_TRUE(WaitFor([&] {
        const QList<TTaskInfo> rows = TaskRows();
        const QList<TTaskInfo> fast = RowsOf(rows, 1);
        const QList<TTaskInfo> slow = RowsOf(rows, 2);
        return fast.size() == 2 && fast[1].Finished && slow.size() == 2 && slow[0].Running();
    }));
    EXPECT_EQ(ClearFinishedTasks(), 2);
    QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].TaskName.left(4), "[2] ");
    EXPECT_FALSE(rows[0].Finished);
    EXPECT_TRUE(rows[1].Waiting);

    ASSERT_TRUE(WaitWorkersEnded());
    rows = TaskRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].FileName, "One.apk");
    EXPECT_EQ(rows[1].FileName, "Two.apk");
    for (const TTaskInfo& row : rows)
        EXPECT_EQ(row.Result, "Successed");
}
