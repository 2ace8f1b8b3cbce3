/*
 * Keeps a mutex-guarded count of running workers, with a condition variable that lets a closing
 * thread wait for the count to reach zero; registered threads hand their count over through a
 * shared atomic flag.
 */
#include "foundation/Lifecycle.h"

#include "platform/Platform.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

std::atomic_bool g_bClosing{false};

namespace {
std::mutex s_Mutex;
std::condition_variable s_Changed;
int s_nRunning = 0;
}  // namespace

void TRunningWorkers::Enter()
{
    std::lock_guard lock(s_Mutex);
    ++s_nRunning;
}

void TRunningWorkers::Leave()
{
    {
        std::lock_guard lock(s_Mutex);
        --s_nRunning;
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    s_Changed.notify_all();
}

int TRunningWorkers::Count()
{
    std::lock_guard lock(s_Mutex);
    return s_nRunning;
}

bool TRunningWorkers::WaitAll(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(s_Mutex);
    return s_Changed.wait_for(lock, timeout, [] { return s_nRunning == 0; });
}

bool StartRegisteredWorker(QThread& thread, std::atomic_bool& bRegistered)
{
    // Counted and flagged before start, so a WaitAll right after this call already sees the
    // thread, and its run finds the flag set.
    TRunningWorkers::Enter();
    bRegistered = true;
    thread.start(QThread::LowestPriority);
    // A thread that ran and already ended counts as started; its run scope has released the
    // registration.
    if (thread.isRunning() || thread.isFinished())
        return true;
    bRegistered = false;
    TRunningWorkers::Leave();
    return false;
}

// exchange(false) hands the registration to exactly one scope, which alone calls Leave.
TWorkerRunScope::TWorkerRunScope(std::atomic_bool& bRegistered) : m_bRegistered(bRegistered.exchange(false))
{
    // QThread's LowestPriority does not lower a normal thread on every system.
    platform::LowerCurrentThreadPriority();
}

TWorkerRunScope::~TWorkerRunScope()
{
    if (m_bRegistered)
        TRunningWorkers::Leave();
}
