#include "tasks/BatchRunner.h"

#include "device/Device.h"
#include "foundation/RunControl.h"
#include "tasks/LinkAdmission.h"
#include "tasks/TransferBoard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>

TBatchRunner::TBatchRunner(TDeviceList devices, TBatchPlan plan, int threads, int perLink, TBatchControlPtr batch)
    : TBatchThread(std::move(batch)),
      m_Devices(std::move(devices)),
      m_Plan(std::move(plan)),
      m_Threads(qMax(1, threads)),
      m_PerLink(qMax(1, perLink)),
      m_Holds(m_Devices)
{
}

TBatchRunner::~TBatchRunner() = default;

bool TBatchRunner::MayGoOn() const
{
    return !ProgramClosing() && Running() && !Batch()->IsCancelled();
}

bool TBatchRunner::RunStep(const TTabletSteps& tablet, const TRunnerStep& step, const TTaskHandle& planned)
{
    if (!step.Transfer) {
        return RunTaskStep(Batch(), planned, step.Plan,
                           [&] { return step.Operation(TDeviceInfo::CopyOf(tablet.Device)); });
    }
    // A transfer: its link is busy while it runs, and its bytes count as they go.
    if (g_Device)
        g_Device->BeginLinkTransfer(tablet.Link);
    Transfers().BeginOn(tablet.Link);
    std::atomic<qint64> sent{0};
    QElapsedTimer clock;
    const auto report = [&] {
        const double seconds = double(qMax<qint64>(1, clock.elapsed())) / 1000.0;
        g_TaskList.SetTransfer(planned, sent.load(), step.Bytes, double(sent.load()) / seconds);
    };
    bool ok = false;
    try {
        ok = RunTaskStep(Batch(), planned, step.Plan, [&] {
            clock.start();
            report();
            // What the tool hands on towards the tablet, up to the step's size (the
            // protocol's own bytes are not the file's).
            TRunScope* scope = TRunScope::Current();
            if (scope) {
                scope->SetSentWatcher([&](qint64 bytes) {
                    const qint64 before = sent.load();
                    const qint64 now = qMin(step.Bytes, before + bytes);
                    if (now <= before)
                        return;
                    sent.store(now);
                    Transfers().AddSent(now - before);
                    report();
                });
            }
            return step.Operation(TDeviceInfo::CopyOf(tablet.Device));
        });
    } catch (...) {
        ok = false;
    }
    // A transfer that succeeded sent it all; what a failed one did not send never will.
    if (ok && sent.load() < step.Bytes) {
        Transfers().AddSent(step.Bytes - sent.load());
        sent.store(step.Bytes);
    } else if (!ok) {
        Transfers().DropPlanned(step.Bytes - sent.load());
    }
    if (clock.isValid())
        report();
    Transfers().EndOn(tablet.Link);
    if (g_Device)
        g_Device->EndLinkTransfer(tablet.Link);
    return ok;
}

void TBatchRunner::Execute()
{
    m_Tablets = m_Plan ? m_Plan(Batch()) : QList<TTabletSteps>();
    // One entry per tablet held, in the same order; anything else is a planner's fault
    // and ends every hold now rather than keep a tablet busy.
    if (m_Tablets.size() != m_Devices.size())
        m_Tablets.clear();
    const qsizetype count = m_Tablets.size();

    // Every tablet's steps are planned first: the operator sees at once what waits.
    QList<QList<TTaskHandle>> planned(count);
    QHash<QString, qsizetype> indexOf;
    for (qsizetype i = 0; i < count; ++i) {
        TTabletSteps& tablet = m_Tablets[i];
        if (!tablet.Device)
            continue;
        if (tablet.Link.isEmpty())
            tablet.Link = LinkOf(TDeviceInfo::CopyOf(tablet.Device));
        QList<TStepPlan> plans;
        for (TRunnerStep& step : tablet.Steps) {
            if (step.Transfer) {
                step.Plan.Bytes = step.Bytes;
                Transfers().AddPlanned(step.Bytes);
            }
            plans.append(step.Plan);
        }
        planned[i] = g_TaskList.PlanSteps(BatchId(), plans);
        indexOf.insert(tablet.Device->DeviceId, i);
    }

    QMutex mutex;
    QWaitCondition changed;
    TLinkAdmission admission(m_Threads, m_PerLink);
    QList<qsizetype> next(count, 0);
    QList<bool> ended(count, false);
    const auto offer = [&](qsizetype i) {
        const TTabletSteps& tablet = m_Tablets.at(i);
        admission.Offer({tablet.Device->DeviceId, tablet.Link, tablet.Device->DeviceNo,
                         tablet.Steps.at(next.at(i)).Transfer, next.at(i) > 0});
    };
    // A tablet whose part is over is free for others at once; transfers it will not
    // make no longer count as bytes to send.
    const auto finishTablet = [&](qsizetype i, const TTaskEnd* why = nullptr) {
        if (ended.at(i))
            return;
        ended[i] = true;
        const TTabletSteps& tablet = m_Tablets.at(i);
        for (qsizetype k = next.at(i); k < tablet.Steps.size(); ++k) {
            if (tablet.Steps.at(k).Transfer)
                Transfers().DropPlanned(tablet.Steps.at(k).Bytes);
        }
        next[i] = tablet.Steps.size();
        EndStepsNotBegun(Batch(), planned.at(i), why);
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
                const bool ok = RunStep(tablet, step, planned.at(i).value(k));
                QMutexLocker done(&mutex);
                admission.Release(tablet.Device->DeviceId);
                if (!ok && !step.StopsTheRestWith.isEmpty() && !Batch()->IsCancelled() && MayGoOn()) {
                    ++next[i];
                    const TTaskEnd notBegun(TFailureReason::EarlierStepFailed, step.StopsTheRestWith);
                    finishTablet(i, &notBegun);
                } else if (++next[i] < tablet.Steps.size() && MayGoOn()) {
                    offer(i);
                } else {
                    finishTablet(i);
                }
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
    // Tablets the plan did not cover (it failed) are given back too.
    m_Holds.ReleaseAll();
    if (m_Finished)
        m_Finished(std::make_unique<TDeviceList>(m_Devices));
}
