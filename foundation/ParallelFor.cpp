/*
 * Runs a shared loop on the caller and helper threads that pull indexes from one atomic counter;
 * the first exception is stored, stops further handing out, and is rethrown after all threads are
 * joined.
 */
#include "foundation/ParallelFor.h"

#include "platform/Platform.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

void ParallelFor(int count, int maxThreads, const std::function<void(int)>& work)
{
    std::atomic_int next{0};
    std::atomic_bool failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto loop = [&] {
        while (!failed) {
            // The atomic increment gives each index to exactly one thread.
            const int i = next++;
            if (i >= count)
                return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    // The caller is one of the threads: count 10, maxThreads 4 gives 3 helpers; a count or
    // maxThreads of 0 or 1 gives none.
    const int helpers = std::max(0, std::min(count, maxThreads) - 1);
    std::vector<std::unique_ptr<QThread>> threads;
    threads.reserve(helpers);
    for (int i = 0; i < helpers; ++i) {
        threads.emplace_back(QThread::create([&loop] {
            // QThread's LowestPriority does not lower a normal thread on every system.
            platform::LowerCurrentThreadPriority();
            loop();
        }));
        threads.back()->start(QThread::LowestPriority);
    }
    loop();
    // Joining first keeps loop and its captured locals alive for every helper.
    for (const auto& t : threads)
        t->wait();
    if (error)
        std::rethrow_exception(error);
}
