// The bounded parallel loop that refresh passes and batches spread tablets over.
#include "foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

TEST(ParallelFor, RunsUpToTheBoundAtOnceAndVisitsEveryIndexOnce)
{
    for (int bound : {1, 3, 50}) {
        SCOPED_TRACE(bound);
        constexpr int kCount = 20;
        const int expectedAtOnce = std::min(bound, kCount);
        std::vector<std::atomic_int> visits(kCount);
        std::atomic_int inside{0};
        std::atomic_int most{0};
        std::atomic_bool gaveUp{false};
        std::mutex startMutex;
        std::vector<int> starts;
        ParallelFor(kCount, bound, [&](int i) {
            {
                std::lock_guard lock(startMutex);
                starts.push_back(i);
            }
            const int now = ++inside;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Each index stays inside until as many run at once as the bound allows, so
            // a loop that runs them one after another never gets there. The deadline
            // only matters when that is broken; later indexes then do not wait again.
            QDeadlineTimer deadline(30000);
            while (most < expectedAtOnce && !gaveUp && !deadline.hasExpired())
                QThread::msleep(1);
            if (most < expectedAtOnce)
                gaveUp = true;
            ++visits[i];
            --inside;
        });
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(visits[i], 1) << i;
        EXPECT_EQ(most, expectedAtOnce);
        if (bound == 1) {
            EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
        }
    }
    ParallelFor(0, 3, [](int) { FAIL() << "no index to visit"; });
}

TEST(ParallelFor, AnErrorStopsHandingOutAndIsThrownAtTheEnd)
{
    // On the caller's thread alone nothing after the failing index runs.
    std::atomic_int visited{0};
    EXPECT_THROW(ParallelFor(100, 1,
                             [&](int i) {
                                 ++visited;
                                 if (i == 3)
                                     throw std::runtime_error("broken");
                             }),
                 std::runtime_error);
    EXPECT_EQ(visited, 4);

    // On several threads: when every index fails, each thread stops at its first
    // error, so no more indexes run than there are threads. (A single failing index
    // among many would leave the others to a race with the failing thread.)
    constexpr int kThreads = 4;
    std::atomic_int started{0};
    EXPECT_THROW(ParallelFor(100, kThreads,
                             [&](int i) {
                                 ++started;
                                 throw std::runtime_error("broken " + std::to_string(i));
                             }),
                 std::runtime_error);
    EXPECT_GE(started, 1);
    EXPECT_LE(started, kThreads);
}
