// TCommonThread: run count, interval, pause, synchronised calls, terminate, self-destruction.
#include "foundation/CommonThread.h"
#include "foundation/Lifecycle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using testsupport::WaitFor;

// Work() and Finished() return closures capturing this, so the Probe must outlive the run; each
// test waits until the thread object is gone before the Probe leaves scope.
struct Probe
{
    // Atomic because the work may run on the worker or the interface thread while the test thread
    // reads the counts.
    std::atomic_int calls{0};
    std::atomic_int finished{0};
    // Guards the two vectors, which are appended from whichever thread runs the work.
    std::mutex mutex;
    std::vector<qint64> callTimes;
    std::vector<QThread*> callThreads;
    // Started in the constructor, so callTimes and finishedAt in the interval test are
    // milliseconds from one origin.
    QElapsedTimer clock;
    Probe() { clock.start(); }

    TDoWork Work()
    {
        return [this] {
            // One lock covers both appends and the increment, so index i of callTimes and
            // callThreads describes the same call.
            std::lock_guard lock(mutex);
            callTimes.push_back(clock.elapsed());
            callThreads.push_back(QThread::currentThread());
            ++calls;
        };
    }
    TFinished Finished()
    {
        return [this] { ++finished; };
    }
};

// Starts t and waits until the object is gone (run ended, deleted on this thread).
bool RunToEnd(TCommonThread* t, int timeoutMs = 10000)
{
    // The QPointer becomes null once the object is destroyed, which marks the end of the run; t
    // itself must not be touched after that.
    QPointer<TCommonThread> alive(t);
    t->Start();
    // False when the timeout passes with the object still alive.
    return WaitFor([&] { return alive.isNull(); }, timeoutMs);
}

}  // namespace

TEST(CommonThread, DefaultsAreThoseOfCreation)
{
    auto* t = new TCommonThread;
    EXPECT_EQ(t->Interval(), 100);
    EXPECT_TRUE(t->IsSynchronize());
    EXPECT_EQ(t->RunCount(), -1);
    EXPECT_FALSE(t->Pause());
    delete t;  // never started: deleting it is allowed
}

// With run count 0 no round runs, so no interval pause either: the finished callback fires once,
// and the 5000 ms interval is never waited, which keeps elapsed under the bound at 309.
TEST(CommonThread, RunCountZeroFinishesAtOnceWithoutWork)
{
    Probe p;
    auto* t = new TCommonThread;
    t->SetRunCount(0);
    t->SetInterval(5000);  // no round runs, so no pause either
    t->SetDoWork(p.Work());
    t->SetFinished(p.Finished());
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(RunToEnd(t));
    EXPECT_EQ(p.calls, 0);
    EXPECT_EQ(p.finished, 1);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

// Three calls with 100 ms intervals; each gap is checked against 99 rather than 100, leaving room
// for millisecond rounding between two readings.
TEST(CommonThread, RunCountThreeCallsThreeTimesWithIntervalAfterEach)
{
    Probe p;
    auto* t = new TCommonThread;
    t->SetRunCount(3);
    t->SetInterval(100);
    t->SetIsSynchronize(false);
    t->SetDoWork(p.Work());
    std::atomic<qint64> finishedAt{-1};
    t->SetFinished([&] {
        finishedAt = p.clock.elapsed();
        ++p.finished;
    });
    ASSERT_TRUE(RunToEnd(t));
    ASSERT_EQ(p.calls, 3);
    EXPECT_EQ(p.finished, 1);
    // Each call is followed by a full interval, the last one included.
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(p.callTimes[i] - p.callTimes[i - 1], 99) << "between call " << i - 1 << " and " << i;
    // A full interval also lies between the last call and finished, so the run waits after every
    // round, the last included.
    EXPECT_GE(finishedAt - p.callTimes[2], 99);
}

TEST(CommonThread, WorkRunsOnUserInterfaceThreadOnlyWhenSynchronised)
{
    // Both modes in one test: synchronised calls must run on the application's thread, the others
    // on another thread.
    for (bool sync : {true, false}) {
        Probe p;
        auto* t = new TCommonThread;
        t->SetRunCount(2);
        t->SetInterval(1);
        t->SetIsSynchronize(sync);
        t->SetDoWork(p.Work());
        ASSERT_TRUE(RunToEnd(t));
        ASSERT_EQ(p.calls, 2);
        for (QThread* th : p.callThreads) {
            if (sync)
                EXPECT_EQ(th, QCoreApplication::instance()->thread());
            else
                EXPECT_NE(th, QCoreApplication::instance()->thread());
        }
    }
}

// A paused round makes no call and does not count toward the run count of 2: after 300 ms, about
// 15 rounds of 20 ms, nothing has run and the object still lives; unpausing then yields exactly 2
// calls and one finish.
TEST(CommonThread, PausedRoundsCallNothingAndDoNotCount)
{
    Probe p;
    auto* t = new TCommonThread;
    QPointer<TCommonThread> alive(t);
    t->SetRunCount(2);
    t->SetInterval(20);
    t->SetIsSynchronize(false);
    t->SetPause(true);
    t->SetDoWork(p.Work());
    t->SetFinished(p.Finished());
    t->Start();
    // Several paused rounds pass (the interval is 20 ms) without any call.
    QThread::msleep(300);
    // Lets queued events run, so a finish or deletion posted to this thread would already show in
    // the checks that follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.calls, 0);
    EXPECT_EQ(p.finished, 0);
    ASSERT_FALSE(alive.isNull());
    t->SetPause(false);
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(p.calls, 2);
    EXPECT_EQ(p.finished, 1);
}

// Run count -1 would repeat without end; Terminate has to end the run, and the finished callback
// must not fire.
TEST(CommonThread, TerminateEndsTheRunWithoutFinished)
{
    Probe p;
    auto* t = new TCommonThread;
    QPointer<TCommonThread> alive(t);
    t->SetRunCount(-1);
    t->SetInterval(60000);  // Terminate also cuts the pause short
    t->SetIsSynchronize(false);
    t->SetDoWork(p.Work());
    t->SetFinished(p.Finished());
    t->Start();
    // Waiting for the first call puts the thread inside its 60 s pause when Terminate is sent; the
    // 30 s bound at 394 shows the pause was cut short.
    ASSERT_TRUE(WaitFor([&] { return p.calls >= 1; }));
    QElapsedTimer elapsed;
    elapsed.start();
    t->Terminate();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    EXPECT_LT(elapsed.elapsed(), 30000);
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.finished, 0);
}

// Waits until no worker runs, so the count seen inside the work can be exactly 1.
TEST(CommonThread, CountsAsRunningWorkerForItsWholeRun)
{
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(10)));
    std::atomic_int seenInside{-1};
    std::atomic_bool release{false};
    auto* t = new TCommonThread;
    t->SetRunCount(1);
    t->SetInterval(1);
    t->SetIsSynchronize(false);
    t->SetDoWork([&] {
        seenInside = TRunningWorkers::Count();
        // The work spins until release, keeping the worker counted, so WaitAll with 50 ms must
        // time out.
        while (!release)
            QThread::msleep(1);
    });
    t->Start();
    ASSERT_TRUE(WaitFor([&] { return seenInside >= 0; }));
    EXPECT_EQ(seenInside, 1);
    EXPECT_FALSE(TRunningWorkers::WaitAll(std::chrono::milliseconds(50)));
    release = true;
    EXPECT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(10)));
    // The predicate never holds; this only waits 50 ms so the deferred deletion runs before the
    // test ends.
    WaitFor([] { return false; }, 50);  // let the deferred deletion run
}

TEST(CommonThread, AWorkerStartedFromAWorkerStillDestroysItself)
{
    Probe p;
    // Atomic because destroyed may be emitted on a thread other than the test's.
    std::atomic_bool innerDestroyed{false};
    auto* outer = new TCommonThread;
    outer->SetRunCount(1);
    outer->SetInterval(1);
    outer->SetIsSynchronize(false);
    outer->SetDoWork([&] {
        auto* t = new TCommonThread;
        t->SetRunCount(1);
        t->SetInterval(1);
        t->SetIsSynchronize(false);
        t->SetDoWork(p.Work());
        t->SetFinished(p.Finished());
        QObject::connect(t, &QObject::destroyed, [&] { innerDestroyed = true; });
        t->Start();
    });
    ASSERT_TRUE(RunToEnd(outer));
    // The outer run can end before the inner one, so the inner finish is awaited separately.
    ASSERT_TRUE(WaitFor([&] { return p.finished == 1; }));
    EXPECT_TRUE(WaitFor([&] { return innerDestroyed.load(); }));
    EXPECT_EQ(p.calls, 1);
}

TEST(CommonThread, CountsAsRunningWorkerAsSoonAsStartReturns)
{
    // A close that waits right after Start must see the worker, even before its run begins.
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(10)));
    std::atomic_bool release{false};
    auto* t = new TCommonThread;
    QPointer<TCommonThread> alive(t);
    t->SetRunCount(1);
    t->SetInterval(1);
    t->SetIsSynchronize(false);
    t->SetDoWork([&] {
        while (!release)
            QThread::msleep(1);
    });
    t->Start();
    // Checked right after Start returns, while the work is still held and may not have begun.
    EXPECT_EQ(TRunningWorkers::Count(), 1);
    release = true;
    EXPECT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(10)));
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
}

// An exception from the work ends the run after one call with no finished callback, and the worker
// still leaves the running count, in both modes.
TEST(CommonThread, AnErrorInTheWorkEndsTheRunQuietlyOnEitherThread)
{
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "synchronised" : "on the worker");
        Probe p;
        std::atomic_int calls{0};
        auto* t = new TCommonThread;
        t->SetRunCount(3);
        t->SetInterval(1);
        t->SetIsSynchronize(sync);
        t->SetDoWork([&] {
            ++calls;
            throw std::runtime_error("work failed");
        });
        t->SetFinished(p.Finished());
        ASSERT_TRUE(RunToEnd(t));
        // Run count 3, yet one call: the exception stops the later rounds.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(p.finished, 0);
        EXPECT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(10)));
    }
}
