#pragma once
// A bounded parallel loop for work spread over many tablets.
#include <functional>

// Calls work(i) for every i in [0, count), handing the indexes out in order to at
// most maxThreads threads (the caller's among them), and returns when all are
// done. The helper threads run at the lowest priority; the caller keeps its own.
// An exception thrown by work stops the handing out; the first one is thrown
// again here once every thread has ended.
void ParallelFor(int count, int maxThreads, const std::function<void(int)>& work);
