// An exit() on the watching thread (what the window system's library does when the
// display goes) first runs the close, while every static object still exists, and then
// ends the process without destroying any; unwatched, exit() ends it as usual.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

// A static object as the program has many: the close may use it, exit() destroys it.
struct TStaticWitness
{
    const char* Text = "alive";
    ~TStaticWitness()
    {
        Text = "destroyed";
        std::printf("static destroyed\n");
        std::fflush(stdout);
    }
};

TStaticWitness s_Witness;

QByteArray RunChild(const char* test, int* exitCode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("--gtest_filter=DisplayLoss.%1").arg(QLatin1String(test));
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", filter});
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit)
        return "child crashed or hung";
    *exitCode = child.exitCode();
    return child.readAll();
}

// Children of the tests below (disabled, so test runs leave them out).
TEST(DisplayLoss, DISABLED_ExitWhileWatched)
{
    platform::WatchDisplayLoss([] {
        std::printf("closed in order, static %s\n", s_Witness.Text);
        std::fflush(stdout);
    });
    std::exit(0);
}

TEST(DisplayLoss, DISABLED_ExitAfterWatching)
{
    platform::WatchDisplayLoss([] { std::printf("closed in order\n"); });
    platform::StopWatchingDisplayLoss();
    std::exit(4);
}

TEST(DisplayLoss, AnExitWhileWatchedClosesFirstAndDestroysNothing)
{
    int exitCode = -1;
    const QByteArray output = RunChild("DISABLED_ExitWhileWatched", &exitCode);
    EXPECT_TRUE(output.contains("closed in order, static alive")) << output.toStdString();
    EXPECT_FALSE(output.contains("static destroyed")) << output.toStdString();
    EXPECT_EQ(exitCode, 1);
}

TEST(DisplayLoss, OnceStoppedExitEndsTheProcessAsUsual)
{
    int exitCode = -1;
    const QByteArray output = RunChild("DISABLED_ExitAfterWatching", &exitCode);
    EXPECT_FALSE(output.contains("closed in order")) << output.toStdString();
    EXPECT_TRUE(output.contains("static destroyed")) << output.toStdString();
    EXPECT_EQ(exitCode, 4);
}

}  // namespace
