#include "tasks/BatchControl.h"

#include "foundation/RunControl.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The running batches by id. Entries are weak: a batch whose last thread has ended
// is gone, and its entry leaves with its control.
struct TBatchRegistry
{
    QMutex Mutex;
    int NextId = 1;
    QMap<int, std::weak_ptr<TBatchControl>> Batches;
};

TBatchRegistry& Registry()
{
    // Never destroyed: a batch thread may still end while the program exits.
    static TBatchRegistry* registry = new TBatchRegistry;
    return *registry;
}

TBatchControlPtr Find(int nBatchId)
{
    TBatchRegistry& registry = Registry();
    QMutexLocker lock(&registry.Mutex);
    return registry.Batches.value(nBatchId).lock();
}

}  // namespace

TBatchControl::TBatchControl(int nId) : m_nId(nId), m_RunControl(std::make_shared<TRunControl>()) {}

TBatchControl::~TBatchControl()
{
    TBatchRegistry& registry = Registry();
    QMutexLocker lock(&registry.Mutex);
    registry.Batches.remove(m_nId);
}

TBatchControlPtr TBatchControl::Create()
{
    TBatchRegistry& registry = Registry();
    QMutexLocker lock(&registry.Mutex);
    const int id = registry.NextId++;
    TBatchControlPtr control(new TBatchControl(id));
    registry.Batches.insert(id, control);
    return control;
}

void TBatchControl::Cancel()
{
    m_RunControl->Cancel();
}

bool TBatchControl::IsCancelled() const
{
    return m_RunControl->IsCancelled();
}

bool CancelBatch(int nBatchId)
{
    const TBatchControlPtr control = Find(nBatchId);
    if (!control)
        return false;
    control->Cancel();
    return true;
}

bool IsBatchRunning(int nBatchId)
{
    return Find(nBatchId) != nullptr;
}

QList<int> RunningBatchIds()
{
    TBatchRegistry& registry = Registry();
    QMutexLocker lock(&registry.Mutex);
    QList<int> ids;
    for (auto it = registry.Batches.cbegin(); it != registry.Batches.cend(); ++it) {
        if (!it.value().expired())
            ids.append(it.key());
    }
    return ids;
}
