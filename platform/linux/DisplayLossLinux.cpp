// The display lost under the program. Qt's xcb plugin finds the broken X connection
// when it next dispatches X events, on the user-interface thread, and calls exit(1)
// there (often inside a dialog's event loop). exit() first runs the destructors of the
// calling thread's thread_local objects, and only then the atexit handlers and the
// destructors of static objects (glibc's __run_exit_handlers). A thread_local guard of
// the user-interface thread therefore runs while everything static still exists: it
// closes the program in order and ends the process with _exit(), so nothing is
// destroyed under the threads that still work.
#include "platform/Platform.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace platform {

namespace {

std::function<void()> s_OnLost;
std::atomic_bool s_Armed{false};

struct TExitGuard
{
    ~TExitGuard()
    {
        // Disarmed: main() is returning.
        if (!s_Armed.exchange(false))
            return;
        try {
            if (s_OnLost)
                s_OnLost();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Kestro: error while closing after the display was lost: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Kestro: error while closing after the display was lost\n");
        }
        std::fflush(nullptr);
        ::_exit(1);
    }
};

// Created by the first call on a thread, which registers its destructor for that thread.
void TouchGuard()
{
    thread_local TExitGuard guard;
    static_cast<void>(guard);
}

}  // namespace

void WatchDisplayLoss(std::function<void()> onLost)
{
    s_OnLost = std::move(onLost);
    TouchGuard();
    s_Armed = true;
}

void StopWatchingDisplayLoss()
{
    s_Armed = false;
    s_OnLost = nullptr;
}

}  // namespace platform
