// Setup run by an ordinary user (the user nobody, started from root with setpriv and a
// fresh home of its own) installs for that user: the program, launchers and record in
// that home, and a Kestro that starts from its launcher with a writable library and
// settings. Run by root for another user (sudo), it refuses and writes nothing.
#include "InstallerTestEnv.h"

#include "platform/Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

using testsupport::ReadAll;

constexpr int kNobody = 65534;

int RunTool(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The command line that runs a program as nobody with nothing of root's environment
// but the variables given.
QStringList AsNobody(const QStringList& env, const QString& program, const QStringList& args)
{
    QStringList line = {"--reuid=" + QString::number(kNobody), "--regid=" + QString::number(kNobody), "--clear-groups",
                        "--reset-env", "/usr/bin/env"};
    line += env;
    line.append(program);
    line += args;
    return line;
}

// The processes whose program lies below folder, whoever runs them.
QList<qint64> RunningBelow(const QString& folder)
{
    QList<qint64> pids;
    for (const platform::TProcessEntry& process : platform::ListProcesses()) {
        if (process.ExePath.startsWith(folder))
            pids.append(process.Pid);
    }
    return pids;
}

void EndBelow(const QString& folder)
{
    for (const qint64 pid : RunningBelow(folder))
        platform::KillProcess(pid);
    testsupport::WaitFor([&] { return RunningBelow(folder).isEmpty(); }, 30000);
}

TEST(InstallerOtherUser, SetupRunByAnOrdinaryUserInstallsForThatUserAndKestroStartsFromItsLauncher)
{
    if (platform::CurrentUserId() != 0)
        GTEST_SKIP() << "needs root to start a program as another user";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "setpriv is missing";
    QTemporaryDir base(QDir::tempPath() + "/kestro-other-user-XXXXXX");
    ASSERT_TRUE(base.isValid());
    const QString root = QFileInfo(base.path()).canonicalFilePath() + "/";
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root, open));
    // Setup where nobody may run it but not change it; a home and a runtime folder of
    // nobody's own.
    const QString setup = root + "bin/Setup";
    QDir().mkpath(root + "bin");
    QFile::setPermissions(root + "bin", open);
    ASSERT_TRUE(QFile::copy(TInstallerTestEnv::SetupProgram(), setup));
    ASSERT_TRUE(QFile::setPermissions(setup, open));
    const QString home = root + "home/";
    const QString runtime = root + "run/";
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    const QString owner = QString::number(kNobody) + ":" + QString::number(kNobody);
    ASSERT_EQ(RunTool("chown", {owner, home, runtime}), 0);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList env = {"HOME=" + QDir::cleanPath(home), "XDG_RUNTIME_DIR=" + QDir::cleanPath(runtime),
                             "PATH=" + qEnvironmentVariable("PATH"), "QT_QPA_PLATFORM=offscreen"};

    const QString dir = home + ".local/opt/Kestro/";
    // Whatever ends the test, no Kestro of nobody's stays behind.
    const std::shared_ptr<void> endKestros(nullptr, [&](void*) { EndBelow(dir); });
    QString output;
    const int rc = RunTool("setpriv", AsNobody(env, setup, {"s"}), &output);
    ASSERT_EQ(rc, 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "Kestro").isExecutable());
    EXPECT_EQ(QFileInfo(dir + "Kestro").ownerId(), uint(kNobody));
    // Everything of the installation is in nobody's home, nothing in root's.
    const QString menuEntry = home + ".local/share/applications/kestro-Velmora-1.desktop";
    EXPECT_TRUE(QFileInfo::exists(home + "Desktop/Velmora.desktop"));
    const QStringList records = QDir(home + ".local/share/Kestro/Uninstall").entryList({"*.ini"}, QDir::Files);
    EXPECT_EQ(records.size(), 1);
    EXPECT_TRUE(ReadAll(home + ".local/share/Kestro/Uninstall/" + records.value(0)).contains(dir.toUtf8()));
    EndBelow(dir);

    // Kestro from the menu entry's own command line and folder, as nobody.
    const QString entry = QString::fromUtf8(ReadAll(menuEntry));
    const QRegularExpressionMatch exec =
        QRegularExpression("^Exec=\"(.*)\"$", QRegularExpression::MultilineOption).match(entry);
    const QRegularExpressionMatch path =
        QRegularExpression("^Path=(.*)$", QRegularExpression::MultilineOption).match(entry);
    ASSERT_TRUE(exec.hasMatch() && path.hasMatch()) << entry.toStdString();
    EXPECT_EQ(exec.captured(1), dir + "Kestro");
    QProcess kestro;
    kestro.setWorkingDirectory(path.captured(1));
    kestro.setProcessChannelMode(QProcess::MergedChannels);
    kestro.start("setpriv", AsNobody(env, exec.captured(1), {}));
    // Its folders are made one after the other at its start: the library is the last.
    const QString library = dir + "管理文件/app";
    const bool started = testsupport::WaitFor(
        [&] {
            return !RunningBelow(dir).isEmpty() && QFileInfo(home + ".local/share/Kestro/app_icon").isDir()
                   && QFileInfo(library).isDir();
        },
        120000);
    EXPECT_TRUE(started) << kestro.readAll().toStdString();
    EXPECT_EQ(kestro.state(), QProcess::Running) << kestro.readAll().toStdString();

    // Its settings and its library are nobody's to change.
    const int writable =
        RunTool("setpriv",
                AsNobody(env, "/bin/sh",
                         {"-c", "touch \"$1/Config.ini\" \"$1/data/data.db\" && touch \"$2/probe\" && rm \"$2/probe\"",
                          "sh", dir, library}),
                &output);
    EXPECT_EQ(writable, 0) << output.toStdString();
    EndBelow(dir);
    kestro.waitForFinished(30000);
}

TEST(InstallerOtherUser, SetupRunAsRootForAnotherUserRefusesAndWritesNothing)
{
    if (platform::CurrentUserId() != 0)
        GTEST_SKIP() << "only root runs on behalf of another user";
    TInstallerTestEnv env;
    ASSERT_TRUE(env.Ok());
    const QMap<QString, QByteArray> home = TInstallerTestEnv::Snapshot(env.Home());
    for (const char* variable : {"SUDO_UID", "PKEXEC_UID"}) {
        const TProgramRun run =
            env.Run(TInstallerTestEnv::SetupProgram(), {"s", env.InstallDir()}, {{variable, QString::number(kNobody)}});
        EXPECT_EQ(run.ExitCode, 9) << variable << ": " << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains("sudo")) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(platform::UserName(kNobody))) << run.Output.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(env.InstallDir()));
    EXPECT_EQ(TInstallerTestEnv::Changes(home, TInstallerTestEnv::Snapshot(env.Home())), "");

    // UnInstall, too, leaves an installation alone when run for another user.
    ASSERT_EQ(env.Install(env.InstallDir()).ExitCode, 0);
    const TProgramRun removal = env.Run(env.InstallDir() + "UnInstall", {"s"}, {{"SUDO_UID", "65534"}});
    EXPECT_EQ(removal.ExitCode, 2) << removal.Output.toStdString();
    EXPECT_TRUE(QFileInfo(env.InstallDir() + "Kestro").isFile());
    EXPECT_TRUE(TInstallerTestEnv::RecordOf(env.InstallDir()).has_value());
}

}  // namespace
