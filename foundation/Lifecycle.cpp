#include "Lifecycle.h"

#include <condition_variable>
#include <mutex>

std::atomic_bool g_bClosing{false};

namespace {
std::mutex s_Mutex;
std::condition_variable s_Changed;
int s_nRunning = 0;
} // namespace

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
