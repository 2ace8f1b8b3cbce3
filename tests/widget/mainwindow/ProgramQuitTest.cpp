// The Kestro program itself, asked from outside to end while its login waits:
// it closes as the operator would close it, and ends normally.
#include "ProgramRunEnv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <csignal>

namespace {

TEST(ProgramQuit, ASignalClosesTheProgramAndItEndsNormally)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TProgramRunEnv env;
        ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
        QProcess kestro;
        ASSERT_TRUE(env.Start(kestro, {"--debug"}));
        QByteArray output;
        ASSERT_TRUE(TProgramRunEnv::WaitForOutput(kestro, output, "Waiting for the login")
                    && kestro.state() == QProcess::Running)
            << output.toStdString();
        ::kill(pid_t(kestro.processId()), signal);
        ASSERT_TRUE(kestro.waitForFinished(30000)) << signal;
        output += kestro.readAll();
        EXPECT_EQ(kestro.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(kestro.exitCode(), 0) << signal;
        EXPECT_TRUE(output.contains("Quit requested from outside")) << output.toStdString();
        EXPECT_TRUE(output.contains("Close: database closed")) << output.toStdString();
    }
}

// The notice before the login (here: no database) is ended by the request, and the
// login does not open after it: nobody would be there to answer it.
TEST(ProgramQuit, ASignalWhileTheStartUpNoticeWaitsEndsTheProgram)
{
    TProgramRunEnv env;
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    ASSERT_TRUE(QFile::remove(env.Dir().DbFile()));
    QProcess kestro;
    ASSERT_TRUE(env.Start(kestro, {"--debug"}));
    QByteArray output;
    ASSERT_TRUE(TProgramRunEnv::WaitForOutput(kestro, output, "The database cannot be used")
                && kestro.state() == QProcess::Running)
        << output.toStdString();
    ::kill(pid_t(kestro.processId()), SIGTERM);
    const bool ended = kestro.waitForFinished(30000);
    output += kestro.readAll();
    if (!ended)
        kestro.kill();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(kestro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestro.exitCode(), 0);
    EXPECT_FALSE(output.contains("Waiting for the login")) << output.toStdString();
}

}  // namespace
