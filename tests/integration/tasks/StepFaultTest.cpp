// Batch steps whose tool cannot run, whose tablet goes or stops answering in the
// middle of a folder, whose transfer is slow but moving, and batches the operator
// cancels: every step ends with its reason and every tablet is idle again.
#include "BatchTestUtil.h"

#include "tasks/BatchPlans.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace batchtest;

namespace {

struct StepFaults : BatchFixture
{
};

}  // namespace

TEST_F(StepFaults, AnInstallSucceedsOnlyWhenAdbSaysSuccessOnALineOfItsOwn)
{
    // adb's failure line repeats the APK's path: "adb: failed to install
    // .../[SuccessFactors].apk: Failure [...]" holds the word but is no success.
    StartTablets(1);
    const QString good = LibraryApk("com.example.notes", "Notes.apk");
    ASSERT_TRUE(testsupport::WriteAll(AppLibrary() + MakeStoreFileName("SuccessFactors.apk"), "not an apk"));
    StartInstall(Devices(), {good, "SuccessFactors.apk"}, 1);
    ASSERT_TRUE(WaitWorkersEnded());

    const TTaskInfo bad = RowFor(1, "SuccessFactors.apk");
    EXPECT_EQ(bad.Result, "Failed") << bad.FailureDetail.toStdString();
    EXPECT_TRUE(bad.FailureDetail.contains("SuccessFactors")) << bad.FailureDetail.toStdString();
    EXPECT_EQ(RowFor(1, "Notes.apk").Result, "Successed");
    EXPECT_EQ(Env->Tablet(0).Packages(), QStringList({"com.example.notes"}));
}

TEST_F(StepFaults, StepsWhoseAdbCannotBeStartedFailWithTheReason)
{
    // No adb anywhere: the program folder has no tools/adb and PATH holds none. Each
    // step must fail; an empty answer used to pass for a created folder, a recycled
    // folder and a shutdown.
    QTemporaryDir emptyPath;
    ASSERT_TRUE(emptyPath.isValid());
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    struct TRestorePath
    {
        QByteArray Path;
        ~TRestorePath() { qputenv("PATH", Path); }
    } restore{savedPath};

    LibraryFile("note.txt", "note");
    TDeviceList devices;
    auto info = std::make_shared<TDeviceInfo>();
    info->DeviceId = QStringLiteral("127.0.0.1:40999");
    info->DeviceNo = 1;
    info->DeviceName = QStringLiteral("Gone");
    devices.append(info);

    StartPush(devices, {"note.txt"}, 1);
    (CreateBatch(TBatchOrder(TStepKind::Recycle, {}, 1), devices, Adb()))->Start();
    (CreateBatch(TBatchOrder(TStepKind::Shutdown, {}, 1), devices, Adb()))->Start();
    (CreateBatch(TBatchOrder(TStepKind::Uninstall, {"com.example.notes"}, 1), devices, Adb()))->Start();
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    // The folder step fails, so the push's item fails without running.
    ASSERT_EQ(rows.size(), 5);
    for (const TTaskInfo& row : rows) {
        SCOPED_TRACE(row.TaskName.toStdString());
        EXPECT_EQ(row.Result, "Failed");
        if (row.FileName == "note.txt") {
            EXPECT_EQ(row.ReasonCode, TFailureReason::EarlierStepFailed);
            continue;
        }
        EXPECT_EQ(row.ReasonCode, TFailureReason::ToolNotStarted);
        EXPECT_EQ(row.Reason, "adb could not be started");
        EXPECT_TRUE(row.FailureDetail.contains("could not be started")) << row.FailureDetail.toStdString();
    }
}

TEST_F(StepFaults, ATransferThatMovesIsNotCutByTheNoProgressLimit)
{
    // Eight seconds of pushing at 1 MB/s against a limit of 3 s. adb hands most of
    // the file to its socket at once and then waits while it drains.
    TAdbTestOptions options;
    options.Timing.TransferBytesPerSec = 1000 * 1000;
    StartTablets(options);
    LibraryFile("video.bin", QByteArray(8 * 1000 * 1000, 'v'));
    SetStepNoProgressLimitMs(3000);
    StartPush(Devices(), {"video.bin"}, 1);
    ASSERT_TRUE(WaitWorkersEnded());
    const TTaskInfo row = RowFor(1, "video.bin");
    EXPECT_EQ(row.Result, "Successed") << row.FailureDetail.toStdString();
    EXPECT_GE(row.StartTime.msecsTo(row.EndTime), 6000);
    EXPECT_EQ(Env->Tablet(0).Files("/sdcard/syncfile"), QStringList({"/sdcard/syncfile/video.bin"}));
}

TEST_F(StepFaults, AnInstallThatTakesTheTabletLongerThanTheNoProgressLimitSucceeds)
{
    // Once the APK is on the tablet, the tablet installs it for 6 s without a word;
    // the no-progress limit is 2 s. Both ways adb installs: streamed to "cmd package
    // install", and pushed and then handed to "pm install" (tablets without cmd).
    const struct
    {
        const char* Name;
        QStringList Features;
        const char* Service;
    } cases[] = {{"streamed", {"cmd"}, "exec:cmd package 'install'"}, {"pushed", {}, "shell:pm 'install'"}};
    const QString apk = LibraryApk("com.example.atlas", "Atlas.apk");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_TaskList.Clear();
        TAdbTestOptions options;
        options.Profile.Features = c.Features;
        options.Profile.InstallMs = 6000;
        StartTablets(options);
        SetStepNoProgressLimitMs(2000);
        SetInstallPhaseLimitMs(60 * 1000);
        StartInstall(Devices(), {apk}, 1);
        ASSERT_TRUE(WaitWorkersEnded());
        const TTaskInfo row = RowFor(1, apk);
        EXPECT_EQ(row.Result, "Successed") << row.Reason.toStdString() << " " << row.FailureDetail.toStdString();
        // The tablet's timer may fire a little early (a coarse timer).
        EXPECT_GE(row.StartTime.msecsTo(row.EndTime), 5000);
        EXPECT_TRUE(Env->Tablet(0).HasPackage("com.example.atlas"));
        EXPECT_TRUE(Env->Tablet(0).CommandLog().join('\n').contains(c.Service))
            << Env->Tablet(0).CommandLog().join('\n').toStdString();
        Env.reset();
    }
}

TEST_F(StepFaults, AnInstallThatOutlastsTheInstallLimitFailsSayingSo)
{
    TAdbTestOptions options;
    options.Profile.InstallMs = 30000;
    StartTablets(options);
    const QString apk = LibraryApk("com.example.atlas", "Atlas.apk");
    SetStepNoProgressLimitMs(2000);
    SetInstallPhaseLimitMs(4000);
    StartInstall(Devices(), {apk}, 1);
    ASSERT_TRUE(WaitWorkersEnded());
    const TTaskInfo row = RowFor(1, apk);
    EXPECT_EQ(row.Result, "Failed");
    EXPECT_EQ(row.ReasonCode, TFailureReason::InstallTooLong);
    EXPECT_EQ(row.Reason, "install did not finish within 4 s");
    EXPECT_TRUE(row.FailureDetail.contains("no answer within 4000 ms")) << row.FailureDetail.toStdString();
    // Cut at the install limit, long before the tablet would have answered.
    const qint64 took = row.StartTime.msecsTo(row.EndTime);
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 25000);
}

TEST_F(StepFaults, AFolderStopsAtTheFirstAdbErrorOfItsTabletAndListsEveryFileNotSent)
{
    // Five files of 300 KB at 1 MB/s; after the first one the tablet goes, or stops
    // answering. Before, each remaining file waited for its own time limit.
    const struct
    {
        const char* Name;
        std::function<void(TAdbTestEnv&)> Fault;
    } cases[] = {
        {"unplugged", [](TAdbTestEnv& env) { ASSERT_TRUE(env.Unplug(0)); }},
        {"stops answering",
         [](TAdbTestEnv& env) {
             TSimTiming hung = env.Tablet(0).Timing();
             hung.CommandLatencyMs.insert("sync", 10 * 60 * 1000);
             env.Tablet(0).SetTiming(hung);
         }},
    };
    const QStringList names = {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        g_TaskList.Clear();
        TAdbTestOptions options;
        options.Tablets = 2;
        options.Timing.TransferBytesPerSec = 1000 * 1000;
        StartTablets(options);
        for (const QString& name : names)
            LibraryFile("clips/" + name, QByteArray(300 * 1000, 'c'));
        SetStepNoProgressLimitMs(3000);
        StartPush(Devices(), {"clips"}, 2);
        // Whole files on the first tablet (one cut short by the fault stays partial).
        const auto complete = [&] {
            QStringList whole;
            for (const QString& file : Env->Tablet(0).Files("/sdcard/syncfile/clips")) {
                if (QFileInfo(Env->Tablet(0).HostPath(file)).size() == 300 * 1000)
                    whole << "clips/" + file.section('/', -1);
            }
            return whole;
        };
        ASSERT_TRUE(WaitFor([&] { return complete().size() >= 1; }));
        c.Fault(*Env);
        ASSERT_TRUE(WaitWorkersEnded());

        const TTaskInfo gone = RowFor(1, "clips");
        ASSERT_EQ(gone.Result, "Failed");
        const QStringList lines = gone.FailureDetail.split('\n');
        EXPECT_TRUE(gone.FailureDetail.contains("stopped at the first adb error on this tablet"))
            << gone.FailureDetail.toStdString();
        // Every file is whole on the tablet or listed as not sent, none both; the one
        // under way at the fault is listed apart and may be either (its data can all
        // have arrived with only the answer lost).
        const int cut = int(lines.indexOf("Interrupted (it may be on the tablet, whole or in part):"));
        const int listed = int(lines.indexOf("Not sent:"));
        const QStringList notSent = listed >= 0 ? lines.mid(listed + 1) : QStringList();
        const QStringList interrupted =
            cut >= 0 ? lines.mid(cut + 1, listed >= 0 ? listed - cut - 1 : -1) : QStringList();
        EXPECT_LE(interrupted.size(), 1) << gone.FailureDetail.toStdString();
        QStringList accounted = notSent + complete();
        for (const QString& file : interrupted) {
            if (!accounted.contains(file))
                accounted << file;
        }
        accounted.sort();
        QStringList expected;
        for (const QString& name : names)
            expected << "clips/" + name;
        EXPECT_EQ(accounted, expected) << gone.FailureDetail.toStdString();
        if (QString(c.Name) == "stops answering") {
            EXPECT_EQ(gone.Reason, "tablet not responding") << gone.FailureDetail.toStdString();
        }
        // The other tablet got the whole folder.
        EXPECT_EQ(RowFor(2, "clips").Result, "Successed");
        EXPECT_EQ(Env->Tablet(1).Files("/sdcard/syncfile/clips").size(), names.size());
        Env.reset();
    }
}

TEST_F(StepFaults, CancellingABatchEndsItsRunningStepAndRecordsTheWaitingOnesWithoutRunningThem)
{
    // One tablet at a time; the first never answers its install.
    StartTablets(3);
    Env->Tablet(0).SetTiming(Slow("install", 10 * 60 * 1000));
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk")};
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    const int batch = StartInstall(devices, apks, 1, &probe);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "One.apk"); }));
    EXPECT_TRUE(IsBatchRunning(batch));
    EXPECT_FALSE(CancelBatch(batch + 1000));

    EXPECT_TRUE(CancelBatch(batch));
    ASSERT_TRUE(WaitWorkersEnded());
    EXPECT_FALSE(IsBatchRunning(batch));
    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 6);
    for (const TTaskInfo& row : rows) {
        SCOPED_TRACE(row.TaskName.toStdString());
        EXPECT_EQ(row.BatchId, batch);
        EXPECT_TRUE(row.Finished);
        EXPECT_TRUE(row.Cancelled);
        EXPECT_EQ(row.Result, "Cancelled");
        const bool wasRunning = row.TaskName.startsWith("[1] ") && row.FileName == "One.apk";
        EXPECT_TRUE(row.Reason.startsWith(wasRunning ? "batch cancelled while the step ran"
                                                     : "batch cancelled, the step was not carried out"))
            << row.Reason.toStdString();
    }
    EXPECT_TRUE(AllIdle(devices));
    EXPECT_EQ(probe.CallCount(), 1);
    for (int i : {1, 2})
        EXPECT_TRUE(Env->Tablet(i).CommandLog().filter("install").isEmpty()) << i;
}
