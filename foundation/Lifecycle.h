#pragma once
// Program-wide closing flag and the count of running background work.
//
// Closing the main window raises g_bClosing; every pass and batch step tests it
// before its next step. Background threads register themselves with a
// TWorkerGuard for their whole run, so that the main window can wait (bounded)
// until they have reached their next test before it destroys what they use.
#include <atomic>
#include <chrono>

extern std::atomic_bool g_bClosing;

class TRunningWorkers
{
public:
    static void Enter();
    static void Leave();
    static int Count();
    // Waits until no worker runs or the timeout passes; true when none runs.
    static bool WaitAll(std::chrono::milliseconds timeout);
};

// Registers the current background run for its lifetime.
class TWorkerGuard
{
public:
    TWorkerGuard() { TRunningWorkers::Enter(); }
    ~TWorkerGuard() { TRunningWorkers::Leave(); }
    TWorkerGuard(const TWorkerGuard&) = delete;
    TWorkerGuard& operator=(const TWorkerGuard&) = delete;
};
