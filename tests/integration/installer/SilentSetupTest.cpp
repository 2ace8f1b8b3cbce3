// The packaged dist/Setup run silently ("s FOLDER") against a private home: what it
// lays out, what it keeps on a second run, and what it refuses.
#include "InstallerTestEnv.h"

#include "Config.h"
#include "DesktopShell.h"
#include "KestroVersion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {

using testsupport::ReadAll;
using testsupport::SourceDir;

class SilentSetup : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Env.Ok()); }

    TProgramRun Install(const QString& dir, const QMap<QString, QString>& extraEnv = {})
    {
        return m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", dir}, extraEnv);
    }
    // Setup's temporary folders still in TMPDIR (Kestro keeps its screenshots there too).
    QStringList SetupLeftovers() const { return m_Env.TempEntries().filter("kestro-setup-"); }

    TInstallerTestEnv m_Env;
};

QString CanonicalProgram(const QString& name)
{
    return QFileInfo(QStandardPaths::findExecutable(name)).canonicalFilePath();
}

TEST_F(SilentSetup, LaysOutEveryFileTheLaunchersAndTheRecordAndStartsKestroFromTheFolder)
{
    // A blank in the folder name: nothing goes through a shell.
    const QString dir = m_Env.InstallDir("Kestro Test");
    const TProgramRun run = Install(dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();

    // The delivery, as shipped.
    const QString resources = SourceDir() + "/resources/";
    for (const QString name : {"Config.ini", "Language_CN.ini", "Language_EN.ini"})
        EXPECT_EQ(ReadAll(dir + name), ReadAll(resources + name)) << name.toStdString();
    EXPECT_EQ(ReadAll(dir + "License.html"), ReadAll(SourceDir() + "/setup/License.html"));
    EXPECT_EQ(ReadAll(dir + "data/data.db").left(16), QByteArray("SQLite format 3\0", 16));
    for (const QString program : {"Kestro", "UnInstall"})
        EXPECT_TRUE(QFileInfo(dir + program).isExecutable()) << program.toStdString();

    // tools/ points at the system's tools; scrcpy only where the system has it.
    for (const QString tool : {"adb", "aapt", "7z"}) {
        const QFileInfo link(dir + "tools/" + tool);
        EXPECT_TRUE(link.isSymLink()) << tool.toStdString();
        EXPECT_EQ(link.canonicalFilePath(), CanonicalProgram(tool)) << tool.toStdString();
    }
    EXPECT_EQ(QFileInfo::exists(dir + "tools/scrcpy"), !CanonicalProgram("scrcpy").isEmpty());

    // Launchers: on the desktop the user-dirs file names, and in the menu folder.
    const QString desktopEntry = m_Env.DesktopDir() + "Velmora.desktop";
    ASSERT_TRUE(QFileInfo::exists(desktopEntry));
    EXPECT_TRUE(ReadAll(desktopEntry).contains("Exec=\"" + (dir + "Kestro").toUtf8() + "\"\n"));
    const QStringList launchers = m_Env.LauncherFiles("Velmora");
    int entries = 0;
    for (const QString& file : launchers) {
        if (!file.endsWith(".desktop") && !file.endsWith(".directory"))
            continue;
        ++entries;
        QString problems;
        EXPECT_TRUE(ValidDesktopFile(file, &problems)) << file.toStdString() << ": " << problems.toStdString();
    }
    const bool usbView = !QStandardPaths::findExecutable("usbview").isEmpty();
    // Desktop, directory, Kestro, uninstall (and the USB viewer where installed).
    EXPECT_EQ(entries, usbView ? 5 : 4);
    const QByteArray menuEntries = ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-1.desktop")
                                   + ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-2.desktop");
    EXPECT_TRUE(menuEntries.contains("Name=卸载 Velmora\n")) << menuEntries.toStdString();
    const QImage icon(m_Env.DataHome() + "icons/hicolor/48x48/apps/kestro-Velmora.png");
    EXPECT_EQ(icon.size(), QSize(48, 48));

    const auto record = platform::ReadUninstallRecord("Velmora");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->DisplayName, "Velmora");
    EXPECT_EQ(record->UninstallString, dir + "UnInstall");
    EXPECT_EQ(record->Publisher, "Corvane");
    EXPECT_EQ(record->InstallLocation, dir);
    EXPECT_EQ(record->DisplayVersion, KESTRO_VERSION);

    EXPECT_TRUE(m_Env.WaitKestroStarted(dir));
    EXPECT_TRUE(SetupLeftovers().isEmpty()) << SetupLeftovers().join(' ').toStdString();
}

TEST_F(SilentSetup, TheThreeProgramsPrintOneVersion)
{
    const QString dir = m_Env.InstallDir();
    ASSERT_EQ(Install(dir).ExitCode, 0);
    const QString version = QStringLiteral(KESTRO_VERSION);
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(m_Env.Run(TInstallerTestEnv::SetupProgram(), {"--version"}).Output.trimmed(), "Setup " + version);
    // Kestro needs no display for it.
    EXPECT_EQ(m_Env.Run(dir + "Kestro", {"--version"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}).Output.trimmed(),
              "Kestro " + version);
    EXPECT_EQ(m_Env.Run(dir + "UnInstall", {"--version"}).Output.trimmed(), "UnInstall " + version);
}

TEST_F(SilentSetup, InstallingAgainKeepsTheOperatorsConfigurationAndLibraryAndReplacesThePrograms)
{
    const QString dir = m_Env.InstallDir();
    ASSERT_EQ(Install(dir).ExitCode, 0);
    ASSERT_TRUE(m_Env.WaitKestroStarted(dir));
    const QList<qint64> first = TInstallerTestEnv::KestroRunningFrom(dir);
    const QByteArray program = ReadAll(dir + "Kestro");

    // The operator's settings, library and database; a damaged catalogue and program.
    TConfig(dir).SetConfigValue("SYSTEM", "PATH_NAME", "Bibliothek");
    TConfig(dir).SetConfigValue("SYSTEM", "DEFAULT_PASSWORD", "");
    ASSERT_TRUE(testsupport::WriteAll(dir + "Bibliothek/app/[game].apk", "apk"));
    const QByteArray config = ReadAll(dir + "Config.ini");
    const QString database = dir + "data/data.db";
    ASSERT_EQ(m_Env.Run("sqlite3", {database, "create table operator_marker(x); insert into operator_marker values('mine');"})
                  .ExitCode,
              0);
    ASSERT_TRUE(testsupport::WriteAll(dir + "Language_EN.ini", "[MAIN]\r\nTITLE=Broken\r\n"));

    const TProgramRun run = Install(dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_EQ(ReadAll(dir + "Config.ini"), config);
    EXPECT_EQ(ReadAll(dir + "Bibliothek/app/[game].apk"), "apk");
    EXPECT_EQ(ReadAll(dir + "Language_EN.ini"), ReadAll(SourceDir() + "/resources/Language_EN.ini"));
    EXPECT_EQ(ReadAll(dir + "Kestro"), program);

    // The Kestro that ran from the folder was ended before its files were replaced;
    // the new one runs, on the database as the operator left it.
    ASSERT_TRUE(m_Env.WaitKestroStarted(dir));
    for (const qint64 pid : first)
        EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(dir).contains(pid));
    const TProgramRun marker = m_Env.Run("sqlite3", {database, "select x from operator_marker;"});
    EXPECT_EQ(marker.Output.trimmed(), "mine") << marker.Output.toStdString();
}

TEST_F(SilentSetup, MissingToolsInstallNothingAndNameThePackages)
{
    const QString dir = m_Env.InstallDir();
    const QString path = m_Env.PathWith({"tar", "xdg-user-dir"}, "bin-without-tools");
    const TProgramRun run = Install(dir, {{"PATH", path}});
    EXPECT_EQ(run.ExitCode, 3) << run.Output.toStdString();
    for (const QString package : {"adb", "aapt", "p7zip-full"})
        EXPECT_TRUE(run.Output.contains(package)) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("apt-get install")) << run.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
    EXPECT_FALSE(platform::ReadUninstallRecord("Velmora").has_value());
    EXPECT_TRUE(SetupLeftovers().isEmpty());
}

TEST_F(SilentSetup, RefusesFoldersItCouldNotSafelyRemoveAgainAndDamagedPackages)
{
    ASSERT_TRUE(testsupport::WriteAll(m_Env.Root() + "docs/letter.txt", "mine"));
    // Copies of the package with one byte changed and with its end cut off.
    QByteArray package = ReadAll(TInstallerTestEnv::SetupProgram());
    ASSERT_GT(package.size(), 100000);
    QByteArray flipped = package;
    flipped[flipped.size() - 5000] = char(flipped[flipped.size() - 5000] ^ 0x5a);
    const QString flippedSetup = m_Env.Root() + "flipped/Setup";
    const QString cutSetup = m_Env.Root() + "cut/Setup";
    ASSERT_TRUE(testsupport::WriteAll(flippedSetup, flipped));
    ASSERT_TRUE(testsupport::WriteAll(cutSetup, package.left(package.size() - 3000)));
    for (const QString& file : {flippedSetup, cutSetup})
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct TCase
    {
        QString Setup;
        QString Dir;
        int ExitCode;
    };
    const TCase cases[] = {
        {TInstallerTestEnv::SetupProgram(), m_Env.Home(), 4},
        {TInstallerTestEnv::SetupProgram(), m_Env.Root() + "docs/", 4},
        {flippedSetup, m_Env.InstallDir(), 2},
        {cutSetup, m_Env.InstallDir(), 2},
    };
    const QStringList homeBefore = QDir(m_Env.Home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const TCase& c : cases) {
        const TProgramRun run = m_Env.Run(c.Setup, {"s", c.Dir});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Dir.toStdString() << ": " << run.Output.toStdString();
    }
    EXPECT_EQ(QDir(m_Env.Home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    EXPECT_EQ(QDir(m_Env.Root() + "docs").entryList(QDir::Files), QStringList{"letter.txt"});
    EXPECT_FALSE(QFileInfo::exists(m_Env.InstallDir()));
    EXPECT_FALSE(platform::ReadUninstallRecord("Velmora").has_value());
    EXPECT_TRUE(SetupLeftovers().isEmpty());
}

TEST_F(SilentSetup, AnInterruptedInstallationRemovesItsTemporaryFolderAndStartsNothing)
{
    // A tar that says it has started and then hangs.
    const QString bin = m_Env.Root() + "slow-bin/";
    const QString mark = m_Env.Root() + "tar-started";
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "tar", "touch \"$KESTRO_TEST_TAR_MARK\"\nexec sleep 300\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ":" + env.value("PATH"));
    env.insert("KESTRO_TEST_TAR_MARK", mark);
    QProcess setup;
    setup.setProcessEnvironment(env);
    setup.setProcessChannelMode(QProcess::MergedChannels);
    const QString dir = m_Env.InstallDir();
    setup.start(TInstallerTestEnv::SetupProgram(), {"s", dir});
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(mark); }, 120000));
    ASSERT_FALSE(SetupLeftovers().isEmpty());

    setup.terminate();  // as at the end of the desktop session or Ctrl-C
    ASSERT_TRUE(setup.waitForFinished(120000));
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(setup.exitCode(), 6) << setup.readAll().toStdString();
    EXPECT_TRUE(SetupLeftovers().isEmpty()) << SetupLeftovers().join(' ').toStdString();
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());
    EXPECT_FALSE(platform::ReadUninstallRecord("Velmora").has_value());
}

TEST_F(SilentSetup, TheMenuFolderOffersTheUsbViewerWhereItIsInstalled)
{
    const QString bin = m_Env.Root() + "viewer-bin/";
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "usbview", "exit 0\n"));
    const QString dir = m_Env.InstallDir();
    const TProgramRun run = Install(dir, {{"PATH", bin + ":" + qEnvironmentVariable("PATH")}});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    const QString viewer = m_Env.DataHome() + "applications/kestro-Velmora-2.desktop";
    const QByteArray entry = ReadAll(viewer);
    EXPECT_TRUE(entry.contains("Name=UsbView\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("Exec=\"" + (bin + "usbview").toUtf8() + "\"")) << entry.toStdString();
    QString problems;
    EXPECT_TRUE(ValidDesktopFile(viewer, &problems)) << problems.toStdString();
    EXPECT_TRUE(ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-3.desktop").contains("Name=卸载 Velmora"));
}

} // namespace
