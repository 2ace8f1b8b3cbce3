// The uninstall, recycle and shutdown batches through the real adb against
// virtual tablets: the order of the tasks, failures that do not stop the batch,
// tablets that are gone, and the finished handler after the last step.
#include "BatchTestUtil.h"

#include "tasks/BatchPlans.h"

using namespace batchtest;

namespace {

struct DeviceBatches : BatchFixture
{
    // A file below the tablet's resource folder, pushed by the real adb.
    void PushTo(int tablet, const QString& relative)
    {
        const QString local = FileLibrary() + relative;
        // Each file's content is its own relative path, so every pushed file is non-empty and has
        // content different from the others.
        ASSERT_TRUE(testsupport::WriteAll(local, relative.toUtf8()));
        QString output;
        ASSERT_TRUE(Adb().PushFile(Env->Serial(tablet), local, &output));
        // A true return is not taken alone as success: the printed output is also checked, and it
        // is shown when that check fails.
        ASSERT_FALSE(AdbReportedError(output)) << output.toStdString();
    }
};

}  // namespace

TEST_F(DeviceBatches, UninstallVisitsTabletsThenPackagesAndAFailureDoesNotStopTheNext)
{
    StartTablets(3);
    // The whole scenario runs twice on the same three tablets, once with one worker and once with
    // three; SCOPED_TRACE labels each failure with the thread count.
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        // The second round must start from an empty task list, or the row count and the row
        // indices below would include the first round's rows.
        g_TaskList.Clear();
        // Packages are set again each round because the first round removes two of them from every
        // tablet.
        for (int i = 0; i < 3; ++i)
            Env->Tablet(i).SetPackages({"com.example.one", "com.example.two", "com.example.kept"});
        // The second tablet lacks the first package.
        Env->Tablet(1).SetPackages({"com.example.two", "com.example.kept"});
        const TDeviceList devices = Devices();
        THandlerProbe probe;
        auto* batch = CreateBatch(TBatchOrder(TStepKind::Uninstall, {"com.example.one", "com.example.two"}, threads),
                                  devices, Adb());
        batch->SetFinished(probe.Handler());
        batch->Start();
        ASSERT_TRUE(WaitWorkersEnded());

        const QList<TTaskInfo> rows = TaskRows();
        // Three tablets times two packages gives six rows; the failing uninstall still gets its
        // own row.
        ASSERT_EQ(rows.size(), 6);
        for (int i = 0; i < 3; ++i) {
            const TDeviceInfo d = TDeviceInfo::CopyOf(devices[i]);
            const QList<TTaskInfo> mine = RowsOf(rows, d.DeviceNo);
            // RowsOf keeps list order, so mine[k] is this tablet's step on packages[k].
            ASSERT_EQ(mine.size(), 2) << i;
            const QStringList packages = {"com.example.one", "com.example.two"};
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(mine[k].FileName, packages[k]);
                EXPECT_EQ(mine[k].TaskName, QStringLiteral("[%1] Uninstall App\uFF1A[%2] from devices: [%3]")
                                                .arg(d.DeviceNo)
                                                .arg(packages[k], d.DeviceName));
                // Only tablet index 1 (number 2) at package index 0 lacks the package; its next
                // row, package two, must still succeed, so a failed step does not stop the
                // tablet's later steps.
                const bool missing = i == 1 && k == 0;
                EXPECT_EQ(mine[k].Result, missing ? "Failed" : "Successed") << i << "/" << k;
                if (missing) {
                    EXPECT_EQ(mine[k].FailureDetail, "Failure [DELETE_FAILED_INTERNAL_ERROR]");
                }
            }
            EXPECT_EQ(Env->Tablet(i).Packages(), QStringList({"com.example.kept"})) << i;
        }
        // With three workers the tablets interleave, so only the order within each tablet is
        // checked above; a fixed order across tablets holds only for one worker.
        if (threads == 1) {
            // One tablet at a time: exactly tablet 1 (package 1, 2), tablet 2 (...), tablet 3 (...).
            for (int r = 0; r < 6; ++r)
                EXPECT_EQ(rows[r].TaskName.left(4), QStringLiteral("[%1] ").arg(r / 2 + 1)) << r;
        }
        // The handler ran once, after the last step, and got the list.
        ASSERT_EQ(probe.CallCount(), 1);
        // RowsAtCall is a snapshot taken inside the handler, so six finished rows there show the
        // handler ran after the last step, not merely before WaitWorkersEnded returned.
        ASSERT_EQ(probe.RowsAtCall.size(), 6);
        for (const TTaskInfo& row : probe.RowsAtCall)
            EXPECT_TRUE(row.Finished);
        EXPECT_EQ(probe.Devices, devices);
    }
}

TEST_F(DeviceBatches, RecycleEmptiesTheResourceFolderAndNothingElse)
{
    StartTablets(3);
    // Tablet 0 gets a nested file, tablet 1 a single file and tablet 2 nothing, so recycling an
    // already empty folder is covered too.
    PushTo(0, "x.txt");
    PushTo(0, "sub/y.txt");
    PushTo(1, "z.txt");
    // Beside the resource folder, and a tablet that has no resource folder at all.
    ASSERT_EQ(Env->Shell(0, "mkdir /sdcard/other"), "");
    ASSERT_EQ(Env->Shell(0, "touch /sdcard/other/keep.txt"), "");
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    // Recycle takes no items; a thread count of 10 exceeds the three tablets, so all may run at
    // once.
    auto* batch = CreateBatch(TBatchOrder(TStepKind::Recycle, {}, 10), devices, Adb());
    batch->SetFinished(probe.Handler());
    batch->Start();
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const TDeviceInfo d = TDeviceInfo::CopyOf(devices[i]);
        const QList<TTaskInfo> mine = RowsOf(rows, d.DeviceNo);
        ASSERT_EQ(mine.size(), 1) << i;
        EXPECT_EQ(mine[0].FileName, "syncfile/*");
        EXPECT_EQ(mine[0].TaskName,
                  QStringLiteral("[%1] Recycling files on device: [%2]").arg(d.DeviceNo).arg(d.DeviceName));
        EXPECT_EQ(mine[0].Result, "Successed") << mine[0].FailureDetail.toStdString();
        EXPECT_TRUE(Env->Tablet(i).Files("/sdcard/syncfile").isEmpty()) << i;
    }
    // The file outside the resource folder must survive, which shows recycling is limited to that
    // folder.
    EXPECT_EQ(Env->Tablet(0).Files("/sdcard/other"), QStringList({"/sdcard/other/keep.txt"}));
    EXPECT_EQ(probe.CallCount(), 1);
}

TEST_F(DeviceBatches, ShutdownPowersTheTabletsOffAndNamesTheActionInTheFileColumn)
{
    StartTablets(2);
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    auto* batch = CreateBatch(TBatchOrder(TStepKind::Shutdown, {}, 10), devices, Adb());
    batch->SetFinished(probe.Handler());
    batch->Start();
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const TDeviceInfo d = TDeviceInfo::CopyOf(devices[i]);
        const QList<TTaskInfo> mine = RowsOf(rows, d.DeviceNo);
        ASSERT_EQ(mine.size(), 1);
        EXPECT_EQ(mine[0].FileName, "Shutdown");
        EXPECT_EQ(mine[0].TaskName, QStringLiteral("[%1] shutdown the device: [%2]").arg(d.DeviceNo).arg(d.DeviceName));
        EXPECT_EQ(mine[0].Result, "Successed") << mine[0].FailureDetail.toStdString();
    }
    // Powered-off tablets leave adb's device list only some time later, so the check polls until
    // neither serial is listed.
    EXPECT_TRUE(WaitFor([&] {
        const QMap<QString, QString> listed = Env->Devices();
        return !listed.contains(Env->Serial(0)) && !listed.contains(Env->Serial(1));
    }));
    EXPECT_EQ(probe.CallCount(), 1);
}

TEST_F(DeviceBatches, RecycleAndShutdownOfAGoneTabletFailWithAdbsWords)
{
    StartTablets(2);
    // The tablet is unplugged before the records are built, so record number 2 names a serial that
    // adb no longer lists.
    ASSERT_TRUE(Env->Unplug(1));
    const TDeviceList devices = Devices();
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch == 0 ? "recycle" : "shutdown");
        g_TaskList.Clear();
        // No finished handler is set here; only the rows are checked.
        TBatchRunner* thread = nullptr;
        if (batch == 0)
            thread = CreateBatch(TBatchOrder(TStepKind::Recycle, {}, 10), devices, Adb());
        else
            thread = CreateBatch(TBatchOrder(TStepKind::Shutdown, {}, 10), devices, Adb());
        thread->Start();
        ASSERT_TRUE(WaitWorkersEnded());
        const QList<TTaskInfo> rows = TaskRows();
        ASSERT_EQ(rows.size(), 2);
        // value(0) yields an empty row when none exists, so a missing row fails the comparison
        // instead of indexing out of range.
        EXPECT_EQ(RowsOf(rows, 1).value(0).Result, "Successed");
        const TTaskInfo gone = RowsOf(rows, 2).value(0);
        EXPECT_EQ(gone.Result, "Failed");
        // The detail is expected to carry adb's own message about the absent device.
        EXPECT_TRUE(gone.FailureDetail.contains("not found")) << gone.FailureDetail.toStdString();
    }
}

TEST_F(DeviceBatches, ClosingStopsTheNextStepButStillHandsTheListBack)
{
    StartTablets(2);
    TSimTiming slow = TSimTiming::Fast();
    // 800 ms per uninstall on tablet 0 keeps its first step running long enough for closing to be
    // set during it.
    slow.CommandLatencyMs.insert("uninstall", 800);
    Env->Tablet(0).SetTiming(slow);
    Env->Tablet(0).SetPackages({"com.example.one", "com.example.two"});
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    // One thread makes tablet 2 wait behind tablet 1, so its steps are still planned when closing
    // is set.
    auto* batch =
        CreateBatch(TBatchOrder(TStepKind::Uninstall, {"com.example.one", "com.example.two"}, 1), devices, Adb());
    batch->SetFinished(probe.Handler());
    batch->Start();
    // TaskRows is read twice; the first read guards the call to first() on an empty list.
    ASSERT_TRUE(WaitFor([&] { return !TaskRows().isEmpty() && TaskRows().first().Running(); }));
    g_bClosing = true;
    ASSERT_TRUE(WaitWorkersEnded());
    // Only the running step went on; the planned ones end as cancelled, never begun.
    const QList<TTaskInfo> rows = TaskRows();
    // Four rows means all two-by-two steps were planned before the close, even those that never
    // ran.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].Result, "Successed");
    for (int k = 1; k < 4; ++k) {
        EXPECT_TRUE(rows[k].Cancelled) << k;
        EXPECT_FALSE(rows[k].StartTime.isValid()) << k;
    }
    EXPECT_TRUE(Env->Tablet(0).HasPackage("com.example.two"));
    // Closing still ends with exactly one handler call, so the device list is handed back.
    EXPECT_EQ(probe.CallCount(), 1);
}
