// The runs of a job under a TRunScope: cancelling them, and ending a child that
// makes no progress while one that prints or moves data goes on.
#include "foundation/RunCommand.h"
#include "foundation/RunControl.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <future>
#include <thread>

namespace {

QString Sh(const QString& script)
{
    return RunCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 0);
}

// Waits (bounded) until a child of program runs.
bool WaitForChild(const QString& program)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        for (const TRunningChild& child : RunningChildren()) {
            if (child.Program == program)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(RunScope, ANoProgressLimitEndsOnlyAChildThatNeitherPrintsNorMovesData)
{
    // Each child runs about 3 s against a limit of 1.2 s. Without the scope's limit
    // nothing is stopped; with it only the one that waits silently is.
    const struct
    {
        const char* Name;
        QString Script;
        bool Stopped;
    } cases[] = {
        {"silent wait", "echo start; exec sleep 3", true},
        {"prints now and then", "for i in 1 2 3 4 5 6; do echo $i; sleep 0.5; done", false},
        // Bytes written without a word printed: a transfer that moves.
        {"moves data silently",
         "i=0; while [ $i -lt 30 ]; do head -c 100000 /dev/zero > /dev/null; sleep 0.1; i=$((i+1)); done", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunScope scope(nullptr, 1200);
        const QString out = Sh(c.Script);
        EXPECT_EQ(scope.Outcome().NoProgress, c.Stopped) << out.toStdString();
        EXPECT_EQ(out.contains("Execute error: /bin/sh made no progress for 1200 ms and was stopped"), c.Stopped)
            << out.toStdString();
        EXPECT_FALSE(scope.Outcome().Cancelled);
    }
    // The output printed before the stop is kept.
    TRunScope scope(nullptr, 600);
    EXPECT_TRUE(Sh("echo before; exec sleep 30").startsWith("before\nExecute error:"));
}

TEST(RunScope, CancellingEndsTheRunningChildAndStartsNoOther)
{
    auto control = std::make_shared<TRunControl>();
    auto running = std::async(std::launch::async, [control] {
        TRunScope scope(control, 0);
        const QString out = RunCommand(QStringLiteral("/bin/sh"), {"-c", "exec sleep 120"}, 0);
        return std::make_pair(out, scope.Outcome());
    });
    ASSERT_TRUE(WaitForChild("/bin/sh"));
    QElapsedTimer timer;
    timer.start();
    control->Cancel();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [out, outcome] = running.get();
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(out, "Execute error: /bin/sh was ended: cancelled\n");

    // Later runs under the control never start; runs outside it are not touched.
    TRunScope after(control, 0);
    const QString refused = Sh("echo should not run");
    EXPECT_EQ(refused, "Execute error: /bin/sh was not started: cancelled\n");
    EXPECT_TRUE(after.Outcome().Cancelled);
    {
        TRunScope other(nullptr, 0);
        EXPECT_EQ(Sh("echo free"), "free\n");
    }
}

TEST(RunScope, AnInnerScopeNotesWhatItMetInTheOuterOne)
{
    TRunScope outer(nullptr, 0);
    {
        TRunScope inner(nullptr, 500);
        Sh("exec sleep 20");
        EXPECT_TRUE(inner.Outcome().NoProgress);
    }
    EXPECT_TRUE(outer.Outcome().NoProgress);
    EXPECT_EQ(TRunScope::Current(), &outer);
}

TEST(RunScope, AChildEndedByARestartOfItsToolIsNoted)
{
    auto running = std::async(std::launch::async, [] {
        TRunScope scope(nullptr, 0);
        const QString out = RunCommand(QStringLiteral("/bin/sh"), {"-c", "exec sleep 120"}, 0);
        return std::make_pair(out, scope.Outcome());
    });
    ASSERT_TRUE(WaitForChild("/bin/sh"));
    EXPECT_GE(KillRunningChildren("/bin/sh"), 1);
    const auto [out, outcome] = running.get();
    EXPECT_TRUE(outcome.EndedFromOutside);
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_TRUE(out.contains("was ended before it finished")) << out.toStdString();
}

}  // namespace
