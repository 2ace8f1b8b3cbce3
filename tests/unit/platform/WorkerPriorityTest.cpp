// The program's background threads (the generic worker, batch threads and the helpers
// a batch spreads its tablets over) run at the lowest priority; the thread that
// starts them keeps its own.
#include "tasks/BatchThread.h"
#include "foundation/CommonThread.h"
#include "foundation/Lifecycle.h"
#include "foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QMutex>

#include <chrono>
#include <future>
#include <latch>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int CurrentNiceness()
{
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
}

// Lets the self-destroying thread objects go.
void Drain()
{
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(60)));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(WorkerPriority, CommonThreadWorkRunsAtTheLowestPriority)
{
    const int callerBefore = CurrentNiceness();
    std::promise<int> seen;
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetIsSynchronize(false);
    thread->SetDoWork([&seen] { seen.set_value(CurrentNiceness()); });
    thread->Start();
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(future.get(), 19);
    Drain();
    EXPECT_EQ(CurrentNiceness(), callerBefore);
}

class TRecordingBatch : public TBatchThread
{
public:
    explicit TRecordingBatch(std::promise<int>* seen) : m_pSeen(seen) {}

protected:
    void Execute() override { m_pSeen->set_value(CurrentNiceness()); }

private:
    std::promise<int>* m_pSeen;
};

TEST(WorkerPriority, BatchThreadRunsAtTheLowestPriority)
{
    std::promise<int> seen;
    auto* batch = new TRecordingBatch(&seen);
    batch->Start();
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(future.get(), 19);
    Drain();
}

TEST(WorkerPriority, HelpersOfABoundedLoopRunAtTheLowestPriorityNotTheCaller)
{
    const pid_t caller = ::gettid();
    const int callerBefore = CurrentNiceness();
    QMutex mutex;
    QMap<pid_t, int> niceness;  // thread -> niceness seen there
    // Four items on four threads: each waits until all four run, so each thread takes one.
    std::latch allRunning(4);
    ParallelFor(4, 4, [&](int) {
        {
            QMutexLocker lock(&mutex);
            niceness.insert(::gettid(), CurrentNiceness());
        }
        allRunning.arrive_and_wait();
    });
    ASSERT_EQ(niceness.size(), 4);
    for (auto it = niceness.cbegin(); it != niceness.cend(); ++it)
        EXPECT_EQ(it.value(), it.key() == caller ? callerBefore : 19) << "thread " << it.key();
    EXPECT_EQ(CurrentNiceness(), callerBefore);
}

}  // namespace
