#pragma once
// The one runner of every batch kind. A planner (BatchPlans.h) turns the ticked
// tablets and the chosen items into each tablet's list of steps; the runner carries
// them out on at most Threads threads, one step at a time per tablet, letting steps
// in across USB links (LinkAdmission.h): transfers round-robin, at most PerLink on
// one link. It holds the batch's tablets from its creation and gives each back once
// its last step there has ended, whatever ended it. While a transfer runs its link
// counts as busy (screenshots there slow down) and its bytes are counted for the
// status line (TransferBoard.h) and its task record.
#include "tasks/BatchThread.h"

#include <QList>

#include <functional>

// One step of a tablet in a batch.
struct TRunnerStep
{
    TStepPlan Plan;         // what it is, as the task list records it
    bool Transfer = false;  // moves a file over the tablet's link (install, send)
    qint64 Bytes = 0;       // what a transfer sends
    // When this step fails, the tablet's later steps are not begun: they end as failed
    // with this detail (the resource folder, without which nothing can be sent).
    QString StopsTheRestWith;
    // Runs on one of the runner's threads, under RunTaskStep, with the tablet's record
    // as it is when the step begins.
    std::function<TStepResult(const TDeviceInfo& info)> Operation;
};

struct TTabletSteps
{
    TDeviceInfoPtr Device;
    QString Link;  // LinkOf(*Device)
    QList<TRunnerStep> Steps;
};

// Makes the steps of the batch, on the runner's thread when it starts; one entry per
// tablet the runner was given, in the same order (a tablet may have no steps). What
// the batch as a whole cannot do (an item missing from the library) it records itself.
using TBatchPlan = std::function<QList<TTabletSteps>(const TBatchControlPtr& batch)>;

class TBatchRunner : public TBatchThread
{
    Q_OBJECT
public:
    TBatchRunner(TDeviceList devices, TBatchPlan plan, int threads, int perLink, TBatchControlPtr batch = nullptr);
    ~TBatchRunner() override;

    // Runs on this thread once every step has ended, and then owns the device list.
    void SetFinished(TBatchFinished handler) { m_Finished = std::move(handler); }

private:
    void Execute() final;
    bool MayGoOn() const;
    // Runs one step on the calling (pool) thread, with the link and byte accounting
    // of a transfer; true when it succeeded.
    bool RunStep(const TTabletSteps& tablet, const TRunnerStep& step, const TTaskHandle& planned);

    TDeviceList m_Devices;
    TBatchPlan m_Plan;
    QList<TTabletSteps> m_Tablets;
    const int m_Threads;
    const int m_PerLink;
    TTabletHolds m_Holds;
    TBatchFinished m_Finished;
};
