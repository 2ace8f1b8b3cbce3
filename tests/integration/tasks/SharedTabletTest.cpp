// Batches that share a tablet: their steps there take turns (a step of one waits for
// the step of the other that works on the tablet), the tablet stays busy until the
// last of them is done with it, and a step waiting for its turn still sees a cancel
// or the closing program at once.
#include "BatchTestUtil.h"

#include "tasks/BatchControl.h"
#include "tasks/RetryPlan.h"
#include "tasks/TabletTurn.h"
#include "tasks/TileActivity.h"

#include <algorithm>

using namespace batchtest;

namespace {

struct SharedTablet : BatchFixture
{
    // One tablet whose link moves 1 MB/s: a file of n MB takes n seconds to push.
    void StartSlowLink()
    {
        TAdbTestOptions options;
        options.Timing.TransferBytesPerSec = 1000 * 1000;
        StartTablets(options);
    }
    QByteArray Megabytes(int n) const { return QByteArray(n * 1000 * 1000, 'm'); }
    // The rows of tablet 1 in the order they began; each began after the one before had ended.
    static bool OneAtATime(QList<TTaskInfo> rows, QString* why)
    {
        std::sort(rows.begin(), rows.end(),
                  [](const TTaskInfo& a, const TTaskInfo& b) { return a.StartTime < b.StartTime; });
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (rows[i].StartTime < rows[i - 1].EndTime) {
                *why = rows[i].TaskName + " began before " + rows[i - 1].TaskName + " had ended";
                return false;
            }
        }
        return true;
    }
};

}  // namespace

TEST_F(SharedTablet, ASecondBatchsStepWaitsAndTheTabletStaysBusyUntilTheLastStep)
{
    StartSlowLink();
    LibraryFile("short.bin", Megabytes(3));
    LibraryFile("long.bin", Megabytes(4));
    const QString apk = LibraryApk("com.example.notes", "Notes.apk");
    const TDeviceList sending = Devices();
    StartPush(sending, {"short.bin", "long.bin"}, 1);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "short.bin"); }));
    const TDeviceList installing = Devices();
    StartInstall(installing, {apk}, 1);
    const QString serial = Env->Serial(0);

    // The install waits in line for the push of short.bin, and then takes its turn
    // before long.bin: steps take the tablet in the order they came to it.
    ASSERT_TRUE(WaitFor([&] { return TTabletTurn::InLine(serial) == 2; }));
    EXPECT_TRUE(RowFor(1, apk).Waiting);
    ASSERT_TRUE(WaitFor([&] { return RowFor(1, apk).Finished; }));
    // The install's batch is over (its worker gives its hold back as it ends, a moment
    // after its row); the push's still has long.bin to send (4 s).
    ASSERT_TRUE(WaitFor([&] { return g_DeviceReservations.Holds(serial) == 1; }));
    EXPECT_FALSE(RowFor(1, "long.bin").Finished);
    EXPECT_EQ(sending[0]->DeviceState, dsBusy);
    EXPECT_EQ(installing[0]->DeviceState, dsBusy);
    EXPECT_TRUE(TileActivities(g_TaskList).value(serial).Busy);

    ASSERT_TRUE(WaitWorkersEnded());
    const QList<TTaskInfo> rows = RowsOf(TaskRows(), 1);
    ASSERT_EQ(rows.size(), 4);
    for (const TTaskInfo& row : rows)
        EXPECT_EQ(row.Result, "Successed") << row.TaskName.toStdString() << " " << row.FailureDetail.toStdString();
    QString why;
    EXPECT_TRUE(OneAtATime(rows, &why)) << why.toStdString();
    EXPECT_GE(RowFor(1, "long.bin").StartTime, RowFor(1, apk).EndTime);
    EXPECT_TRUE(AllIdle(sending));
    EXPECT_TRUE(AllIdle(installing));
    EXPECT_FALSE(TileActivities(g_TaskList).value(serial).Busy);
    EXPECT_EQ(TTabletTurn::InLine(serial), 0);
}

TEST_F(SharedTablet, ARecycleRetriedBesideAPushWaitsForThePushesStepOnTheTablet)
{
    // A folder of three files is one step; a recycle retried meanwhile would delete
    // what that step goes on to report as sent.
    StartSlowLink();
    for (const char* name : {"album/1.jpg", "album/2.jpg", "album/3.jpg"})
        LibraryFile(name, Megabytes(1));
    StartPush(Devices(), {"album"}, 1);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "album"); }));
    TRetryBatch retry;
    retry.Kind = TStepKind::Recycle;
    retry.DeviceIds = {Env->Serial(0)};
    retry.Steps = 1;
    TBatchRunner* recycle =
        CreateBatch(RetryOrder(retry, Devices(), TBatchOrder(TStepKind::Other, {}, 1, Path())), Devices(), Adb());
    ASSERT_TRUE(recycle);
    recycle->Start();
    ASSERT_TRUE(WaitWorkersEnded());

    const TTaskInfo album = RowFor(1, "album");
    const TTaskInfo emptied = RowFor(1, "syncfile/*");
    EXPECT_EQ(album.Result, "Successed") << album.FailureDetail.toStdString();
    EXPECT_EQ(emptied.Result, "Successed") << emptied.FailureDetail.toStdString();
    EXPECT_GE(emptied.StartTime, album.EndTime);
    // The recycle came after the whole folder: nothing is left.
    EXPECT_EQ(Env->Tablet(0).Files("/sdcard/syncfile"), QStringList());
    QString why;
    EXPECT_TRUE(OneAtATime(RowsOf(TaskRows(), 1), &why)) << why.toStdString();
}

TEST_F(SharedTablet, AStepWaitingForAnotherBatchsStepEndsAtOnceWhenCancelledOrClosing)
{
    const struct
    {
        const char* Name;
        bool Close;
    } cases[] = {{"cancel", false}, {"close", true}};
    LibraryFile("big.bin", Megabytes(6));
    const QString apk = LibraryApk("com.example.notes", "Notes.apk");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_TaskList.Clear();
        g_bClosing = false;
        StartSlowLink();
        StartPush(Devices(), {"big.bin"}, 1);
        ASSERT_TRUE(WaitFor([&] { return Running(1, "big.bin"); }));
        const int install = StartInstall(Devices(), {apk}, 1);
        ASSERT_TRUE(WaitFor([&] { return TTabletTurn::InLine(Env->Serial(0)) == 2; }));
        if (c.Close)
            g_bClosing = true;
        else
            EXPECT_TRUE(CancelBatch(install));
        // Ended while the push still works, without having run.
        ASSERT_TRUE(WaitFor([&] { return RowFor(1, apk).Finished; }));
        EXPECT_TRUE(Running(1, "big.bin"));
        const TTaskInfo row = RowFor(1, apk);
        EXPECT_TRUE(row.Cancelled);
        EXPECT_EQ(row.ReasonCode, TFailureReason::CancelledBeforeStart);
        EXPECT_FALSE(row.StartTime.isValid());
        // The running step still finishes.
        ASSERT_TRUE(WaitWorkersEnded());
        EXPECT_EQ(RowFor(1, "big.bin").Result, "Successed");
        EXPECT_FALSE(Env->Tablet(0).HasPackage("com.example.notes"));
        EXPECT_EQ(g_DeviceReservations.Holds(Env->Serial(0)), 0);
        Env.reset();
    }
}
