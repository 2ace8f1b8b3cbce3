// What a room of tablets does besides answering: hanging tablets, Android 4 tablets
// without the exec service, the shell protocol of newer ones, and hubs that share
// their bandwidth. Driven by the real adb client and server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <future>

#include "AdbTestEnv.h"
#include "TestSupport.h"

namespace {

TAdbResult Adb(const TAdbTestEnv& env, int index, const QStringList& args, int timeoutMs = 60000)
{
    return env.RunAdb(QStringList{QStringLiteral("-s"), env.Serial(index)} + args, timeoutMs);
}

// Long enough that an answering tablet on a loaded machine is never taken for a hung one.
constexpr int kHungAfterMs = 3000;

} // namespace

TEST(SimFaultTest, HangingTabletTakesRequestsAndNeverAnswers)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    env.Tablet(0).SetHanging(true);
    const TAdbResult hung = Adb(env, 0, {QStringLiteral("shell"), QStringLiteral("getprop ro.product.model")}, kHungAfterMs);
    EXPECT_TRUE(hung.TimedOut) << hung.Text().toStdString();
    // The request did reach the tablet; the other tablet and the listing are unaffected.
    EXPECT_TRUE(env.Tablet(0).CommandLog().contains(QStringLiteral("shell:getprop ro.product.model")));
    EXPECT_TRUE(env.Tablet(0).State().Hanging);
    EXPECT_EQ(env.Shell(1, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));
    EXPECT_EQ(env.Devices().value(env.Serial(0)), QStringLiteral("device"));

    env.Tablet(0).SetHanging(false);
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));

    // Only the matching requests hang.
    env.Tablet(0).SetHangPattern(QStringLiteral("^exec:screencap"));
    const TAdbResult shot = Adb(env, 0, {QStringLiteral("exec-out"), QStringLiteral("screencap -p")}, kHungAfterMs);
    EXPECT_TRUE(shot.TimedOut);
    EXPECT_TRUE(env.Shell(0, QStringLiteral("dumpsys battery")).contains(QStringLiteral("level: 87")));
}

TEST(SimFaultTest, AndroidFourTabletRefusesExecButTakesScreenshotsToAFile)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 0) {
            profile.Release = QStringLiteral("4.4.2");
            profile.Features.clear();
            profile.Exec = false;
        }
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    const TAdbResult refused = Adb(env, 0, {QStringLiteral("exec-out"), QStringLiteral("screencap -p")});
    EXPECT_FALSE(refused.Output.startsWith("\x89PNG")) << refused.Text().toStdString();
    EXPECT_TRUE(refused.Text().contains(QStringLiteral("error"))) << refused.Text().toStdString();
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop ro.build.version.sdk")), QStringLiteral("19\r\n"));

    // The old way: a file on the tablet, then pulled.
    EXPECT_EQ(env.Shell(0, QStringLiteral("screencap -p /sdcard/s.png")), QString());
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("s.png"));
    Adb(env, 0, {QStringLiteral("pull"), QStringLiteral("/sdcard/s.png"), file});
    EXPECT_EQ(QImage(file).size(), QSize(800, 1280));

    // A newer tablet streams the picture untouched.
    const TAdbResult streamed = Adb(env, 1, {QStringLiteral("exec-out"), QStringLiteral("screencap -p")});
    EXPECT_EQ(QImage::fromData(streamed.Output, "PNG").size(), QSize(800, 1280));
}

TEST(SimFaultTest, ShellProtocolTabletKeepsStderrApartAndGivesTheExitCode)
{
    TAdbTestOptions options;
    options.Profile.Features = {QStringLiteral("cmd"), QStringLiteral("shell_v2")};
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    QProcess adb;
    adb.setStandardInputFile(QProcess::nullDevice());
    adb.start(TAdbTestEnv::AdbProgram(), {QStringLiteral("-s"), env.Serial(0), QStringLiteral("shell"),
                                           QStringLiteral("echo out; ls /no/such; echo more; exit 3")});
    ASSERT_TRUE(adb.waitForFinished(60000));
    // No pseudo-terminal: LF line ends, stderr on its own channel, the exit code passed on.
    EXPECT_EQ(adb.readAllStandardOutput(), QByteArray("out\nmore\n"));
    EXPECT_EQ(adb.readAllStandardError(), QByteArray("ls: /no/such: No such file or directory\n"));
    EXPECT_EQ(adb.exitCode(), 3);
    EXPECT_TRUE(env.Tablet(0).CommandLog().last().startsWith(QStringLiteral("shell,v2")))
        << env.Tablet(0).CommandLog().join('\n').toStdString();
}

TEST(SimFaultTest, TabletsOnOneHubShareItsTransferRate)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Timing.TransferBytesPerSec = 4 * 1000 * 1000;
    options.Profile.Hub = QStringLiteral("1-1");
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    EXPECT_EQ(env.Tablet(1).State().Hub, QStringLiteral("1-1"));
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("two-mb.bin"));
    ASSERT_TRUE(testsupport::WriteAll(file, QByteArray(2 * 1000 * 1000, 'k')));

    auto push = [&](int index) {
        return Adb(env, index, {QStringLiteral("push"), file, QStringLiteral("/sdcard/b.bin")}).Text();
    };
    // Two 2 MB pushes at once through one 4 MB/s hub need a second together. Lower
    // bound only: a busy machine is slower, never faster; on links of their own the
    // two would be done in half that.
    QElapsedTimer clock;
    clock.start();
    auto first = std::async(std::launch::async, push, 0);
    const QString second = push(1);
    EXPECT_TRUE(first.get().contains(QStringLiteral("1 file pushed")));
    EXPECT_TRUE(second.contains(QStringLiteral("1 file pushed"))) << second.toStdString();
    EXPECT_GE(clock.elapsed(), 950);
}
