// The recycle step's result comes from rm's exit status on the tablet, through the
// real adb with the shell protocol and without it (where adb's own exit code is 0
// whatever rm did): a tablet whose storage refuses the delete fails its step with
// the tablet's own words, the others succeed.
#include "BatchTestUtil.h"

#include "tasks/BatchPlans.h"

#include <QFileInfo>

using namespace batchtest;

namespace {

struct RecycleResult : BatchFixture
{
    // A file in the tablet's resource folder, laid out beside the tablet.
    void Place(int tablet, const QString& relative)
    {
        const QString host = Env->Tablet(tablet).HostPath("/sdcard/syncfile/" + relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(host).absolutePath()));
        ASSERT_TRUE(testsupport::WriteAll(host, relative.toUtf8()));
    }
};

}  // namespace

TEST_F(RecycleResult, ATabletWhoseRmFailsFailsItsStepWithTheTabletsWords)
{
    const struct
    {
        bool ShellV2;
        const char* Fault;  // the storage's refusal, or none
    } cases[] = {
        {false, "Permission denied"},
        {true, "Permission denied"},
        {false, "Read-only file system"},
        {true, "Read-only file system"},
        {false, nullptr},
        {true, nullptr},
    };
    const int n = int(std::size(cases));
    TAdbTestOptions options;
    options.Tablets = n;
    options.Customize = [&](int i, TSimTabletProfile& profile) {
        if (cases[i].ShellV2)
            profile.Features << QStringLiteral("shell_v2");
    };
    StartTablets(options);
    for (int i = 0; i < n; ++i) {
        Place(i, "a.txt");
        Place(i, "docs/b.txt");
        if (cases[i].Fault)
            Env->Tablet(i).SetStorageFault("/sdcard/syncfile", QString::fromUtf8(cases[i].Fault));
    }
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    auto* batch = CreateBatch(TBatchOrder(TStepKind::Recycle, {}, 10), devices, Adb());
    batch->SetFinished(probe.Handler());
    batch->Start();
    ASSERT_TRUE(WaitWorkersEnded());

    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(std::string(cases[i].ShellV2 ? "shell protocol, " : "plain shell, ")
                     + (cases[i].Fault ? cases[i].Fault : "no fault"));
        const TTaskInfo row = RowsOf(rows, i + 1).value(0);
        if (!cases[i].Fault) {
            EXPECT_EQ(row.Result, "Successed") << row.FailureDetail.toStdString();
            EXPECT_TRUE(Env->Tablet(i).Files("/sdcard/syncfile").isEmpty());
            continue;
        }
        EXPECT_EQ(row.Result, "Failed");
        EXPECT_EQ(row.ReasonCode, TFailureReason::PermissionDenied);
        EXPECT_EQ(row.Reason, "the tablet denied access");
        // The tablet's own words, without the end marker.
        EXPECT_TRUE(row.FailureDetail.contains(QStringLiteral("rm: /sdcard/syncfile/a.txt: ") + cases[i].Fault))
            << row.FailureDetail.toStdString();
        EXPECT_FALSE(row.FailureDetail.contains("kestro-end")) << row.FailureDetail.toStdString();
        EXPECT_EQ(Env->Tablet(i).Files("/sdcard/syncfile").size(), 2);
    }
    EXPECT_EQ(probe.CallCount(), 1);
}

TEST_F(RecycleResult, AnAnswerThatStopsBeforeRmsStatusIsALostConnection)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 1)
            profile.Features << QStringLiteral("shell_v2");
    };
    StartTablets(options);
    for (int i = 0; i < 2; ++i) {
        Place(i, "a.txt");
        // The tablet's shell runs rm, then the stream closes before the status.
        Env->Tablet(i).SetCutPattern("^shell.*rm ", 0);
    }
    const TDeviceList devices = Devices();
    (CreateBatch(TBatchOrder(TStepKind::Recycle, {}, 10), devices, Adb()))->Start();
    ASSERT_TRUE(WaitWorkersEnded());
    const QList<TTaskInfo> rows = TaskRows();
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 1 ? "shell protocol" : "plain shell");
        const TTaskInfo row = RowsOf(rows, i + 1).value(0);
        EXPECT_EQ(row.Result, "Failed");
        EXPECT_EQ(row.ReasonCode, TFailureReason::ConnectionLost) << row.FailureDetail.toStdString();
    }
}
