// UnInstall run silently ("s") from an installation that dist/Setup laid out in a
// private home: what it ends, removes and leaves, and what it refuses.
#include "InstallerTestEnv.h"
#include "InstanceChannel.h"

#include "DesktopShell.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

namespace {

using testsupport::ReadAll;

class SilentUninstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok());
        const TProgramRun run = m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", m_Env.InstallDir()});
        ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        ASSERT_TRUE(m_Env.WaitKestroStarted(m_Env.InstallDir()));
    }

    // Every file below dir with its content, to see that nothing changed (caches that
    // the running Kestro's libraries may fill are not the uninstaller's).
    static QMap<QString, QByteArray> Snapshot(const QString& dir)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.contains("/.cache/"))
                continue;
            files.insert(file, it.fileInfo().isSymLink() ? it.fileInfo().symLinkTarget().toUtf8() : ReadAll(file));
        }
        return files;
    }

    TInstallerTestEnv m_Env;
};

TEST_F(SilentUninstall, EndsThatKestroRemovesEverythingAndLeavesPerUserDataAndOtherInstallations)
{
    const QString dir = m_Env.InstallDir();
    const QList<qint64> installed = TInstallerTestEnv::KestroRunningFrom(dir);
    ASSERT_FALSE(installed.isEmpty());
    // The operator's library inside the folder goes with it.
    ASSERT_TRUE(testsupport::WriteAll(dir + "管理文件/app/[game].apk", "apk"));

    // The same program copied to another folder and running from there.
    const QString other = m_Env.InstallDir("other");
    QDir().mkpath(other);
    for (const QString& name : {"Kestro", "Config.ini", "Language_CN.ini", "Language_EN.ini"})
        ASSERT_TRUE(QFile::copy(dir + name, other + name));
    QDir().mkpath(other + "data");
    ASSERT_TRUE(QFile::copy(dir + "data/data.db", other + "data/data.db"));
    qint64 otherPid = 0;
    ASSERT_TRUE(QProcess::startDetached(other + "Kestro", {}, other, &otherPid));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !TInstallerTestEnv::KestroRunningFrom(other).isEmpty(); }, 60000));
    // Each Kestro claims its folder with a lock and a socket in the runtime folder: once both answer.
    for (const QString& folder : {dir, other})
        ASSERT_TRUE(testsupport::WaitFor([&] { return instance::AskRunningSteps(folder, 1000).has_value(); }, 60000));

    // Per-user data: the icon cache, and what Kestro keeps in the session's private
    // runtime folder (its screenshots, which a starting Kestro empties itself).
    const QString icon = m_Env.DataHome() + "Kestro/app_icon/com.example.png";
    ASSERT_TRUE(testsupport::WriteAll(icon, "icon"));
    const QStringList tempBefore = m_Env.TempEntries();
    ASSERT_FALSE(tempBefore.isEmpty());
    // tools/ holds links to the system's programs: the links go, the programs stay.
    ASSERT_TRUE(QFileInfo(dir + "tools/adb").isSymLink());
    const QString systemAdb = QFileInfo(dir + "tools/adb").canonicalFilePath();

    const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();

    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty()) << m_Env.LauncherFiles("Velmora").join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_Env.RecordFile("Velmora")));
    EXPECT_EQ(ReadAll(icon), "icon");
    EXPECT_EQ(m_Env.TempEntries(), tempBefore);
    EXPECT_EQ(TInstallerTestEnv::KestroRunningFrom(other), QList<qint64>{otherPid});
    EXPECT_TRUE(QFileInfo(other + "Kestro").isFile());
    EXPECT_TRUE(QFileInfo(systemAdb).isExecutable());
}

TEST_F(SilentUninstall, ARecordDoctoredToNameTheHomeFolderIsRefusedWithNothingDeleted)
{
    const QString dir = m_Env.InstallDir();
    const QString home = m_Env.Home();
    // The installation copied into the home folder itself, with a matching record.
    for (const QString& name : {"Kestro", "UnInstall", "Config.ini", "Language_CN.ini", "Language_EN.ini"})
        ASSERT_TRUE(QFile::copy(dir + name, home + name));
    platform::TUninstallRecord record = *platform::ReadUninstallRecord("Velmora");
    record.InstallLocation = home;
    record.UninstallString = home + "UnInstall";
    ASSERT_TRUE(platform::WriteUninstallRecord(record));

    const QMap<QString, QByteArray> homeBefore = Snapshot(home);
    const QMap<QString, QByteArray> dirBefore = Snapshot(dir);
    const QList<qint64> running = TInstallerTestEnv::KestroRunningFrom(dir);

    // From the installation: the record names another folder. From the home folder:
    // never removed, whatever the record says.
    for (const QString& uninstaller : {dir + "UnInstall", home + "UnInstall"}) {
        const TProgramRun run = m_Env.Run(uninstaller, {"s"});
        EXPECT_EQ(run.ExitCode, 2) << uninstaller.toStdString() << ": " << run.Output.toStdString();
    }
    EXPECT_EQ(Snapshot(home), homeBefore);
    EXPECT_EQ(Snapshot(dir), dirBefore);
    EXPECT_EQ(TInstallerTestEnv::KestroRunningFrom(dir), running);
    EXPECT_EQ(platform::ReadUninstallRecord("Velmora")->InstallLocation, home);
}

} // namespace
