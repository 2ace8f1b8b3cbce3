// One Kestro per program folder and user. A second start for the folder brings the
// running window to the front and ends at once, before it has touched a tablet; a
// Kestro of another folder runs beside it; a folder held by a Kestro that does not
// answer is said so. The running window comes to the front un-minimised and active,
// with the login box over it while that waits.
#include "MainWindowTestUtil.h"

#include "foundation/InstanceChannel.h"
#include "ProgramRunEnv.h"

#include <QElapsedTimer>
#include <QLockFile>

#include <csignal>
#include <future>

using namespace mainwindowtest;

namespace {

// Ends a Kestro as the desktop session would, and waits for it.
void Quit(QProcess& kestro)
{
    if (kestro.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(kestro.processId()), SIGTERM);
    kestro.waitForFinished(30000);
}

}  // namespace

TEST(ProgramInstance, ASecondStartForTheFolderRaisesTheRunningKestroAndEnds)
{
    TAdbTestEnv adb(1);  // the programs started below talk to its server
    ASSERT_TRUE(adb.Ok()) << adb.Error();
    TProgramRunEnv env;
    ASSERT_TRUE(env.Ok()) << env.Error();
    QProcess first;
    ASSERT_TRUE(env.Start(first, {"--debug"}));
    QByteArray firstOutput;
    ASSERT_TRUE(TProgramRunEnv::WaitForOutput(first, firstOutput, "Waiting for the login"))
        << firstOutput.toStdString();

    // The installer's question: how many steps run (none before the login).
    {
        TScopedEnv runtime("XDG_RUNTIME_DIR", env.RuntimeDir().toUtf8());
        const QString dir = env.Dir().Dir();
        auto steps = std::async(std::launch::async, [dir] { return instance::AskRunningSteps(dir, 30000); });
        EXPECT_EQ(steps.get(), std::optional<int>(0));
    }

    adb.Tablet(0).ClearCommandLog();
    QProcess second;
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(env.Start(second, {"--debug"}));
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
    // Quickly: it waits for nothing but the running Kestro's answer.
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_TRUE(secondOutput.contains("already runs from this folder")) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains("Waiting for the login")) << secondOutput.toStdString();
    EXPECT_TRUE(TProgramRunEnv::WaitForOutput(first, firstOutput, "Brought to the front on request", 30000))
        << firstOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // Neither start asked the tablet anything: the second ended first, the first waits
    // for its login.
    EXPECT_TRUE(adb.Tablet(0).CommandLog().isEmpty()) << adb.Tablet(0).CommandLog().join(", ").toStdString();

    // The same user's Kestro of another folder is a program of its own.
    TProgramRunEnv elsewhere;
    ASSERT_TRUE(elsewhere.Ok()) << elsewhere.Error();
    QProcessEnvironment sameSession = elsewhere.Environment();
    sameSession.insert(QStringLiteral("XDG_RUNTIME_DIR"), env.RuntimeDir());
    QProcess other;
    ASSERT_TRUE(elsewhere.Start(other, {"--debug"}, sameSession));
    QByteArray otherOutput;
    EXPECT_TRUE(TProgramRunEnv::WaitForOutput(other, otherOutput, "Waiting for the login"))
        << otherOutput.toStdString();

    Quit(other);
    Quit(first);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(ProgramInstance, AFolderHeldByAKestroThatDoesNotAnswerIsSaidSo)
{
    TProgramRunEnv env;
    ASSERT_TRUE(env.Ok()) << env.Error();
    // The folder's lock, held by a live process that answers nobody: this test.
    const QString name = instance::ChannelName(env.Dir().Dir());
    QLockFile lock(env.RuntimeDir() + QLatin1Char('/') + name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));

    QProcess kestro;
    ASSERT_TRUE(env.Start(kestro, {"--debug"}));
    ASSERT_TRUE(kestro.waitForFinished(60000));
    const QByteArray output = kestro.readAll();
    EXPECT_EQ(kestro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestro.exitCode(), 2) << output.toStdString();
    EXPECT_TRUE(output.contains("does not answer")) << output.toStdString();
    EXPECT_TRUE(output.contains("process " + QByteArray::number(QCoreApplication::applicationPid())))
        << output.toStdString();
    EXPECT_FALSE(output.contains("Waiting for the login"));
}

// A second start asks for this: the window comes back from the task bar and takes the
// focus; while the login waits, the login box is the one that takes it.
TEST(ProgramInstance, BroughtToTheFrontTheWindowIsShownActiveAndTheLoginStaysOverIt)
{
    TMainWindowEnv env(QStringLiteral("EN"), 0);
    ASSERT_TRUE(env.Ok()) << env.Error();
    TFormMain& form = env.Create();
    QPointer<TFormLogin> waiting;
    bool loginActive = false;
    TModalAnswer<TFormLogin> driver([&](TFormLogin* login) {
        waiting = login;
        form.showMinimized();
        WaitFor([&] { return form.isMinimized(); }, 10000);
        form.BringToFront();
        loginActive = WaitFor([&] { return QApplication::activeWindow() == login; }, 10000);
        EnterPassword(login, QStringLiteral("416203"));
    });
    form.show();
    ASSERT_TRUE(WaitFor([&] { return driver.Handled() && form.IsLoggedIn(); }, 30000));
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(loginActive);

    // Logged in: the window itself.
    form.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return form.isMinimized(); }, 10000));
    form.BringToFront();
    EXPECT_TRUE(WaitFor(
        [&] { return !form.isMinimized() && form.isVisible() && QApplication::activeWindow() == &form; }, 10000));
}
