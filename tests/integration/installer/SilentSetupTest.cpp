// The packaged dist/Setup run silently ("s FOLDER") against a private home: what it
// lays out, what it keeps on a second run, and what it refuses.
#include "InstallerTestEnv.h"

#include "foundation/Config.h"
#include "platform/DesktopShell.h"
#include "FileSystemFaults.h"
#include "setup/InstallList.h"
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

// Each test gets a fresh TInstallerTestEnv: a new private root that is deleted, with the variables
// restored, when the fixture is destroyed.
class SilentSetup : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Env.Ok()); }

    // extraEnv applies on top of the redirected environment, for example a PATH without some
    // tools.
    TProgramRun Install(const QString& dir, const QMap<QString, QString>& extraEnv = {})
    {
        return m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", dir}, extraEnv);
    }
    // Setup's temporary folders still in TMPDIR (Kestro keeps its screenshots there too).
    QStringList SetupLeftovers() const { return m_Env.TempEntries().filter("kestro-setup-"); }

    TInstallerTestEnv m_Env;
};

// Empty when the program is not on PATH, since an empty path has no canonical form. Resolving
// every link lets a tools/ link match a system program that is itself reached through links.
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
    // Shipped files must match the sources byte for byte.
    for (const QString name : {"Config.ini", "Language_CN.ini", "Language_EN.ini"})
        EXPECT_EQ(ReadAll(dir + name), ReadAll(resources + name)) << name.toStdString();
    EXPECT_EQ(ReadAll(dir + "License.html"), ReadAll(SourceDir() + "/setup/License.html"));
    // Every SQLite 3 database begins with this 16-byte header, including its trailing NUL. The
    // explicit length 16 keeps the NUL, which a plain string literal would drop.
    EXPECT_EQ(ReadAll(dir + "data/data.db").left(16), QByteArray("SQLite format 3\0", 16));
    for (const QString program : {"Kestro", "UnInstall"})
        EXPECT_TRUE(QFileInfo(dir + program).isExecutable()) << program.toStdString();

    // tools/ points at the system's tools; scrcpy only where the system has it.
    for (const QString tool : {"adb", "aapt", "7z"}) {
        const QFileInfo link(dir + "tools/" + tool);
        EXPECT_TRUE(link.isSymLink()) << tool.toStdString();
        // Both sides are canonical, so a link to a link still counts as pointing at the system's
        // program.
        EXPECT_EQ(link.canonicalFilePath(), CanonicalProgram(tool)) << tool.toStdString();
    }
    // The scrcpy link exists exactly when the system has scrcpy.
    EXPECT_EQ(QFileInfo::exists(dir + "tools/scrcpy"), !CanonicalProgram("scrcpy").isEmpty());

    // Launchers: on the desktop the user-dirs file names, and in the menu folder.
    const QString desktopEntry = m_Env.DesktopDir() + "Velmora.desktop";
    // The desktop folder comes from the user-dirs.dirs file that the environment wrote, not from
    // ~/Desktop.
    ASSERT_TRUE(QFileInfo::exists(desktopEntry));
    // The Exec path must be quoted and end its line, because the folder name holds a blank.
    EXPECT_TRUE(ReadAll(desktopEntry).contains("Exec=\"" + (dir + "Kestro").toUtf8() + "\"\n"));
    const QStringList launchers = m_Env.LauncherFiles("Velmora");
    int entries = 0;
    for (const QString& file : launchers) {
        // Only .desktop and .directory files are validated and counted; any other files among the
        // launchers are passed over.
        if (!file.endsWith(".desktop") && !file.endsWith(".directory"))
            continue;
        ++entries;
        QString problems;
        EXPECT_TRUE(ValidDesktopFile(file, &problems)) << file.toStdString() << ": " << problems.toStdString();
    }
    const bool usbView = !QStandardPaths::findExecutable("usbview").isEmpty();
    // Desktop, directory, Kestro, uninstall (and the USB viewer where installed).
    EXPECT_EQ(entries, usbView ? 5 : 4);
    // With the viewer installed the uninstall entry is number 3 rather than 2, so both candidates
    // are read together.
    const QByteArray menuEntries = ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-1.desktop")
                                   + ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-2.desktop");
    EXPECT_TRUE(menuEntries.contains("Name=卸载 Velmora\n")) << menuEntries.toStdString();
    // A missing file gives a null image with an invalid size, so this also fails when the icon is
    // absent.
    const QImage icon(m_Env.DataHome() + "icons/hicolor/48x48/apps/kestro-Velmora.png");
    EXPECT_EQ(icon.size(), QSize(48, 48));

    const auto record = TInstallerTestEnv::RecordOf(dir);
    ASSERT_TRUE(record.has_value());
    // The private data home starts empty, so exactly one record means nothing was duplicated.
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 1);
    EXPECT_EQ(record->DisplayName, "Velmora");
    EXPECT_EQ(record->UninstallString, dir + "UnInstall");
    EXPECT_EQ(record->Publisher, "Corvane");
    EXPECT_EQ(record->InstallLocation, dir);
    EXPECT_EQ(record->DisplayVersion, KESTRO_VERSION);
    // The list of what Setup put there, and nothing of its work left behind.
    const auto list = ReadInstallList(dir);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->MadeInstallFolder());
    for (const QString file : {"Kestro", "UnInstall", "Config.ini", "Language_CN.ini", "License.html", "tools/adb"})
        EXPECT_TRUE(list->Contains(TListedKind::File, file)) << file.toStdString();
    // Folders are listed as Owned rather than File.
    EXPECT_TRUE(list->Contains(TListedKind::Owned, "data"));
    EXPECT_TRUE(list->Contains(TListedKind::Owned, "管理文件"));
    // Hidden must be in the filter because these names start with a dot.
    EXPECT_TRUE(QDir(dir).entryList({".kestro-setup-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // Setup starts the program itself; this waits for it up to the helper's deadline.
    EXPECT_TRUE(m_Env.WaitKestroStarted(dir));
    EXPECT_TRUE(SetupLeftovers().isEmpty()) << SetupLeftovers().join(' ').toStdString();
}

TEST_F(SilentSetup, TheThreeProgramsPrintOneVersion)
{
    const QString dir = m_Env.InstallDir();
    ASSERT_EQ(Install(dir).ExitCode, 0);
    const QString version = QStringLiteral(KESTRO_VERSION);
    // Pins the built version so that the three outputs below are compared with a known string.
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(m_Env.Run(TInstallerTestEnv::SetupProgram(), {"--version"}).Output.trimmed(), "Setup " + version);
    // Kestro needs no display for it.
    EXPECT_EQ(m_Env.Run(dir + "Kestro", {"--version"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}).Output.trimmed(),
              "Kestro " + version);
    // Every program must print its own name followed by the same version.
    EXPECT_EQ(m_Env.Run(dir + "UnInstall", {"--version"}).Output.trimmed(), "UnInstall " + version);
}

TEST_F(SilentSetup, InstallingAgainKeepsTheOperatorsConfigurationAndLibraryAndReplacesThePrograms)
{
    const QString dir = m_Env.InstallDir();
    ASSERT_EQ(Install(dir).ExitCode, 0);
    ASSERT_TRUE(m_Env.WaitKestroStarted(dir));
    // Taken before the reinstall, so the pids of the old process can be looked for afterwards.
    const QList<qint64> first = TInstallerTestEnv::KestroRunningFrom(dir);
    // The reinstall must leave the program byte for byte as the package ships it.
    const QByteArray program = ReadAll(dir + "Kestro");

    // The operator's settings, library and database; a damaged catalogue and program.
    TConfig(dir).SetConfigValue("SYSTEM", "PATH_NAME", "Bibliothek");
    TConfig(dir).SetConfigValue("SYSTEM", "DEFAULT_PASSWORD", "");
    // A file name with brackets, which glob patterns treat specially, must survive the reinstall.
    ASSERT_TRUE(testsupport::WriteAll(dir + "Bibliothek/app/[game].apk", "apk"));
    // Read after the edits, so it is the baseline for the line-by-line check below.
    const QByteArray config = ReadAll(dir + "Config.ini");
    const QString database = dir + "data/data.db";
    // A marker table written straight into the database. Reading it back later shows that the file
    // was kept, not replaced.
    ASSERT_EQ(
        m_Env.Run("sqlite3", {database, "create table operator_marker(x); insert into operator_marker values('mine');"})
            .ExitCode,
        0);
    // The shipped language file is overwritten. The check below expects it back as shipped, while
    // Config.ini keeps its edits.
    ASSERT_TRUE(testsupport::WriteAll(dir + "Language_EN.ini", "[MAIN]\r\nTITLE=Broken\r\n"));

    const TProgramRun run = Install(dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    // Every line the operator had is there as it was (the Kestro that was asked to close
    // may have added its window's place on the way out).
    const QList<QByteArray> configAfter = ReadAll(dir + "Config.ini").split('\n');
    for (const QByteArray& line : config.split('\n'))
        EXPECT_TRUE(configAfter.contains(line)) << line.toStdString();
    EXPECT_EQ(TConfig(dir).Text(TSettingKey::PathName), "Bibliothek");
    EXPECT_EQ(ReadAll(dir + "Bibliothek/app/[game].apk"), "apk");
    EXPECT_EQ(ReadAll(dir + "Language_EN.ini"), ReadAll(SourceDir() + "/resources/Language_EN.ini"));
    EXPECT_EQ(ReadAll(dir + "Kestro"), program);

    // The Kestro that ran from the folder was ended before its files were replaced;
    // the new one runs, on the database as the operator left it.
    ASSERT_TRUE(m_Env.WaitKestroStarted(dir));
    // None of the old processes may still run from the folder.
    for (const qint64 pid : first)
        EXPECT_FALSE(TInstallerTestEnv::KestroRunningFrom(dir).contains(pid));
    const TProgramRun marker = m_Env.Run("sqlite3", {database, "select x from operator_marker;"});
    EXPECT_EQ(marker.Output.trimmed(), "mine") << marker.Output.toStdString();
}

TEST_F(SilentSetup, MissingToolsInstallNothingAndNameThePackages)
{
    const QString dir = m_Env.InstallDir();
    // PATH holds links to tar and xdg-user-dir only, so adb, aapt and 7z cannot be found.
    const QString path = m_Env.PathWith({"tar", "xdg-user-dir"}, "bin-without-tools");
    const TProgramRun run = Install(dir, {{"PATH", path}});
    // Exit code 3, with the missing packages and an apt-get hint in the output, and nothing
    // created anywhere.
    EXPECT_EQ(run.ExitCode, 3) << run.Output.toStdString();
    for (const QString package : {"adb", "aapt", "p7zip-full"})
        EXPECT_TRUE(run.Output.contains(package)) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("apt-get install")) << run.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    EXPECT_TRUE(SetupLeftovers().isEmpty());
}

TEST_F(SilentSetup, RefusesFoldersItCouldNotSafelyRemoveAgainAndDamagedPackages)
{
    ASSERT_TRUE(testsupport::WriteAll(m_Env.Root() + "docs/letter.txt", "mine"));
    // Copies of the package with one byte changed and with its end cut off.
    QByteArray package = ReadAll(TInstallerTestEnv::SetupProgram());
    // The size check keeps the offsets size-5000 and size-3000 inside the file.
    ASSERT_GT(package.size(), 100000);
    QByteArray flipped = package;
    // XOR changes bits of the single byte 5000 from the end.
    flipped[flipped.size() - 5000] = char(flipped[flipped.size() - 5000] ^ 0x5a);
    const QString flippedSetup = m_Env.Root() + "flipped/Setup";
    const QString cutSetup = m_Env.Root() + "cut/Setup";
    ASSERT_TRUE(testsupport::WriteAll(flippedSetup, flipped));
    // The last 3000 bytes are dropped.
    ASSERT_TRUE(testsupport::WriteAll(cutSetup, package.left(package.size() - 3000)));
    for (const QString& file : {flippedSetup, cutSetup})
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct TCase
    {
        QString Setup;
        QString Dir;
        int ExitCode;
    };
    // Home and a non-empty folder are refused with code 4. Both damaged packages fail with code 2
    // before touching InstallDir().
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
    // Home must list exactly the same entries afterwards.
    EXPECT_EQ(QDir(m_Env.Home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    // docs must still hold only letter.txt.
    EXPECT_EQ(QDir(m_Env.Root() + "docs").entryList(QDir::Files), QStringList{"letter.txt"});
    EXPECT_FALSE(QFileInfo::exists(m_Env.InstallDir()));
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    EXPECT_TRUE(SetupLeftovers().isEmpty());
}

TEST_F(SilentSetup, AnInterruptedInstallationRemovesItsTemporaryFolderAndStartsNothing)
{
    // A tar that says it has started and then hangs.
    const QString bin = m_Env.Root() + "slow-bin/";
    const QString mark = m_Env.Root() + "tar-started";
    // The script marks that it was reached, then execs sleep, so Setup waits on a long-running
    // child.
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "tar", "touch \"$KESTRO_TEST_TAR_MARK\"\nexec sleep 300\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // slow-bin comes first on PATH, so this tar is found before the system's.
    env.insert("PATH", bin + ":" + env.value("PATH"));
    env.insert("KESTRO_TEST_TAR_MARK", mark);
    QProcess setup;
    setup.setProcessEnvironment(env);
    setup.setProcessChannelMode(QProcess::MergedChannels);
    const QString dir = m_Env.InstallDir();
    setup.start(TInstallerTestEnv::SetupProgram(), {"s", dir});
    // Waits up to 120000 ms for the mark, which shows that Setup has reached unpacking.
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(mark); }, 120000));
    // A kestro-setup- folder must exist at this point; otherwise the later check for its removal
    // would pass without anything being cleaned up.
    ASSERT_FALSE(SetupLeftovers().isEmpty());

    // terminate sends SIGTERM.
    setup.terminate();  // as at the end of the desktop session or Ctrl-C
    ASSERT_TRUE(setup.waitForFinished(120000));
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 6 means Setup caught the signal and cleaned up, rather than being
    // killed by it.
    EXPECT_EQ(setup.exitCode(), 6) << setup.readAll().toStdString();
    EXPECT_TRUE(SetupLeftovers().isEmpty()) << SetupLeftovers().join(' ').toStdString();
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    // What it had written was taken back with the folder it made.
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(SilentSetup, TheMenuFolderOffersTheUsbViewerWhereItIsInstalled)
{
    const QString bin = m_Env.Root() + "viewer-bin/";
    // A script named usbview, put on PATH below, counts as an installed viewer.
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "usbview", "exit 0\n"));
    const QString dir = m_Env.InstallDir();
    const TProgramRun run = Install(dir, {{"PATH", bin + ":" + qEnvironmentVariable("PATH")}});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    const QString viewer = m_Env.DataHome() + "applications/kestro-Velmora-2.desktop";
    const QByteArray entry = ReadAll(viewer);
    // Entry 2 is the viewer, and its Exec points at the script that was found on PATH.
    EXPECT_TRUE(entry.contains("Name=UsbView\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("Exec=\"" + (bin + "usbview").toUtf8() + "\"")) << entry.toStdString();
    QString problems;
    EXPECT_TRUE(ValidDesktopFile(viewer, &problems)) << problems.toStdString();
    // The uninstall entry moves to number 3.
    EXPECT_TRUE(ReadAll(m_Env.DataHome() + "applications/kestro-Velmora-3.desktop").contains("Name=卸载 Velmora"));
}

TEST_F(SilentSetup, CommandLinesThatAreWrongOrAskForHelpInstallNothing)
{
    // Run from a folder of its own, so that a word taken for a folder would show there.
    const QString cwd = m_Env.Root() + "cwd/";
    // Setup runs in this empty folder, so any argument wrongly taken as a relative folder would
    // leave a trace.
    QDir().mkpath(cwd);
    ASSERT_TRUE(testsupport::WriteAll(m_Env.Root() + "docs/letter.txt", "mine"));
    struct TCase
    {
        QStringList Args;
        int ExitCode;
        QString Says;  // in the output
    };
    // Help exits 0, malformed command lines exit 7, and folders that are not empty or are plain
    // files exit 4; each case's output must contain Says.
    const TCase cases[] = {
        {{"s", "--help"}, 0, "Usage: Setup [s] [FOLDER]"},
        {{"--help"}, 0, "Usage: Setup [s] [FOLDER]"},
        {{"s", "--bogus"}, 7, "unknown option --bogus"},
        {{"s", "-x", m_Env.InstallDir()}, 7, "unknown option -x"},
        {{"s", m_Env.InstallDir("a"), m_Env.InstallDir("b")}, 7, "more than one folder"},
        {{"s", ""}, 7, "the folder name is empty"},
        {{"s", m_Env.Root() + "docs"}, 4, "Usage: Setup"},
        {{"s", m_Env.Home()}, 4, "Usage: Setup"},
        {{"s", m_Env.Root() + "docs/letter.txt"}, 4, "Usage: Setup"},
    };
    for (const TCase& c : cases) {
        const TProgramRun run = m_Env.Run(TInstallerTestEnv::SetupProgram(), c.Args, {}, cwd);
        const std::string args = c.Args.join(' ').toStdString();
        EXPECT_EQ(run.ExitCode, c.ExitCode) << args << ": " << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(c.Says)) << args << ": " << run.Output.toStdString();
    }
    // No argument created anything relative to the working folder.
    EXPECT_TRUE(QDir(cwd).isEmpty());
    for (const QString name : {"inst", "a", "b"})
        EXPECT_FALSE(QFileInfo::exists(m_Env.InstallDir(name))) << name.toStdString();
    EXPECT_EQ(QDir(m_Env.Root() + "docs").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"letter.txt"});
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    // "--help" must not have been used as an install folder.
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(cwd + "--help/").isEmpty());

    // A short name is a folder like any other (relative to the working folder).
    const TProgramRun run = m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", "ab"}, {}, cwd);
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(TInstallerTestEnv::RecordOf(cwd + "ab/").has_value());
}

TEST_F(SilentSetup, AFolderIsTakenForAnEarlierInstallationByItsListAndRecordNeverByAFileName)
{
    // The operator's bin folder with a wrapper script named Kestro, and the same with
    // both names: neither is an installation.
    const QString bin = m_Env.Home() + "bin/";
    const QString both = m_Env.Root() + "both/";
    // A script named Kestro alone in a bin folder.
    ASSERT_TRUE(TInstallerTestEnv::WriteScript(bin + "Kestro", "exec /opt/Kestro/Kestro \"$@\"\n"));
    // A folder holding two plain files that carry both program names.
    ASSERT_TRUE(testsupport::WriteAll(both + "Kestro", "mine"));
    ASSERT_TRUE(testsupport::WriteAll(both + "UnInstall", "mine"));
    // An empty folder of the operator's (a fresh account's ~/Documents).
    const QString documents = m_Env.Home() + "Documents/";
    QDir().mkpath(documents);
    struct TCase
    {
        QString Dir;
        int ExitCode;
    };
    // Both folders with matching file names are refused with 4; the empty folder is accepted.
    const TCase cases[] = {{bin, 4}, {both, 4}, {documents, 0}};
    for (const TCase& c : cases) {
        const QMap<QString, QByteArray> before = TInstallerTestEnv::Snapshot(c.Dir);
        const TProgramRun run = Install(c.Dir);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Dir.toStdString() << ": " << run.Output.toStdString();
        // Only refused folders are checked for being untouched; Documents gets the installation.
        if (c.ExitCode != 0) {
            EXPECT_EQ(TInstallerTestEnv::Changes(before, TInstallerTestEnv::Snapshot(c.Dir)), "")
                << c.Dir.toStdString();
            EXPECT_FALSE(TInstallerTestEnv::RecordOf(c.Dir).has_value());
        }
    }
    // Named on the command line, the empty folder holds the installation itself, and
    // the list says that Setup did not make it.
    const auto list = ReadInstallList(documents);
    ASSERT_TRUE(list.has_value());
    // The folder existed before Setup ran, so the list must not claim that Setup made it.
    EXPECT_FALSE(list->MadeInstallFolder());
    EXPECT_TRUE(QFileInfo(documents + "Kestro").isExecutable());
}

TEST_F(SilentSetup, AFailedInstallationLeavesTheFolderTheLaunchersAndTheRecordsAsItFoundThem)
{
    // An earlier installation whose program cannot be replaced, a folder on a disk too
    // small for the programs, and a record that cannot be written.
    const QString earlier = m_Env.InstallDir("earlier");
    ASSERT_EQ(Install(earlier).ExitCode, 0);
    ASSERT_TRUE(m_Env.WaitKestroStarted(earlier));
    m_Env.EndOwnKestros();
    // The language change makes the earlier Config.ini differ from the shipped one, so a partial
    // overwrite would show up.
    TConfig(earlier).SetLanguage("EN");
    // A file foreign to the installation, which must survive both the failed update and the
    // removal.
    ASSERT_TRUE(testsupport::WriteAll(earlier + "notes.txt", "mine"));
    const QString small = m_Env.InstallDir("small");
    QDir().mkpath(small);

    struct TCase
    {
        QString Dir;
        // The returned object keeps the fault in place while it lives. nullptr means the machine
        // could not set it up.
        std::function<std::shared_ptr<void>()> Fault;  // held while Setup runs; nullptr: not here
        QString Says;
    };
    const TCase cases[] = {
        {earlier,
         [&]() -> std::shared_ptr<void> {
             auto lock = std::make_shared<testsupport::TReadOnlyPath>(earlier + "Kestro");
             return lock->Ok() ? lock : nullptr;
         },
         "Kestro"},
        {small,
         [&]() -> std::shared_ptr<void> {
             // 256 << 10 is 262144 bytes (256 KiB).
             auto disk = std::make_shared<testsupport::TSmallDisk>(small, 256 << 10);
             return disk->Ok() ? disk : nullptr;
         },
         small},
        {m_Env.InstallDir("fresh"),
         [&]() -> std::shared_ptr<void> {
             // The record folder is created first so that it exists to be made read-only.
             const QString records = m_Env.DataHome() + "Kestro/Uninstall";
             QDir().mkpath(records);
             auto lock = std::make_shared<testsupport::TReadOnlyPath>(records);
             return lock->Ok() ? lock : nullptr;
         },
         "uninstall record"},
    };
    for (const TCase& c : cases) {
        // Held until the end of this loop pass, so each fault is undone before the next case.
        const std::shared_ptr<void> fault = c.Fault();
        if (!fault) {
            // Marks the test failed but still runs the remaining cases.
            ADD_FAILURE() << "the machine does not allow the fault for " << c.Dir.toStdString();
            continue;
        }
        const bool existed = QFileInfo::exists(c.Dir);
        // Snapshots of the folder, data home, config home and desktop, taken with the fault
        // already in place.
        const QMap<QString, QByteArray> folder = TInstallerTestEnv::Snapshot(c.Dir);
        const QMap<QString, QByteArray> data = TInstallerTestEnv::Snapshot(m_Env.DataHome());
        const QMap<QString, QByteArray> config = TInstallerTestEnv::Snapshot(m_Env.ConfigHome());
        const QMap<QString, QByteArray> desktop = TInstallerTestEnv::Snapshot(m_Env.DesktopDir());

        const TProgramRun run = Install(c.Dir);
        // Every fault must end with exit code 5, with the case's Says text in the output.
        EXPECT_EQ(run.ExitCode, 5) << c.Dir.toStdString() << ": " << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(c.Says)) << run.Output.toStdString();
        // A folder that did not exist must not exist afterwards.
        EXPECT_EQ(QFileInfo::exists(c.Dir), existed) << c.Dir.toStdString();
        for (const auto& [place, before] :
             {std::pair{c.Dir, folder}, std::pair{m_Env.DataHome(), data}, std::pair{m_Env.ConfigHome(), config},
              std::pair{m_Env.DesktopDir(), desktop}}) {
            const QString changes = TInstallerTestEnv::Changes(before, TInstallerTestEnv::Snapshot(place));
            EXPECT_TRUE(changes.isEmpty()) << c.Dir.toStdString() << ":\n" << changes.toStdString();
        }
        EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(c.Dir).isEmpty());
    }
    // The earlier installation is whole and can still be removed.
    const TProgramRun removal = m_Env.Run(earlier + "UnInstall", {"s"});
    // The earlier installation still removes cleanly after its failed update.
    EXPECT_EQ(removal.ExitCode, 0) << removal.Output.toStdString();
    // Only notes.txt, which Setup did not install, remains.
    EXPECT_EQ(QDir(earlier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

TEST_F(SilentSetup, EachOfTwoInstallationsKeepsItsOwnRecordAndLaunchersAndCanBeRemoved)
{
    const QString first = m_Env.InstallDir("first");
    const QString second = m_Env.InstallDir("second");
    ASSERT_EQ(Install(first).ExitCode, 0);
    const TProgramRun run = Install(second);
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();

    const auto firstRecord = TInstallerTestEnv::RecordOf(first);
    const auto secondRecord = TInstallerTestEnv::RecordOf(second);
    ASSERT_TRUE(firstRecord.has_value());
    ASSERT_TRUE(secondRecord.has_value());
    // Each installation has a record file of its own.
    EXPECT_NE(firstRecord->File, secondRecord->File);
    EXPECT_EQ(firstRecord->Launchers, "Velmora");
    const QString secondName = secondRecord->Launchers;
    // The launcher name is already taken by the first installation, so the second gets another.
    EXPECT_NE(secondName, "Velmora");
    // The second copy's launchers say which one they start.
    EXPECT_TRUE(ReadAll(m_Env.DesktopDir() + "Velmora.desktop").contains("Exec=\"" + (first + "Kestro").toUtf8()));
    const QByteArray secondDesktop = ReadAll(m_Env.DesktopDir() + secondName + ".desktop");
    EXPECT_TRUE(secondDesktop.contains("Exec=\"" + (second + "Kestro").toUtf8())) << secondDesktop.toStdString();
    // The name shows the cleaned folder path, without its trailing '/'.
    EXPECT_TRUE(secondDesktop.contains("Name=Velmora (" + QDir::cleanPath(second).toUtf8() + ")"))
        << secondDesktop.toStdString();

    // Installing the first again is an update: its record and launchers stay its own.
    ASSERT_EQ(Install(first).ExitCode, 0);
    EXPECT_EQ(TInstallerTestEnv::RecordOf(first)->Launchers, "Velmora");
    EXPECT_EQ(TInstallerTestEnv::RecordOf(second)->Launchers, secondName);
    // Still two records: the update reused the first one.
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 2);

    // Removing one leaves the other whole; then the other goes too.
    const QStringList secondLaunchers = m_Env.LauncherFiles(secondName);
    ASSERT_FALSE(secondLaunchers.isEmpty());
    const TProgramRun removeFirst = m_Env.Run(first + "UnInstall", {"s"});
    EXPECT_EQ(removeFirst.ExitCode, 0) << removeFirst.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
    EXPECT_EQ(m_Env.LauncherFiles(secondName), secondLaunchers);
    EXPECT_TRUE(TInstallerTestEnv::RecordOf(second).has_value());
    const TProgramRun removeSecond = m_Env.Run(second + "UnInstall", {"s"});
    EXPECT_EQ(removeSecond.ExitCode, 0) << removeSecond.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(m_Env.LauncherFiles(secondName).isEmpty());
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
}

}  // namespace
