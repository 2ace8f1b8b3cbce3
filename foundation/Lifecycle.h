#pragma once
// Program-wide closing flag and the count of running background work.
//
// Closing the main window raises g_bClosing; every pass and batch step tests it
// before its next step. Background threads register themselves with a
// TWorkerGuard for their whole run, so that the main window can wait (bounded)
// until they have reached their next test before it destroys what they use.
#include <atomic>
#include <chrono>

class QThread;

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

// Starts a self-destroying background thread at the lowest priority, registered
// as running from this call on, not from the first line of its run: a close that
// waits right after this call must not miss it. The run takes the registration
// over with a TWorkerRunScope. False, registration undone, when the thread could
// not be created (no run will end the registration).
bool StartRegisteredWorker(QThread& thread, std::atomic_bool& bRegistered);

// Opens the run of a thread started by StartRegisteredWorker: lowers the thread to
// the lowest priority and releases the registration when the run ends.
class TWorkerRunScope
{
public:
    explicit TWorkerRunScope(std::atomic_bool& bRegistered);
    ~TWorkerRunScope();
    TWorkerRunScope(const TWorkerRunScope&) = delete;
    TWorkerRunScope& operator=(const TWorkerRunScope&) = delete;

private:
    const bool m_bRegistered;
};
