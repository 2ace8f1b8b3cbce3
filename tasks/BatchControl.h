#pragma once
// The identity of a running batch and the means to cancel it. Every thread of a
// batch (dispatcher and per-tablet workers) holds the batch's control; the batch
// counts as running as long as one of them does. Its steps carry the batch's id,
// so the task view can cancel the batch of a row.
#include <QList>

#include <memory>

class TRunControl;

class TBatchControl
{
public:
    // A new control with an id of its own, registered as running.
    static std::shared_ptr<TBatchControl> Create();
    ~TBatchControl();
    TBatchControl(const TBatchControl&) = delete;
    TBatchControl& operator=(const TBatchControl&) = delete;

    int Id() const { return m_nId; }
    // Ends the tool runs of the batch's steps now; steps not begun yet are recorded
    // as cancelled without running. Safe on any thread.
    void Cancel();
    bool IsCancelled() const;
    // What the batch's steps run their tools under (RunControl.h).
    const std::shared_ptr<TRunControl>& RunControl() const { return m_RunControl; }

private:
    explicit TBatchControl(int nId);

    const int m_nId;
    std::shared_ptr<TRunControl> m_RunControl;
};
using TBatchControlPtr = std::shared_ptr<TBatchControl>;

// Cancels the running batch with this id; false when no such batch runs (any more).
bool CancelBatch(int nBatchId);
// Whether a batch with this id still has a thread at work.
bool IsBatchRunning(int nBatchId);
// The ids of the batches at work now, oldest first.
QList<int> RunningBatchIds();
