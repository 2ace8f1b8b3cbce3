// The Kestro program itself, asked from outside to end while its login waits:
// it closes as the operator would close it, and ends normally.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>

namespace {

TEST(ProgramQuit, ASignalClosesTheProgramAndItEndsNormally)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess kestro;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        kestro.setProcessEnvironment(env);
        kestro.setProcessChannelMode(QProcess::MergedChannels);
        kestro.start(testsupport::BinDir() + QStringLiteral("/Kestro"), {"--debug"});
        ASSERT_TRUE(kestro.waitForStarted(20000));
        QByteArray output;
        const bool waiting = testsupport::WaitFor([&] {
            kestro.waitForReadyRead(50);
            output += kestro.readAll();
            return output.contains("Waiting for the login") || kestro.state() == QProcess::NotRunning;
        });
        ASSERT_TRUE(waiting && kestro.state() == QProcess::Running) << output.toStdString();
        ::kill(pid_t(kestro.processId()), signal);
        ASSERT_TRUE(kestro.waitForFinished(30000)) << signal;
        output += kestro.readAll();
        EXPECT_EQ(kestro.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(kestro.exitCode(), 0) << signal;
        EXPECT_TRUE(output.contains("Quit requested from outside")) << output.toStdString();
    }
}

} // namespace
