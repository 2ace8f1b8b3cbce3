// The batch runner with steps of its own making (no adb): how many run at once on a
// link, the order of a tablet's steps, cancel, and the tablets given back.
#include "tasks/BatchRunner.h"
#include "device/DeviceReservation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMutex>
#include <QThread>

#include <atomic>

namespace {

using testsupport::WaitFor;

// Only the serial and the number are set, which is all the runner and the reservation checks below
// read.
TDeviceInfoPtr Record(const QString& serial, int number)
{
    auto info = std::make_shared<TDeviceInfo>();
    info->DeviceId = serial;
    info->DeviceNo = number;
    return info;
}

// A transfer step is planned as an install and any other as an uninstall, with the item used for
// both names. The given operation runs in place of adb, so each test decides what a step does and
// how long it takes.
TRunnerStep Step(const TDeviceInfoPtr& device, const QString& item, bool transfer,
                 std::function<TStepResult(const TDeviceInfo&)> operation)
{
    TRunnerStep step;
    step.Plan = DeviceStep(*device, transfer ? TStepKind::Install : TStepKind::Uninstall, item, item);
    step.Transfer = transfer;
    step.Operation = std::move(operation);
    return step;
}

// Task rows are shared by all tests, so only the rows of this batch are kept.
QList<TTaskInfo> RowsOf(int batchId)
{
    QList<TTaskInfo> rows;
    for (const TTaskInfo& row : TaskRows()) {
        if (row.BatchId == batchId)
            rows.append(row);
    }
    return rows;
}

// A runner whose plan is these steps.
TBatchRunner* Runner(const QList<TTabletSteps>& tablets, int threads, int perLink, TBatchControlPtr batch = nullptr)
{
    // The plan function ignores the batch control and always returns the captured copy of the
    // tablets, so the plan is fixed when the runner is built.
    TDeviceList devices;
    for (const TTabletSteps& tablet : tablets)
        devices.append(tablet.Device);
    return new TBatchRunner(
        devices, [tablets](const TBatchControlPtr&) { return tablets; }, threads, perLink, std::move(batch));
}

// Starts the runner and waits for its finished handler.
bool RunToEnd(TBatchRunner* runner, const std::function<void()>& whileRunning = {})
{
    // The flag is held by a shared pointer so the handler's copy stays valid even if the handler
    // fires after WaitFor has given up and this frame is gone.
    auto finished = std::make_shared<std::atomic_bool>(false);
    runner->SetFinished([finished](std::unique_ptr<TDeviceList>) { *finished = true; });
    runner->Start();
    // This runs on the test thread after Start, so it can act on the batch while steps are under
    // way.
    if (whileRunning)
        whileRunning();
    // Returns false if WaitFor gives up before the finished handler fires; callers assert on it.
    return WaitFor([&] { return finished->load(); });
}

}  // namespace

// Six tablets, three on each of two links, each with two transfers and one short step, run with 6
// threads and 2 transfers per link. Peaks are recorded as each step starts.
TEST(BatchRunner, TransfersKeepToTheirLinksShareAndEachTabletsStepsComeInOrder)
{
    QMutex mutex;
    QHash<QString, int> atWork;  // link -> transfers running
    QHash<QString, int> most;
    QHash<QString, QStringList> done;  // tablet -> items in the order they ran
    int shortAtWork = 0;
    int mostInAll = 0;

    QList<TTabletSteps> tablets;
    for (int n = 1; n <= 6; ++n) {
        const TDeviceInfoPtr device = Record(QStringLiteral("runner-a%1").arg(n), n);
        const QString link = n <= 3 ? QStringLiteral("hub1") : QStringLiteral("hub2");
        TTabletSteps tablet{device, link, {}};
        for (const char* item : {"a.apk", "b.apk", "old.pkg"}) {
            const bool transfer = QByteArray(item).endsWith(".apk");
            tablet.Steps.append(
                Step(device, QString::fromLatin1(item), transfer, [&, link, transfer, item](const TDeviceInfo& info) {
                    {
                        QMutexLocker lock(&mutex);
                        // Transfers count against their link; short steps count against one shared
                        // counter that is not tied to a link.
                        int& mine = transfer ? atWork[link] : shortAtWork;
                        ++mine;
                        if (transfer)
                            most[link] = qMax(most.value(link), atWork.value(link));
                        // The sum of everything running is compared with the thread limit of 6.
                        int inAll = shortAtWork;
                        for (int n : std::as_const(atWork))
                            inAll += n;
                        mostInAll = qMax(mostInAll, inAll);
                        done[info.DeviceId].append(QString::fromLatin1(item));
                    }
                    // The sleep is outside the lock so steps overlap; without it every peak could
                    // stay at 1 and the limits would go untested.
                    QThread::msleep(30);
                    QMutexLocker lock(&mutex);
                    --(transfer ? atWork[link] : shortAtWork);
                    TStepResult result;
                    result.Ok = true;
                    return result;
                }));
        }
        tablets.append(tablet);
    }
    auto* runner = Runner(tablets, 6, 2);
    const int batchId = runner->BatchId();
    // Each tablet is held once as soon as the runner is built, before Start.
    for (const TTabletSteps& tablet : tablets)
        EXPECT_EQ(g_DeviceReservations.Holds(tablet.Device->DeviceId), 1);
    ASSERT_TRUE(RunToEnd(runner));

    EXPECT_LE(most.value("hub1"), 2);
    EXPECT_LE(most.value("hub2"), 2);
    EXPECT_LE(mostInAll, 6);
    const QList<TTaskInfo> rows = RowsOf(batchId);
    // 6 tablets times 3 steps gives 18 rows.
    EXPECT_EQ(rows.size(), 18);
    for (const TTaskInfo& row : rows)
        EXPECT_TRUE(row.Succeeded) << row.TaskName.toStdString();
    for (const TTabletSteps& tablet : tablets) {
        EXPECT_EQ(done.value(tablet.Device->DeviceId), QStringList({"a.apk", "b.apk", "old.pkg"}));
        EXPECT_EQ(g_DeviceReservations.Holds(tablet.Device->DeviceId), 0);
    }
}

// Four tablets share one link with one transfer at a time, so only one step can start before the
// cancel. Every step blocks until the test lets it go.
TEST(BatchRunner, ACancelEndsTheWaitingStepsWithoutRunningThemAndGivesEveryTabletBack)
{
    std::atomic_int started{0};
    std::atomic_bool letGo{false};
    QList<TTabletSteps> tablets;
    for (int n = 1; n <= 4; ++n) {
        const TDeviceInfoPtr device = Record(QStringLiteral("runner-c%1").arg(n), n);
        TTabletSteps tablet{device, QStringLiteral("hub1"), {}};
        for (const char* item : {"a.apk", "b.apk"}) {
            // The captures by reference stay valid because RunToEnd waits for the finished handler
            // before these locals go out of scope.
            tablet.Steps.append(Step(device, QString::fromLatin1(item), true, [&](const TDeviceInfo&) {
                ++started;
                while (!letGo.load())  // the step's tool, until the test lets it end
                    QThread::msleep(5);
                TStepResult result;
                result.Ok = true;
                return result;
            }));
        }
        tablets.append(tablet);
    }
    const TBatchControlPtr batch = TBatchControl::Create();
    auto* runner = Runner(tablets, 10, 1, batch);
    ASSERT_TRUE(RunToEnd(runner, [&] {
        // One transfer at a time on the hub: the first tablet's first step.
        const bool running = WaitFor([&] { return started.load() >= 1; });
        // Cancel comes before the release. In the other order the link would free up and the next
        // waiting transfer could start before the cancel.
        batch->Cancel();
        letGo = true;
        EXPECT_TRUE(running);
    }));

    // Only the step that was already running ever started.
    EXPECT_EQ(started.load(), 1);
    const QList<TTaskInfo> rows = RowsOf(batch->Id());
    // 4 tablets times 2 steps gives 8 rows.
    ASSERT_EQ(rows.size(), 8);
    int cancelled = 0;
    for (const TTaskInfo& row : rows) {
        EXPECT_TRUE(row.Finished) << row.TaskName.toStdString();
        cancelled += row.Cancelled ? 1 : 0;
    }
    // The step that was running may end as cancelled or as done, so at least 7 of the 8 are
    // cancelled.
    EXPECT_GE(cancelled, 7);
    for (const TTabletSteps& tablet : tablets)
        EXPECT_EQ(g_DeviceReservations.Holds(tablet.Device->DeviceId), 0);
}
