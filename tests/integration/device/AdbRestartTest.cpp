// The refresh command's restart of adb: the server of this program's port ends,
// by request or, when it does not obey, by force; only adb programs are ended,
// and the adb commands this program is running end with it.
#include "AdbTestEnv.h"
#include "device/DeviceAdb.h"
#include "DeviceTestUtil.h"
#include "platform/Platform.h"
#include "foundation/RunCommand.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <memory>

using namespace devicetest;

namespace {

bool Listening(quint16 port)
{
    return !platform::ListProcessesListeningOnLoopbackPort(port).isEmpty();
}

bool WaitUntilListening(quint16 port)
{
    const QDeadlineTimer deadline(60000);
    while (!Listening(port)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// ANDROID_ADB_SERVER_PORT for this process while it lives.
class TServerPortEnv
{
public:
    explicit TServerPortEnv(quint16 port)
        : m_bHad(qEnvironmentVariableIsSet("ANDROID_ADB_SERVER_PORT")), m_Old(qgetenv("ANDROID_ADB_SERVER_PORT"))
    {
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
    }
    ~TServerPortEnv()
    {
        if (m_bHad)
            qputenv("ANDROID_ADB_SERVER_PORT", m_Old);
        else
            qunsetenv("ANDROID_ADB_SERVER_PORT");
    }

private:
    bool m_bHad;
    QByteArray m_Old;
};

// A process of the test, ended at the end whatever happened.
struct TChild
{
    std::unique_ptr<QProcess> Process = std::make_unique<QProcess>();
    ~TChild()
    {
        if (Process->state() != QProcess::NotRunning) {
            Process->kill();
            Process->waitForFinished(10000);
        }
    }
    bool Ended() { return Process->state() == QProcess::NotRunning || Process->waitForFinished(60000); }
    // A wrongly sent kill would show within this moment; a right answer costs the wait.
    bool StillRunning() { return !Process->waitForFinished(300) && Process->state() == QProcess::Running; }
};

// The fake server program copied into a temporary folder under the given name.
bool StartFakeServer(const QTemporaryDir& dir, const QString& name, quint16 port, const char* mode, TChild* child)
{
    const QString program = dir.filePath(name);
    if (!QFile::exists(program) && !QFile::copy(QStringLiteral(KESTRO_FAKE_ADB_SERVER), program))
        return false;
    child->Process->start(program, {QString::number(port), QString::fromLatin1(mode)});
    return child->Process->waitForStarted(10000) && child->Process->waitForReadyRead(60000)
           && child->Process->readAll().startsWith("listening");
}

TEST(AdbRestart, AnObedientServerEndsByRequest)
{
    const quint16 port = PickFreePort();
    TServerPortEnv env(port);
    TChild server;
    server.Process->setStandardOutputFile(QProcess::nullDevice());
    server.Process->setStandardErrorFile(QProcess::nullDevice());
    server.Process->start(TAdbTestEnv::AdbProgram(), {"-P", QString::number(port), "nodaemon", "server"});
    ASSERT_TRUE(server.Process->waitForStarted(10000));
    ASSERT_TRUE(WaitUntilListening(port));

    TAdbClient().KillServer();
    ASSERT_TRUE(server.Ended());
    // It left by itself: a kill would show as a crash.
    EXPECT_EQ(server.Process->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(Listening(port));
    QFile::remove(QDir::homePath() + QStringLiteral("/.android/adb.%1").arg(port));
}

TEST(AdbRestart, AnAdbServerThatDoesNotObeyIsKilled)
{
    for (const char* mode : {"close", "silent"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const quint16 port = PickFreePort();
        TServerPortEnv env(port);
        TChild fake;
        ASSERT_TRUE(StartFakeServer(dir, "adb", port, mode, &fake));

        TAdbClient().KillServer();
        ASSERT_TRUE(fake.Ended());
        EXPECT_EQ(fake.Process->exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(Listening(port));
    }
}

TEST(AdbRestart, AnotherProgramOnThePortIsLeftAlone)
{
    QTemporaryDir dir;
    const quint16 port = PickFreePort();
    TServerPortEnv env(port);
    TChild other;
    ASSERT_TRUE(StartFakeServer(dir, "other-server", port, "close", &other));
    // An adb on another port is no concern of this one either.
    const quint16 otherPort = PickFreePort();
    TChild otherAdb;
    ASSERT_TRUE(StartFakeServer(dir, "adb", otherPort, "close", &otherAdb));

    TAdbClient().KillServer();
    EXPECT_TRUE(other.StillRunning());
    EXPECT_TRUE(Listening(port));
    EXPECT_TRUE(otherAdb.StillRunning());
}

TEST(AdbRestart, RefreshCommandEndsTheAdbCommandsThisProgramRuns)
{
    TAdbTestOptions options;
    options.Tablets = 0;  // only the private server
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    const QString adb = reg.Device->Adb().AdbProgram();

    // An adb command that never ends by itself, and a child of another program.
    auto waiting = std::async(std::launch::async, [adb] {
        return RunCommand(adb, {"-s", "127.0.0.1:9", "wait-for-device"}, 0);
    });
    auto other = std::async(std::launch::async, [] { return RunCommand("sleep", {"120"}, 0); });
    auto registered = [&](const QString& program) {
        for (const TRunningChild& child : RunningChildren())
            if (child.Program == program)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return registered(adb) && registered("sleep"); }));

    QSignalSpy refreshed(reg.Device.get(), &TDevice::RefreshPassFinished);
    reg.Device->RestartAdbAndRefresh();
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() >= 1; }));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(waiting.get().contains("Execute error:"));
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(KillRunningChildren("sleep"), 1);
    other.wait();
}

}  // namespace
