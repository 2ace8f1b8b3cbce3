#pragma once
// The one runner of every batch kind. A planner turns the ticked tablets and the
// chosen items into each tablet's list of steps; the runner carries them out on at
// most Threads threads, one step at a time per tablet, letting steps in across USB
// links (LinkAdmission.h): transfers round-robin, at most PerLink on one link. It
// holds the batch's tablets from its creation and gives each back once its last step
// there has ended, whatever ended it.
#include "tasks/BatchThread.h"

#include <QList>

#include <functional>

// One step of a tablet in a batch.
struct TRunnerStep
{
    TStepPlan Plan;         // what it is, as the task list records it
    bool Transfer = false;  // moves a file over the tablet's link (install, send)
    qint64 Bytes = 0;       // what a transfer sends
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

class TBatchRunner : public TBatchThread
{
    Q_OBJECT
public:
    TBatchRunner(QList<TTabletSteps> tablets, int threads, int perLink, TBatchControlPtr batch = nullptr);
    ~TBatchRunner() override;

    // Runs on this thread once every step has ended, and then owns the device list.
    void SetFinished(TBatchFinished handler) { m_Finished = std::move(handler); }

private:
    void Execute() final;
    bool MayGoOn() const;

    QList<TTabletSteps> m_Tablets;
    const int m_Threads;
    const int m_PerLink;
    TTabletHolds m_Holds;
    TBatchFinished m_Finished;
};
