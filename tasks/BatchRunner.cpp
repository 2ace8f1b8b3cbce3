#include "tasks/BatchRunner.h"

#include "tasks/LinkAdmission.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace {

TDeviceList DevicesOf(const QList<TTabletSteps>& tablets)
{
    TDeviceList devices;
    for (const TTabletSteps& tablet : tablets)
        devices.append(tablet.Device);
    return devices;
}

}  // namespace

TBatchRunner::TBatchRunner(QList<TTabletSteps> tablets, int threads, int perLink, TBatchControlPtr batch)
    : TBatchThread(std::move(batch)),
      m_Tablets(std::move(tablets)),
      m_Threads(qMax(1, threads)),
      m_PerLink(qMax(1, perLink)),
      m_Holds(DevicesOf(m_Tablets))
{
}

TBatchRunner::~TBatchRunner() = default;

bool TBatchRunner::MayGoOn() const
{
    return !ProgramClosing() && Running() && !Batch()->IsCancelled();
}

void TBatchRunner::Execute()
{
    const qsizetype count = m_Tablets.size();
    // Every tablet's steps are planned first: the operator sees at once what waits.
    QList<QList<TTaskHandle>> planned(count);
    QHash<QString, qsizetype> indexOf;
    for (qsizetype i = 0; i < count; ++i) {
        const TTabletSteps& tablet = m_Tablets.at(i);
        if (!tablet.Device)
            continue;
        QList<TStepPlan> plans;
        for (const TRunnerStep& step : tablet.Steps)
            plans.append(step.Plan);
        planned[i] = g_TaskList.PlanSteps(BatchId(), plans);
        indexOf.insert(tablet.Device->DeviceId, i);
    }

    QMutex mutex;
    QWaitCondition changed;
    TLinkAdmission admission(m_Threads, m_PerLink);
    QList<qsizetype> next(count, 0);
    const auto offer = [&](qsizetype i) {
        const TTabletSteps& tablet = m_Tablets.at(i);
        admission.Offer(
            {tablet.Device->DeviceId, tablet.Link, tablet.Device->DeviceNo, tablet.Steps.at(next.at(i)).Transfer});
    };
    // A tablet whose part is over is free for others at once.
    const auto finishTablet = [&](qsizetype i) {
        EndStepsNotBegun(Batch(), planned.at(i));
        m_Holds.Release(i);
    };
    {
        QMutexLocker lock(&mutex);
        for (qsizetype i = 0; i < count; ++i) {
            if (m_Tablets.at(i).Device && !m_Tablets.at(i).Steps.isEmpty()
                && indexOf.value(m_Tablets.at(i).Device->DeviceId) == i)
                offer(i);
            else
                finishTablet(i);
        }
    }

    QThreadPool pool;
    pool.setMaxThreadCount(m_Threads);
    QMutexLocker lock(&mutex);
    for (;;) {
        if (!MayGoOn()) {
            // Nothing more begins: the waiting tablets' steps end as cancelled.
            for (auto it = indexOf.cbegin(); it != indexOf.cend(); ++it) {
                if (admission.Withdraw(it.key()))
                    finishTablet(it.value());
            }
        }
        while (const std::optional<TAdmissionItem> item = admission.Take()) {
            const qsizetype i = indexOf.value(item->Tablet);
            const qsizetype k = next.at(i);
            pool.start([&, i, k] {
                const TTabletSteps& tablet = m_Tablets.at(i);
                const TRunnerStep& step = tablet.Steps.at(k);
                try {
                    RunTaskStep(Batch(), planned.at(i).value(k), step.Plan,
                                [&] { return step.Operation(TDeviceInfo::CopyOf(tablet.Device)); });
                } catch (...) {
                    // Recorded as failed by RunTaskStep; the tablet's other steps go on.
                }
                QMutexLocker done(&mutex);
                admission.Release(tablet.Device->DeviceId);
                if (++next[i] < tablet.Steps.size() && MayGoOn())
                    offer(i);
                else
                    finishTablet(i);
                changed.wakeAll();
            });
        }
        if (admission.Running() == 0 && admission.Waiting() == 0)
            break;
        // The stop conditions (cancel, closing) do not signal: look again soon.
        changed.wait(&mutex, QDeadlineTimer(50));
    }
    lock.unlock();
    pool.waitForDone();
    for (qsizetype i = 0; i < count; ++i)
        finishTablet(i);
    if (m_Finished)
        m_Finished(std::make_unique<TDeviceList>(DevicesOf(m_Tablets)));
}
