// UnInstall run silently ("s") from an installation that dist/Setup laid out in a
// private home: what it ends, removes and leaves, and what it refuses.
#include "InstallerTestEnv.h"
#include "foundation/InstanceChannel.h"

#include "foundation/Config.h"
#include "platform/DesktopShell.h"
#include "FileSystemFaults.h"
#include "setup/FolderLock.h"
#include "setup/InstallList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

namespace {

using testsupport::ReadAll;

// Fixture: every test begins with a silent Setup into the environment's install folder and a
// Kestro already running from it, so each uninstall below meets a live installation.
class SilentUninstall : public ::testing::Test
{
protected:
    // The steps are asserted in order: a usable environment, Setup exiting 0, then Kestro up from
    // that folder. A failure at any step stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok());
        // Setup gets "s" first and the target folder second. Its output is attached so that a
        // failed install shows why.
        const TProgramRun run = m_Env.Run(TInstallerTestEnv::SetupProgram(), {"s", m_Env.InstallDir()});
        ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        // The wait matters because the tests expect uninstall to end a running Kestro, and expect
        // that Kestro's entries to exist in the runtime folder.
        ASSERT_TRUE(m_Env.WaitKestroStarted(m_Env.InstallDir()));
    }

    // The map from Snapshot is passed to TInstallerTestEnv::Changes, and an empty string back from
    // Changes means the two snapshots match.
    static QMap<QString, QByteArray> Snapshot(const QString& dir) { return TInstallerTestEnv::Snapshot(dir); }

    TInstallerTestEnv m_Env;
};

TEST_F(SilentUninstall, EndsThatKestroRemovesEverythingAndLeavesPerUserDataAndOtherInstallations)
{
    const QString dir = m_Env.InstallDir();
    // The list must not be empty. Otherwise the later check that no Kestro runs from dir would
    // pass without anything having been ended.
    const QList<qint64> installed = TInstallerTestEnv::KestroRunningFrom(dir);
    ASSERT_FALSE(installed.isEmpty());
    // The operator's library inside the folder goes with it.
    ASSERT_TRUE(testsupport::WriteAll(dir + "管理文件/app/[game].apk", "apk"));

    // The same program copied to another folder and running from there.
    const QString other = m_Env.InstallDir("other");
    // Kestro, its Config.ini, both language files and the database are copied into a second
    // folder, which lets Kestro run there without Setup ever being run for it.
    QDir().mkpath(other);
    for (const QString name : {"Kestro", "Config.ini", "Language_CN.ini", "Language_EN.ini"})
        ASSERT_TRUE(QFile::copy(dir + name, other + name));
    QDir().mkpath(other + "data");
    ASSERT_TRUE(QFile::copy(dir + "data/data.db", other + "data/data.db"));
    qint64 otherPid = 0;
    // startDetached fills otherPid. At the end it must be the one PID still running from other.
    ASSERT_TRUE(QProcess::startDetached(other + "Kestro", {}, other, &otherPid));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !TInstallerTestEnv::KestroRunningFrom(other).isEmpty(); }, 60000));
    // Each Kestro claims its folder with a lock and a socket in the runtime folder: once both answer.
    for (const QString& folder : {dir, other})
        ASSERT_TRUE(testsupport::WaitFor([&] { return instance::AskRunningSteps(folder, 1000).has_value(); }, 60000));

    // Per-user data: the icon cache, and what Kestro keeps in the session's private
    // runtime folder (its screenshots, which a starting Kestro empties itself).
    const QString icon = m_Env.DataHome() + "Kestro/app_icon/com.example.png";
    // The icon sits under the data home, outside the installation, and must come back with exactly
    // these bytes.
    ASSERT_TRUE(testsupport::WriteAll(icon, "icon"));
    // The runtime entries are recorded before uninstall. The list cannot be empty, since two
    // Kestros are running and have both answered.
    const QStringList tempBefore = m_Env.TempEntries();
    ASSERT_FALSE(tempBefore.isEmpty());
    // tools/ holds links to the system's programs: the links go, the programs stay.
    ASSERT_TRUE(QFileInfo(dir + "tools/adb").isSymLink());
    // The link is resolved before uninstall, while it still exists, so that the target program can
    // be checked afterwards.
    const QString systemAdb = QFileInfo(dir + "tools/adb").canonicalFilePath();

    // The uninstaller is started from inside the installation with only "s" and no folder
    // argument.
    const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();

    // The whole folder is gone, including the apk written into 管理文件 above.
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(TInstallerTestEnv::KestroRunningFrom(dir).isEmpty());
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty()) << m_Env.LauncherFiles("Velmora").join(' ').toStdString();
    // No uninstall record may remain; the copy in other was never installed by Setup.
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    EXPECT_EQ(ReadAll(icon), "icon");
    // The Kestro that was asked to close took its own lock and socket with it; the rest stays.
    const QString ended = QStringLiteral("run/") + instance::ChannelName(dir);
    QStringList expected = tempBefore;
    expected.removeIf([&](const QString& entry) { return entry.startsWith(ended); });
    EXPECT_EQ(m_Env.TempEntries(), expected);
    // The single Kestro from other still runs under the same PID, although it shares the program's
    // name with the one that was ended.
    EXPECT_EQ(TInstallerTestEnv::KestroRunningFrom(other), QList<qint64>{otherPid});
    EXPECT_TRUE(QFileInfo(other + "Kestro").isFile());
    // The resolved target is still executable, so removing tools/ took away the links and left the
    // programs they point to.
    EXPECT_TRUE(QFileInfo(systemAdb).isExecutable());
}

TEST_F(SilentUninstall, ARecordDoctoredToNameTheHomeFolderIsRefusedWithNothingDeleted)
{
    const QString dir = m_Env.InstallDir();
    const QString home = m_Env.Home();
    // The installation copied into the home folder itself, with a matching record.
    for (const QString name : {"Kestro", "UnInstall", "Config.ini", "Language_CN.ini", "Language_EN.ini"})
        ASSERT_TRUE(QFile::copy(dir + name, home + name));
    // The test starts from dir's genuine record and points both the location and the uninstall
    // string at home, as an edited record would.
    platform::TUninstallRecord record = *TInstallerTestEnv::RecordOf(dir);
    record.InstallLocation = home;
    record.UninstallString = home + "UnInstall";
    ASSERT_TRUE(platform::WriteUninstallRecord(record));

    // The snapshots of both folders and the running PIDs are taken before either uninstaller runs,
    // and every check below compares against them.
    const QMap<QString, QByteArray> homeBefore = Snapshot(home);
    const QMap<QString, QByteArray> dirBefore = Snapshot(dir);
    const QList<qint64> running = TInstallerTestEnv::KestroRunningFrom(dir);

    // From the installation: the record names another folder. From the home folder:
    // never removed, whatever the record says.
    for (const QString& uninstaller : {dir + "UnInstall", home + "UnInstall"}) {
        // Both runs must exit 2: the one in dir meets a record naming home, and the one in home is
        // refused because of where it is.
        const TProgramRun run = m_Env.Run(uninstaller, {"s"});
        EXPECT_EQ(run.ExitCode, 2) << uninstaller.toStdString() << ": " << run.Output.toStdString();
    }
    // An empty result means nothing in home was added, removed or altered, including the copied
    // binaries.
    EXPECT_EQ(TInstallerTestEnv::Changes(homeBefore, Snapshot(home)), "");
    EXPECT_EQ(TInstallerTestEnv::Changes(dirBefore, Snapshot(dir)), "");
    EXPECT_EQ(TInstallerTestEnv::KestroRunningFrom(dir), running);
    // The doctored record itself is left, still naming home.
    ASSERT_EQ(platform::ReadUninstallRecords().size(), 1);
    EXPECT_EQ(platform::ReadUninstallRecords().first().InstallLocation, home);
}

TEST_F(SilentUninstall, RemovesWhatSetupPutThereAndWhatTheProgramOwnsAndNamesWhatItLeaves)
{
    const QString dir = m_Env.InstallDir();
    // Each row arranges changes on a fresh installation, runs the uninstaller, and states which
    // top-level entries of dir remain afterwards.
    struct TCase
    {
        const char* Name;
        std::function<void()> Arrange;  // on a fresh installation in dir
        QStringList Left;               // what stays in dir (empty: dir is gone)
        bool SaysLeft;                  // the outcome names what stayed
    };
    // precious lies outside dir. Links from the program's folders point into it, and its file must
    // read "mine" after every case.
    const QString precious = m_Env.Root() + "precious/";
    ASSERT_TRUE(testsupport::WriteAll(precious + "keep", "mine"));
    // stick outlives the lambda that creates it so that the loop can check it after the run. Only
    // the last case sets it.
    std::unique_ptr<testsupport::TSmallDisk> stick;
    const TCase cases[] = {
        {"as installed", [] {}, {}, false},
        {"the operator's files beside the installation",
         [&] {
             testsupport::WriteAll(dir + "notes.txt", "mine");
             testsupport::WriteAll(dir + "photos/a.jpg", "mine");
             testsupport::WriteAll(dir + "tools/my-script", "mine");
             // The program's own folders go whole, whatever is in them.
             testsupport::WriteAll(dir + "管理文件/app/[game].apk", "apk");
             testsupport::WriteAll(dir + "管理文件/.kestro-work/part", "x");
             testsupport::WriteAll(dir + "data/backup.db", "db");
         },
         {"notes.txt", "photos", "tools"},
         true},
        {"a library renamed since",
         [&] {
             // The library is renamed through Config.ini, and uninstall must still remove
             // Bibliothek whole, so nothing is left.
             TConfig(dir).SetConfigValue("SYSTEM", "PATH_NAME", "Bibliothek");
             testsupport::WriteAll(dir + "Bibliothek/file/a.txt", "x");
         },
         {},
         false},
        {"links to elsewhere in the program's folders",
         [&] {
             // These links are removed, and their targets under precious must be untouched.
             QFile::link(precious, dir + "data/outside");
             QFile::link(precious + "keep", dir + "管理文件/app/keep.apk");
         },
         {},
         false},
        {"a link put where the tools folder was",
         [&] {
             // tools becomes a link to a folder outside. The link is left behind (Left holds
             // "tools"), and elsewhere/adb must survive.
             QDir(dir + "tools").removeRecursively();
             testsupport::WriteAll(m_Env.Root() + "elsewhere/adb", "not the installation's");
             QFile::link(m_Env.Root() + "elsewhere", dir + "tools");
         },
         {"tools"},
         true},
        {"a stick mounted in the library",
         [&] {
             QDir().mkpath(dir + "管理文件/stick");
             // The disk is 1 << 20 bytes (1 MiB) and is mounted inside 管理文件. If the mount fails,
             // the write is skipped and the loop reports why instead of running the case.
             stick = std::make_unique<testsupport::TSmallDisk>(dir + "管理文件/stick", 1 << 20);
             if (stick->Ok())
                 testsupport::WriteAll(dir + "管理文件/stick/photo", "on the stick");
         },
         {"管理文件"},
         true},
    };
    for (const TCase& c : cases) {
        // The first case uses the fixture's installation. Every later case finds dir removed by
        // the end of the previous iteration and installs again.
        if (!QFileInfo::exists(dir + "Kestro")) {
            const TProgramRun install = m_Env.Install(dir);
            ASSERT_EQ(install.ExitCode, 0) << install.Output.toStdString();
        }
        c.Arrange();
        // A failed mount counts as a failure for that case only. reset keeps later iterations from
        // seeing the stick.
        if (stick && !stick->Ok()) {
            ADD_FAILURE() << c.Name << ": " << stick->Why().toStdString();
            stick.reset();
            continue;
        }
        const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
        EXPECT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Output.toStdString();
        // Hidden entries are included, so a leftover dotfile would break the comparison. A dir
        // that no longer exists counts as nothing left.
        const QStringList left = QFileInfo::exists(dir)
                                     ? QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                     : QStringList{};
        EXPECT_EQ(left, c.Left) << c.Name;
        // An empty Left means the folder itself must be gone; a non-empty Left means the folder
        // stays holding exactly those entries.
        EXPECT_EQ(QFileInfo::exists(dir), !c.Left.isEmpty()) << c.Name;
        // The leftovers message must appear only when something stays. For the operator's-files
        // case it must also carry "3 个", the size of Left.
        EXPECT_EQ(run.Output.contains("个不是安装程序放入的文件或文件夹保留在"), c.SaysLeft)
            << c.Name << ": " << run.Output.toStdString();
        if (c.SaysLeft) {
            EXPECT_TRUE(run.Output.contains(QString::number(c.Left.size()) + " 个")) << run.Output.toStdString();
        }
        EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty()) << c.Name;
        EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty()) << c.Name;
        EXPECT_EQ(testsupport::ReadAll(precious + "keep"), "mine") << c.Name;
        // elsewhere exists only in the tools-link case, and when it exists its adb must still be
        // there.
        EXPECT_TRUE(!QFileInfo::exists(m_Env.Root() + "elsewhere") || QFileInfo::exists(m_Env.Root() + "elsewhere/adb"))
            << c.Name;
        if (stick) {
            // The file on the mounted stick must survive. reset then tears the disk down before
            // dir is removed.
            EXPECT_EQ(testsupport::ReadAll(dir + "管理文件/stick/photo"), "on the stick");
            stick.reset();
        }
        // Clearing dir and ending the Kestros started by these runs gives the next case a fresh
        // start.
        QDir(dir).removeRecursively();
        m_Env.EndOwnKestros();
    }
}

TEST_F(SilentUninstall, AFolderTheInstallerFoundEmptyStaysWithWhatTheOperatorSavedThere)
{
    // A fresh account's ~/Documents named on the command line.
    const QString documents = m_Env.Home() + "Documents/";
    QDir().mkpath(documents);
    // Documents exists before Setup runs, so it is not among what Setup creates.
    ASSERT_EQ(m_Env.Install(documents).ExitCode, 0);
    ASSERT_TRUE(m_Env.WaitKestroStarted(documents));
    ASSERT_TRUE(testsupport::WriteAll(documents + "letter.odt", "mine"));
    // letter.odt was written after installing, so it is not Setup's and must be the only entry
    // left.
    const TProgramRun run = m_Env.Run(documents + "UnInstall", {"s"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"letter.odt"});
    QFile::remove(documents + "letter.odt");

    // Without the letter, the folder stays too: Setup did not make it.
    ASSERT_EQ(m_Env.Install(documents).ExitCode, 0);
    ASSERT_EQ(m_Env.Run(documents + "UnInstall", {"s"}).ExitCode, 0);
    // On the second round the folder survives and is empty.
    EXPECT_TRUE(QFileInfo(documents).isDir());
    EXPECT_TRUE(QDir(documents).isEmpty());
}

TEST_F(SilentUninstall, AnInstallationMadeBeforeListsAndRecordsPerFolderIsRemovedOrUpdatedKeepingTheOperatorsFiles)
{
    const QString dir = m_Env.InstallDir();
    // In the first pass the old-style installation is removed directly; in the second, Setup
    // updates it first.
    for (const bool updateFirst : {false, true}) {
        if (!QFileInfo::exists(dir + "Kestro")) {
            ASSERT_EQ(m_Env.Install(dir).ExitCode, 0);
        }
        // As an older Setup left it: no list, the record filed under the title alone.
        platform::TUninstallRecord record = *TInstallerTestEnv::RecordOf(dir);
        // The current record is removed and filed again under a fixed per-title path with no
        // launchers, and the install list is deleted, giving the older layout.
        ASSERT_TRUE(platform::RemoveUninstallRecord(record));
        record.File = m_Env.DataHome() + "Kestro/Uninstall/Velmora.ini";
        record.Launchers.clear();
        ASSERT_TRUE(platform::WriteUninstallRecord(record));
        // Without the list, the operator's notes.txt must still be recognised as something to
        // keep.
        ASSERT_TRUE(QFile::remove(dir + InstallListName()));
        ASSERT_TRUE(testsupport::WriteAll(dir + "notes.txt", "mine"));

        if (updateFirst) {
            // Setup takes it for the earlier installation it is and files it anew.
            const TProgramRun update = m_Env.Install(dir);
            ASSERT_EQ(update.ExitCode, 0) << update.Output.toStdString();
            const QList<platform::TUninstallRecord> records = platform::ReadUninstallRecords();
            ASSERT_EQ(records.size(), 1);
            // The update refiles the record under a new File and restores the launchers to
            // "Velmora".
            EXPECT_NE(records[0].File, record.File);
            EXPECT_EQ(records[0].Launchers, "Velmora");
            const auto list = ReadInstallList(dir);
            ASSERT_TRUE(list.has_value());
            // The rebuilt list has Kestro but not notes.txt, which Setup did not place.
            EXPECT_TRUE(list->Contains(TListedKind::File, "Kestro"));
            EXPECT_FALSE(list->Contains(TListedKind::File, "notes.txt"));
        }
        const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
        EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        // In both passes only notes.txt remains, and it is deleted before the next pass.
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"notes.txt"});
        EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
        EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
        QFile::remove(dir + "notes.txt");
    }
}

TEST_F(SilentUninstall, ASecondRemovalAtOnceIsToldOneRunsAndOneThatFailedPartWayCanBeRunAgain)
{
    const QString dir = m_Env.InstallDir();
    // This snapshot shows that a refused run changes nothing.
    const QMap<QString, QByteArray> before = Snapshot(dir);
    {
        // Another removal (or installation) of the folder holds it.
        TFolderLock other(dir);
        // The lock held here stands in for a concurrent removal: the uninstaller must exit 4 with
        // its in-progress message and leave the folder and record untouched.
        ASSERT_TRUE(other.TryLock());
        const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
        EXPECT_EQ(run.ExitCode, 4) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains("卸载或安装已在进行中")) << run.Output.toStdString();
        EXPECT_EQ(TInstallerTestEnv::Changes(before, Snapshot(dir)), "");
        EXPECT_TRUE(TInstallerTestEnv::RecordOf(dir).has_value());
    }

    // tools/ cannot be emptied: the removal stops before the launchers, keeps what lets
    // it run again, and says what stayed.
    {
        // Ok is asserted so that the case cannot pass with tools still writable; the restriction
        // lasts for this block only.
        testsupport::TReadOnlyPath lock(dir + "tools");
        ASSERT_TRUE(lock.Ok()) << lock.Why().toStdString();
        const TProgramRun run = m_Env.Run(dir + "UnInstall", {"s"});
        // Exit 3 comes with tools/adb named among what stayed. The record, UnInstall, the list and
        // the launchers remain while Kestro is already gone, showing that removal stopped partway.
        EXPECT_EQ(run.ExitCode, 3) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(dir + "tools/adb")) << run.Output.toStdString();
        EXPECT_TRUE(TInstallerTestEnv::RecordOf(dir).has_value());
        EXPECT_TRUE(QFileInfo(dir + "UnInstall").isFile());
        EXPECT_TRUE(ReadInstallList(dir).has_value());
        EXPECT_FALSE(m_Env.LauncherFiles("Velmora").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir + "Kestro"));
    }
    // Once the block has ended and tools is writable again, a second run from the same UnInstall
    // completes, and the folder, records and launchers are all gone.
    const TProgramRun again = m_Env.Run(dir + "UnInstall", {"s"});
    EXPECT_EQ(again.ExitCode, 0) << again.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(platform::ReadUninstallRecords().isEmpty());
    EXPECT_TRUE(m_Env.LauncherFiles("Velmora").isEmpty());
}

}  // namespace
