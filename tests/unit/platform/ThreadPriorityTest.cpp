// Lowering the priority of one thread: the caller's niceness changes, the other
// threads of the process keep theirs.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int NicenessOf(pid_t tid)
{
    return ::getpriority(PRIO_PROCESS, id_t(tid));
}

TEST(ThreadPriority, LowersTheCallingThreadAlone)
{
    const pid_t mainTid = ::gettid();
    const int mainBefore = NicenessOf(mainTid);

    // A sibling that lives through the whole test.
    std::latch siblingReady(1);
    std::latch release(1);
    std::atomic<pid_t> siblingTid{0};
    std::thread sibling([&] {
        siblingTid = ::gettid();
        siblingReady.count_down();
        release.wait();
    });
    siblingReady.wait();

    bool lowered = false;
    int before = -100;
    int after = -100;
    std::thread worker([&] {
        before = NicenessOf(::gettid());
        lowered = platform::LowerCurrentThreadPriority();
        after = NicenessOf(::gettid());
    });
    worker.join();

    EXPECT_TRUE(lowered);
    EXPECT_EQ(before, mainBefore);
    EXPECT_EQ(after, 19);
    EXPECT_EQ(NicenessOf(mainTid), mainBefore);
    EXPECT_EQ(NicenessOf(siblingTid), mainBefore);
    release.count_down();
    sibling.join();
}

}  // namespace
