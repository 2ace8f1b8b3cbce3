// One Kestro per folder and user: the claim, and the two questions other programs ask.
#include "foundation/InstanceChannel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <future>
#include <optional>

namespace {

// The client calls block, so they run on another thread while this one serves.
template <typename F>
auto AskBeside(F ask)
{
    auto answer = std::async(std::launch::async, ask);
    testsupport::WaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return answer.get();
}

TEST(InstanceChannel, OneClaimPerFolderOtherFoldersAreFree)
{
    QTemporaryDir a, b;
    TInstanceGuard first(a.path());
    ASSERT_TRUE(first.Claim());
    TInstanceGuard second(a.path() + QStringLiteral("/./"));  // the same folder, spelled otherwise
    EXPECT_FALSE(second.Claim());
    EXPECT_EQ(second.HolderPid(), QCoreApplication::applicationPid());
    TInstanceGuard other(b.path());
    EXPECT_TRUE(other.Claim());
}

TEST(InstanceChannel, AnswersStatusAndRaise)
{
    QTemporaryDir dir;
    TInstanceGuard guard(dir.path());
    ASSERT_TRUE(guard.Claim());
    int steps = 7;
    guard.SetRunningSteps([&] { return steps; });
    QSignalSpy raised(&guard, &TInstanceGuard::RaiseRequested);

    EXPECT_EQ(AskBeside([&] { return instance::AskRunningSteps(dir.path()); }), std::optional<int>(7));
    steps = 0;
    EXPECT_EQ(AskBeside([&] { return instance::AskRunningSteps(dir.path()); }), std::optional<int>(0));
    EXPECT_TRUE(AskBeside([&] { return instance::AskToRaise(dir.path()); }));
    EXPECT_TRUE(testsupport::WaitFor([&] { return raised.count() == 1; }, 10000));
}

TEST(InstanceChannel, NobodyAnswersWhenNoneRuns)
{
    QTemporaryDir dir;
    EXPECT_EQ(instance::AskRunningSteps(dir.path(), 500), std::nullopt);
    EXPECT_FALSE(instance::AskToRaise(dir.path(), 500));
    {
        TInstanceGuard gone(dir.path());
        ASSERT_TRUE(gone.Claim());
    }
    // Released with its guard: the next start claims the folder.
    TInstanceGuard next(dir.path());
    EXPECT_TRUE(next.Claim());
}

// The shared temporary folder is anybody's: a socket another user put there under the
// channel's name must not answer in Kestro's place (it could tell the installer that no
// step runs while one does).
TEST(InstanceChannel, OnlyTheUsersOwnFolderAnswers)
{
    QTemporaryDir dir;
    QLocalServer impostor;
    QLocalServer::removeServer(instance::ChannelName(dir.path()));
    ASSERT_TRUE(impostor.listen(instance::ChannelName(dir.path())));  // a bare name: the temporary folder
    QObject::connect(&impostor, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = impostor.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            socket->write(socket->readLine().trimmed() == "raise" ? "ok\n" : "steps 0\n");
            socket->flush();
        });
    });
    EXPECT_EQ(AskBeside([&] { return instance::AskRunningSteps(dir.path(), 2000); }), std::nullopt);
    EXPECT_FALSE(AskBeside([&] { return instance::AskToRaise(dir.path(), 2000); }));
}

TEST(InstanceChannel, LockOfADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QString lock = runtime + QLatin1Char('/') + instance::ChannelName(dir.path()) + QStringLiteral(".lock");
    // What a Kestro that was killed leaves: its pid (no longer running), name and host.
    const QByteArray stale = "2147483000\n" + QCoreApplication::applicationName().toUtf8() + '\n'
                             + QHostInfo::localHostName().toUtf8() + '\n';
    ASSERT_TRUE(testsupport::WriteAll(lock, stale));
    TInstanceGuard guard(dir.path());
    EXPECT_TRUE(guard.Claim());
}

}  // namespace
