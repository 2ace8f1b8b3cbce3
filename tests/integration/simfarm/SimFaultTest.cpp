// What a room of tablets does besides answering: hanging tablets, Android 4 tablets
// without the exec service, the shell protocol of newer ones, and hubs that share
// their bandwidth. Driven by the real adb client and server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

}  // namespace

TEST(SimFaultTest, HangingTabletTakesRequestsAndNeverAnswers)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    env.Tablet(0).SetHanging(true);
    const TAdbResult hung =
        Adb(env, 0, {QStringLiteral("shell"), QStringLiteral("getprop ro.product.model")}, kHungAfterMs);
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

TEST(SimFaultTest, StorageFaultsFailRmWithTheTabletsWordsAndStatus)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 1)
            profile.Features << QStringLiteral("shell_v2");
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString host = env.Tablet(i).HostPath(QStringLiteral("/sdcard/syncfile/a.txt"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(host).absolutePath()));
        ASSERT_TRUE(testsupport::WriteAll(host, "a"));
    }
    const QString recycle = QStringLiteral("rm '/sdcard/syncfile/'* -rf; echo status:$?");
    for (const char* reason : {"Permission denied", "Read-only file system"}) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(reason) + (i == 1 ? ", shell protocol" : ", plain shell"));
            env.Tablet(i).SetStorageFault(QStringLiteral("/sdcard/syncfile"), QString::fromUtf8(reason));
            const QString lineEnd = i == 1 ? QStringLiteral("\n") : QStringLiteral("\r\n");
            // The shell protocol keeps stderr apart, so the order of the two lines may differ.
            const QString answer = env.Shell(i, recycle);
            const QString refused =
                QStringLiteral("rm: /sdcard/syncfile/a.txt: %1%2").arg(QString::fromUtf8(reason), lineEnd);
            EXPECT_TRUE(answer.contains(refused)) << answer.toStdString();
            EXPECT_TRUE(answer.contains("status:1" + lineEnd)) << answer.toStdString();
            EXPECT_EQ(env.Tablet(i).Files(QStringLiteral("/sdcard/syncfile")).size(), 1);
            // Writes there are refused with the same words.
            EXPECT_EQ(env.Shell(i, QStringLiteral("mkdir /sdcard/syncfile/new")),
                      QStringLiteral("mkdir: '/sdcard/syncfile/new': %1%2").arg(QString::fromUtf8(reason), lineEnd));
            // Beside the faulty folder everything works.
            EXPECT_EQ(env.Shell(i, QStringLiteral("rm -rf /sdcard/other; echo status:$?")), "status:0" + lineEnd);
        }
    }
    // With the shell protocol adb's own exit code is rm's.
    const TAdbResult v2 = Adb(env, 1, {QStringLiteral("shell"), QStringLiteral("rm '/sdcard/syncfile/'* -rf")});
    EXPECT_EQ(v2.ExitCode, 1);
    for (int i = 0; i < 2; ++i) {
        env.Tablet(i).SetStorageFault(QStringLiteral("/sdcard/syncfile"), QString());
        EXPECT_EQ(env.Shell(i, recycle), i == 1 ? QStringLiteral("status:0\n") : QStringLiteral("status:0\r\n"));
        EXPECT_TRUE(env.Tablet(i).Files(QStringLiteral("/sdcard/syncfile")).isEmpty());
    }
}

TEST(SimFaultTest, TheTerminalEndsLinesAsTheProfileSays)
{
    const struct
    {
        TSimLineEnd LineEnd;
        const char* Model;
    } cases[] = {
        {TSimLineEnd::CrLf, "SimTab 10\r\n"},
        {TSimLineEnd::CrCrLf, "SimTab 10\r\r\n"},
        {TSimLineEnd::Lf, "SimTab 10\n"},
    };
    TAdbTestOptions options;
    options.Tablets = int(std::size(cases));
    options.Customize = [&](int i, TSimTabletProfile& profile) { profile.PtyLineEnd = cases[i].LineEnd; };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    for (int i = 0; i < options.Tablets; ++i) {
        EXPECT_EQ(env.Shell(i, QStringLiteral("getprop ro.product.model")), QString::fromUtf8(cases[i].Model)) << i;
        // exec: passes the output as it is.
        EXPECT_EQ(Adb(env, i, {QStringLiteral("exec-out"), QStringLiteral("getprop ro.product.model")}).Output,
                  QByteArray("SimTab 10\n"))
            << i;
    }
}

TEST(SimFaultTest, ACutAnswerStopsAfterItsFirstBytes)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    env.Tablet(0).SetCutPattern(QStringLiteral("^shell:dumpsys battery"), 10);
    EXPECT_EQ(env.Shell(0, QStringLiteral("dumpsys battery")), QStringLiteral("Current Ba"));
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));
    env.Tablet(0).SetCutPattern(QString(), 0);
    EXPECT_TRUE(env.Shell(0, QStringLiteral("dumpsys battery")).contains(QStringLiteral("level: 87")));
}

TEST(SimFaultTest, FarmStartRidesOutAServerThatRefusesConnectsAtFirst)
{
    // The server is not listening yet when the tablets connect (as a server too busy to
    // take a connection); it comes a moment later, and every tablet is listed.
    TSimFarm farm;
    ASSERT_TRUE(farm.Start(2));
    const quint16 port = PickFreePort();
    ASSERT_NE(port, 0);
    QString error;
    std::future<bool> connected = std::async(std::launch::async, [&] { return farm.ConnectAll(port, 60000, &error); });
    ASSERT_EQ(connected.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout) << error.toStdString();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(TAdbTestEnv::AdbProgram(),
                 {QStringLiteral("-P"), QString::number(port), QStringLiteral("nodaemon"), QStringLiteral("server")});
    ASSERT_TRUE(server.waitForStarted(10000));
    const bool ok = connected.get();
    EXPECT_TRUE(ok) << error.toStdString();
    // Taken out of the server and the server ended, whatever happened.
    farm.DisconnectAll();
    QProcess::execute(TAdbTestEnv::AdbProgram(),
                      {QStringLiteral("-P"), QString::number(port), QStringLiteral("kill-server")});
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    QFile::remove(QDir::homePath() + QStringLiteral("/.android/adb.%1").arg(port));
}
