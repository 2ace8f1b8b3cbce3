#pragma once
// The silent modes of Setup and UnInstall: the work runs on a worker thread while
// the main thread's event loop turns, so that a request to end the program from
// outside (the end of the session, Ctrl-C) can ask the work to stop and the program
// still cleans up after it.
#include <functional>

// Runs work to its end; onQuit is called (on this thread) for each quit request
// meanwhile.
void RunWatchingQuitRequests(const std::function<void()>& work, const std::function<void()>& onQuit);
