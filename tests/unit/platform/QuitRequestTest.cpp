// Requests to end the program from outside reach the event loop as a callback
// instead of ending the process.
#include "platform/Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace {

TEST(QuitRequests, EachSignalReachesTheCallbackOnTheEventLoop)
{
    int calls = 0;
    ASSERT_TRUE(platform::WatchQuitRequests([&calls] { ++calls; }));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const int before = calls;
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        EXPECT_EQ(calls, before);  // never inside the signal handler
        EXPECT_TRUE(testsupport::WaitFor([&] { return calls > before; })) << signal;
    }
    platform::StopWatchingQuitRequests();
}

// Runs only as the child of AfterStoppingASignalEndsTheProcessAgain (disabled, so
// test runs leave it out).
TEST(QuitRequests, DISABLED_StoppedChild)
{
    platform::WatchQuitRequests([] {});
    platform::StopWatchingQuitRequests();
    ::kill(::getpid(), SIGTERM);
    ::sleep(5);
    std::_Exit(3);
}

TEST(QuitRequests, AfterStoppingASignalEndsTheProcessAgain)
{
    // In a child, so that the default effect can be seen.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=QuitRequests.DISABLED_StoppedChild"});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);  // ended by the signal
}

}  // namespace
