// Setup's command line, the rules that make a folder an installation (before
// installing, before removing, in the folder chooser), the list Setup keeps, the
// journal that takes an installation back, and removal that stays inside its folder.
#include "setup/FolderLock.h"
#include "setup/FolderPaths.h"
#include "setup/InstallJournal.h"
#include "setup/InstallLayout.h"
#include "setup/InstallList.h"
#include "setup/InstallWork.h"
#include "setup/Installations.h"
#include "setup/SetupCommandLine.h"
#include "uninstall/UninstallWork.h"

#include "platform/DesktopShell.h"
#include "FileSystemFaults.h"
#include "platform/Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// ParseSetupCommandLine takes the arguments and the working folder. Here it is "/home/op", which
// relative folder names are resolved against. Each case checks the silent flag, the resulting
// folder, whether an error was set and whether help was asked for.
TEST(SetupCommandLine, TheSilentWordAFolderTheOptionsAndTheMistakes)
{
    struct TCase
    {
        QStringList Args;
        bool Silent;
        QString Dir;   // empty: the default folder
        bool Mistake;  // wrong command line: nothing is installed
        bool Help;
    };
    // The silent word may be "s" or "S" and may come before or after the folder. Folders come back
    // cleaned ("/srv/x/../kestro" becomes "/srv/kestro/") and always with a trailing slash.
    const TCase cases[] = {
        {{}, false, "", false, false},
        {{"s"}, true, "", false, false},
        {{"S"}, true, "", false, false},
        {{"/srv/kestro"}, false, "/srv/kestro/", false, false},
        {{"s", "/srv/kestro/"}, true, "/srv/kestro/", false, false},
        {{"/srv/kestro", "S"}, true, "/srv/kestro/", false, false},
        // A short name is a folder like any other, not a word to skip.
        {{"s", "/ab"}, true, "/ab/", false, false},
        {{"abc"}, false, "/home/op/abc/", false, false},
        {{"kestro"}, false, "/home/op/kestro/", false, false},  // relative to the working folder
        {{"/srv/x/../kestro"}, false, "/srv/kestro/", false, false},
        // Options are never taken for a folder.
        {{"s", "--help"}, true, "", false, true},
        {{"-h"}, false, "", false, true},
        {{"s", "--bogus"}, true, "", true, false},
        {{"-x", "/srv/kestro"}, false, "", true, false},
        {{"s", "--", "--help"}, true, "/home/op/--help/", false, false},
        {{"--", "s"}, false, "/home/op/s/", false, false},
        // One folder at most, and a usable name.
        {{"/srv/a", "/srv/b"}, false, "", true, false},
        {{"s", ""}, true, "", true, false},
        {{"s", "/srv/line\nbreak"}, true, "", true, false},
    };
    for (const TCase& c : cases) {
        const TSetupOptions options = ParseSetupCommandLine(c.Args, "/home/op");
        const std::string args = c.Args.join(' ').toStdString();
        EXPECT_EQ(options.Silent, c.Silent) << args;
        EXPECT_EQ(options.InstallDir, c.Dir) << args;
        // A mistake is judged only by a non-empty Error. The error text is printed alongside to
        // show why.
        EXPECT_EQ(!options.Error.isEmpty(), c.Mistake) << args << ": " << options.Error.toStdString();
        EXPECT_EQ(options.ShowHelp, c.Help) << args;
        // None of the table's arguments asks for the version, so ShowVersion must stay false in
        // every case.
        EXPECT_FALSE(options.ShowVersion);
    }
    EXPECT_TRUE(ParseSetupCommandLine({"--version"}, "/").ShowVersion);
    EXPECT_TRUE(SetupUsage().contains("Usage: Setup [s] [FOLDER]"));
}

TEST(InstallList, ReadsItsOwnTextAndNothingThatLeadsOutOfTheFolder)
{
    TInstallList list;
    // The "." folder entry records that Setup made the installation folder itself, which
    // MadeInstallFolder reports after parsing.
    list.Add(TListedKind::Folder, ".");
    list.Add(TListedKind::File, "Kestro");
    list.Add(TListedKind::File, "tools/7z");
    list.Add(TListedKind::File, "name with blanks.ini");
    list.Add(TListedKind::Owned, "管理文件");
    // Adding a name already listed is ignored, which is why five entries remain from six calls.
    list.Add(TListedKind::File, "Kestro");  // once only
    // Formatting and parsing back must give the same entries, including a name with blanks and one
    // in non-Latin script.
    const auto again = ParseInstallList(FormatInstallList(list));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->Entries, list.Entries);
    EXPECT_EQ(list.Entries.size(), 5);
    EXPECT_TRUE(again->MadeInstallFolder());

    struct TCase
    {
        QByteArray Line;
        bool Kept;
    };
    // A kept line has a known kind word and a relative name with no "..", no leading "./", no
    // empty segment and no trailing slash. "." is allowed only for folder, and owned takes a
    // single name with no slash.
    const TCase cases[] = {
        {"file Kestro", true},
        {"file tools/adb", true},
        {"folder .", true},
        {"owned data", true},
        {"file /etc/passwd", false},
        {"file ../outside", false},
        {"file tools/../../outside", false},
        {"file ./Kestro", false},
        {"file tools//adb", false},
        {"file .", false},
        {"owned .", false},
        {"owned data/deeper", false},
        {"owned ..", false},
        {"folder tools/", false},
        {"file with\tcontrol", false},
        {"erase everything", false},
        {"file", false},
    };
    for (const TCase& c : cases) {
        // Each line gets the list's heading, so parsing succeeds. A line that breaks the rules is
        // dropped on its own instead of failing the whole list.
        const auto parsed = ParseInstallList("# Kestro installation list 1\n" + c.Line + "\n");
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->Entries.size(), c.Kept ? 1 : 0) << c.Line.toStdString();
    }
    // Anything without the heading is not a list of Setup's.
    EXPECT_FALSE(ParseInstallList("file Kestro\n").has_value());
    EXPECT_FALSE(ParseInstallList("").has_value());
}

// A private home and a folder to work in, restored afterwards.
class InstallFolderRules : public ::testing::Test
{
protected:
    // Each variable's value is saved together with whether it was set, so TearDown can tell unset
    // from empty. The home folder and the XDG data and config folders are then pointed inside the
    // temporary root.
    void SetUp() override
    {
        ASSERT_TRUE(m_Root.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_Saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        QDir().mkpath(Home());
        // cleanPath drops Home()'s trailing slash for HOME.
        qputenv("HOME", QFile::encodeName(QDir::cleanPath(Home())));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home() + ".local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home() + ".config"));
    }
    void TearDown() override
    {
        for (const TSaved& saved : m_Saved) {
            if (saved.WasSet)
                qputenv(saved.Name, saved.Value);
            else
                qunsetenv(saved.Name);
        }
    }
    // The canonical form gives the temporary folder one spelling even if it is reached through a
    // link. The trailing slash lets names be appended directly.
    QString Root() const { return QFileInfo(m_Root.path()).canonicalFilePath() + "/"; }
    QString Home() const { return Root() + "home/"; }

    static platform::TUninstallRecord Record(const QString& dir, const QString& title = "Velmora")
    {
        platform::TUninstallRecord record;
        record.DisplayName = title;
        record.InstallLocation = dir;
        record.UninstallString = dir + layout::UninstallProgram();
        return record;
    }
    // A folder as Setup leaves it: the two programs, its list and a record naming it.
    static QString Installed(const QString& dir, const QString& title = "Velmora")
    {
        WriteAll(dir + layout::KestroProgram(), "k");
        WriteAll(dir + layout::UninstallProgram(), "u");
        TInstallList list;
        list.Add(TListedKind::File, layout::KestroProgram());
        list.Add(TListedKind::File, layout::UninstallProgram());
        WriteAll(dir + InstallListName(), FormatInstallList(list));
        platform::WriteUninstallRecord(Record(dir, title));
        return dir;
    }

    struct TSaved
    {
        const char* Name;
        QByteArray Value;
        bool WasSet;
    };
    QTemporaryDir m_Root;
    QList<TSaved> m_Saved;
};

TEST_F(InstallFolderRules, OnlyAnEmptyFolderOrAnInstallationKnownByItsListOrRecordMayBeInstalledInto)
{
    WriteAll(Root() + "docs/letter.txt", "mine");
    QDir().mkpath(Root() + "empty");
    Installed(Root() + "earlier/");
    // Made before Setup kept lists: a record naming it and both programs.
    WriteAll(Root() + "older/Kestro", "k");
    WriteAll(Root() + "older/UnInstall", "u");
    platform::WriteUninstallRecord(Record(Root() + "older/"));
    // A folder of the operator's that merely holds files of those names.
    WriteAll(Root() + "bin/Kestro", "#!/bin/sh\nexec /opt/Kestro/Kestro \"$@\"\n");
    WriteAll(Root() + "both/Kestro", "k");
    WriteAll(Root() + "both/UnInstall", "u");
    // A hidden file is enough to make a folder in use.
    WriteAll(Root() + "hidden/.config", "x");
    WriteAll(Root() + "file", "x");
    // A link to the home folder must be judged by where it leads, as the case list shows.
    QFile::link(Home(), Root() + "link-to-home");

    struct TCase
    {
        QString Dir;
        TInstallStatus Expected;
    };
    // A folder that does not exist yet, even with missing parents, may be installed into. "/", the
    // home folder, Root() (which holds the home folder) and a link to home are refused as folders
    // no installation may take. Paths with a line break, relative paths and the empty path are
    // path errors.
    const TCase cases[] = {
        {Root() + "new/deeper/", TInstallStatus::Installed},
        {Root() + "empty/", TInstallStatus::Installed},
        {Root() + "earlier/", TInstallStatus::Installed},
        {Root() + "older/", TInstallStatus::Installed},
        {Root() + "bin/", TInstallStatus::FolderInUse},
        {Root() + "both/", TInstallStatus::FolderInUse},
        {Root() + "docs/", TInstallStatus::FolderInUse},
        {Root() + "hidden/", TInstallStatus::FolderInUse},
        {Root() + "file/", TInstallStatus::PathError},
        {"/", TInstallStatus::UnsafeFolder},
        {Home(), TInstallStatus::UnsafeFolder},
        {Root(), TInstallStatus::UnsafeFolder},  // the home folder lies in it
        {Root() + "link-to-home/", TInstallStatus::UnsafeFolder},
        {Root() + "new/line\nbreak/", TInstallStatus::PathError},
        {"relative/dir/", TInstallStatus::PathError},
        {"", TInstallStatus::PathError},
    };
    // The enums are compared as int, so a failure prints readable numbers.
    for (const TCase& c : cases)
        EXPECT_EQ(int(CheckInstallFolder(c.Dir)), int(c.Expected)) << c.Dir.toStdString();
}

TEST_F(InstallFolderRules, TheChooserPutsTheProductsFolderInsideWhatIsChosenUnlessItIsThatAlready)
{
    Installed(Root() + "earlier/");
    QDir().mkpath(Root() + "Documents");
    QDir().mkpath(Root() + "Kestro");
    WriteAll(Root() + "full/Kestro/x", "x");
    WriteAll(Root() + "bin/Kestro", "#!/bin/sh\n");
    struct TCase
    {
        QString Chosen;
        QString Folder;
    };
    // An empty folder named after the product, or an existing installation, is used as it is. Any
    // other choice, including a full folder of that name or a folder holding only a file of that
    // name, gets the product folder inside it. A choice without a trailing slash gains one.
    const TCase cases[] = {
        {Root() + "Documents/", Root() + "Documents/Kestro/"},      // empty, another name
        {Root() + "Kestro/", Root() + "Kestro/"},                   // empty and named after it
        {Root() + "full/Kestro/", Root() + "full/Kestro/Kestro/"},  // named after it, but not empty
        {Root() + "earlier/", Root() + "earlier/"},                 // an installation
        {Root() + "earlier", Root() + "earlier/"},
        {Root() + "bin/", Root() + "bin/Kestro/"},  // a file named Kestro makes no installation
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FolderForChoice(c.Chosen), c.Folder) << c.Chosen.toStdString();
}

TEST_F(InstallFolderRules, RemovingNeedsAnInstallationAndARecordNamingExactlyThisFolder)
{
    const QString mine = Installed(Root() + "mine/");
    EXPECT_TRUE(CheckUninstall(mine, "Velmora").Allowed());
    // Records holds the records naming exactly this folder, and here there is one.
    ASSERT_EQ(CheckUninstall(mine, "Velmora").Records.size(), 1);
    EXPECT_EQ(CheckUninstall(mine, "Velmora").Records[0].InstallLocation, mine);
    // Filed under the title of the other language: still found by its folder.
    EXPECT_TRUE(CheckUninstall(mine, "Another Title").Allowed());
    // A second installation of the same title has its own record.
    const QString second = Installed(Root() + "second/");
    EXPECT_TRUE(CheckUninstall(second, "Velmora").Allowed());
    EXPECT_TRUE(CheckUninstall(mine, "Velmora").Allowed());
    // Two installations of one title give two records, one per folder.
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 2);

    // A copy of an installation no record names: the record of its title is another's.
    const QString copy = Root() + "copy/";
    WriteAll(copy + layout::KestroProgram(), "k");
    WriteAll(copy + layout::UninstallProgram(), "u");
    // A copy with both programs but no record naming it gets a different refusal depending on the
    // title. It is RecordElsewhere when a record of that title names another folder, and NoRecord
    // when no record has that title.
    const TUninstallCheck elsewhere = CheckUninstall(copy, "Velmora");
    EXPECT_EQ(int(elsewhere.Refusal), int(TUninstallRefusal::RecordElsewhere));
    EXPECT_EQ(int(CheckUninstall(copy, "Other").Refusal), int(TUninstallRefusal::NoRecord));

    // A record naming a folder without an installation in it.
    const QString bare = Root() + "bare/";
    QDir().mkpath(bare);
    platform::WriteUninstallRecord(Record(bare, "Bare"));
    // A record for a folder without the programs is refused with NoProgram, and so is a folder
    // that does not exist.
    EXPECT_EQ(int(CheckUninstall(bare, "Bare").Refusal), int(TUninstallRefusal::NoProgram));
    EXPECT_EQ(int(CheckUninstall(Root() + "missing/", "Bare").Refusal), int(TUninstallRefusal::NoProgram));

    // The home folder and the folders it lies in, even when everything else matches.
    for (const QString& dir : {Home(), Root()}) {
        Installed(dir, "Home");
        EXPECT_EQ(int(CheckUninstall(dir, "Home").Refusal), int(TUninstallRefusal::UnsafeFolder)) << dir.toStdString();
    }
}

TEST_F(InstallFolderRules, ASecondCopyGetsLaunchersOfItsOwnAndAnUpdateKeepsItsLaunchers)
{
    const QString first = Installed(Root() + "first/");
    // The first installation of a title takes the title itself as its launcher name.
    EXPECT_EQ(LauncherNameFor("Velmora", first), "Velmora");
    const QString second = Root() + "second/";
    // Because "first" already holds the plain name, the second folder gets a name starting with
    // "Velmora-".
    const QString secondName = LauncherNameFor("Velmora", second);
    EXPECT_TRUE(secondName.startsWith("Velmora-")) << secondName.toStdString();
    // When the launcher name differs from the title, the shown title adds the cleaned folder path,
    // without its trailing slash, in parentheses.
    EXPECT_EQ(ShownTitleFor("Velmora", secondName, second), "Velmora (" + QDir::cleanPath(second) + ")");
    EXPECT_EQ(ShownTitleFor("Velmora", "Velmora", first), "Velmora");

    // Installed under that name, the second keeps it on an update, and the first its own.
    Installed(second);
    // Once its record carries the launcher name in Launchers, LauncherNameFor returns that name
    // for the folder again. The first folder keeps the plain name.
    platform::TUninstallRecord record = RecordsNaming(second).constFirst();
    record.Launchers = secondName;
    ASSERT_TRUE(platform::WriteUninstallRecord(record));
    EXPECT_EQ(LauncherNameFor("Velmora", second), secondName);
    EXPECT_EQ(LauncherNameFor("Velmora", first), "Velmora");
}

// A folder's entries, relative, each with its content (a link: where it points).
QMap<QString, QByteArray> Entries(const QString& dir)
{
    // The map is keyed by relative path. A link maps to "->" and its target, a folder to "/", and
    // a file to its content. Hidden entries are included, and links are not descended into.
    QMap<QString, QByteArray> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative name assumes dir ends in a slash, as every caller passes it.
        const QString rel = path.mid(dir.size());
        if (it.fileInfo().isSymLink())
            entries.insert(rel, "->" + it.fileInfo().symLinkTarget().toUtf8());
        else if (it.fileInfo().isDir())
            entries.insert(rel, "/");
        else
            entries.insert(rel, ReadAll(path));
    }
    return entries;
}

TEST(InstallJournal, TakingBackLeavesTheFolderAndItsParentsAsTheyWere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path() + "/";
    struct TCase
    {
        const char* Name;
        QString Dir;
        std::function<void(const QString&)> Before;  // what the folder held
    };
    // The three starting states are: a folder missing along with two of its parents, an empty
    // folder, and an earlier installation with a program, a config file and a link.
    const TCase cases[] = {
        {"missing with parents", base + "a/b/inst/", {}},
        {"empty", base + "empty/", [](const QString& dir) { QDir().mkpath(dir); }},
        {"earlier installation", base + "earlier/",
         [&](const QString& dir) {
             WriteAll(dir + "Kestro", "old program");
             WriteAll(dir + "Config.ini", "[SYSTEM]\r\nLANGUAGE=EN\r\n");
             QDir().mkpath(dir + "tools");
             // The link may point to a path that does not exist. Entries records its target either
             // way.
             QFile::link("/usr/bin/adb", dir + "tools/adb");
         }},
    };
    for (const TCase& c : cases) {
        if (c.Before)
            c.Before(c.Dir);
        // existed is read after Before runs, so it reflects the folder the journal meets.
        const bool existed = QFileInfo::exists(c.Dir);
        const QMap<QString, QByteArray> before = existed ? Entries(c.Dir) : QMap<QString, QByteArray>{};
        QString error;
        {
            TInstallJournal journal(c.Dir);
            ASSERT_TRUE(journal.CreateInstallFolder(&error)) << error.toStdString();
            // MadeInstallFolder is true only when the folder was missing beforehand.
            EXPECT_EQ(journal.MadeInstallFolder(), !existed) << c.Name;
            ASSERT_TRUE(journal.Begin(&error)) << error.toStdString();
            QByteArray data = "new program";
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            ASSERT_TRUE(journal.WriteFile("Kestro", buffer, true, &error)) << error.toStdString();
            // StagePath gives a place to prepare content, here a link to /usr/bin/true. Place then
            // puts it at tools/adb over the old link.
            const QString link = journal.StagePath("adb");
            ASSERT_TRUE(QFile::link("/usr/bin/true", link));
            ASSERT_TRUE(journal.Place("tools/adb", link, &error)) << error.toStdString();
            // Remove succeeds in all three cases, including those where Config.ini never existed.
            ASSERT_TRUE(journal.Remove("Config.ini", &error)) << error.toStdString();
            QByteArray db = "db";
            QBuffer dbBuffer(&db);
            dbBuffer.open(QIODevice::ReadOnly);
            // Writing data/data.db also creates the data folder, which must go too when the work
            // is taken back.
            ASSERT_TRUE(journal.WriteFile("data/data.db", dbBuffer, false, &error)) << error.toStdString();
            EXPECT_EQ(ReadAll(c.Dir + "Kestro"), "new program");
            EXPECT_EQ(QFileInfo(c.Dir + "tools/adb").symLinkTarget(), "/usr/bin/true");
            EXPECT_FALSE(QFileInfo::exists(c.Dir + "Config.ini"));
            // Going out of scope without Commit() takes it all back.
        }
        // A folder the journal made is gone again; one that existed is back to its exact entries,
        // link targets and contents.
        EXPECT_EQ(QFileInfo::exists(c.Dir), existed) << c.Name;
        if (existed) {
            EXPECT_EQ(Entries(c.Dir), before) << c.Name;
        }
        // In the first case a and a/b were made on the way to inst, and taking back removes them
        // as well.
        EXPECT_FALSE(QFileInfo::exists(base + "a")) << c.Name;
    }

    // Committed, the new state stays and nothing of the work remains.
    const QString dir = base + "committed/";
    TInstallJournal journal(dir);
    QString error;
    ASSERT_TRUE(journal.CreateInstallFolder(&error));
    ASSERT_TRUE(journal.Begin(&error));
    QByteArray data = "p";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(journal.WriteFile("Kestro", buffer, true, &error));
    journal.Commit();
    // After Commit only the written file remains, with no staged or backup entries left in the
    // folder.
    EXPECT_EQ(Entries(dir), (QMap<QString, QByteArray>{{"Kestro", "p"}}));
    EXPECT_EQ(journal.PlacedPaths(), QStringList{});
}

TEST(InstallJournal, NeverWritesThroughALinkWhereAFolderBelongs)
{
    QTemporaryDir root;
    const QString dir = root.path() + "/inst/";
    const QString outside = root.path() + "/outside/";
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, dir + "tools"));
    TInstallJournal journal(dir);
    QString error;
    ASSERT_TRUE(journal.CreateInstallFolder(&error));
    ASSERT_TRUE(journal.Begin(&error));
    QByteArray data = "x";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // tools is a link to a folder outside, so WriteFile must refuse instead of writing through it,
    // and outside stays empty.
    EXPECT_FALSE(journal.WriteFile("tools/adb", buffer, true, &error));
    EXPECT_TRUE(error.contains("is not a folder")) << error.toStdString();
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(UninstallRemoveTree, RemovesLinksWithoutFollowingThemAndLeavesOtherFileSystemsAlone)
{
    QTemporaryDir root;
    // The canonical base makes the paths in Kept comparable to tree.
    const QString base = QFileInfo(root.path()).canonicalFilePath() + "/";
    const QString tree = base + "owned/";
    WriteAll(tree + "a/b/file", "x");
    WriteAll(base + "precious/keep", "mine");
    ASSERT_TRUE(QFile::link(base + "precious", tree + "link-to-folder"));
    ASSERT_TRUE(QFile::link(base + "precious/keep", tree + "a/link-to-file"));
    // RemoveTree is given this file system id, so anything on another id is left in place.
    const auto device = platform::FileSystemIdOf(tree);
    ASSERT_TRUE(device.has_value());

    TRemoval removal;
    // The tree is passed without its trailing slash.
    RemoveTree(tree.chopped(1), *device, removal);
    EXPECT_TRUE(removal.Gone());
    EXPECT_FALSE(QFileInfo::exists(tree));
    // Both links are removed as links, so the folder and file they point to stay.
    EXPECT_EQ(ReadAll(base + "precious/keep"), "mine");

    // A disk mounted inside stays with what it holds, and so do the folders around it.
    WriteAll(tree + "a/file", "x");
    QDir().mkpath(tree + "a/stick");
    // After mounting, the stick folder sits on its own file system under the tree. If mounting is
    // impossible the rest is skipped.
    testsupport::TSmallDisk disk(tree + "a/stick", 1 << 20);
    if (!disk.Ok())
        GTEST_SKIP() << disk.Why().toStdString();
    WriteAll(tree + "a/stick/photo", "on the stick");
    EXPECT_NE(platform::FileSystemIdOf(tree + "a/stick"), device);
    TRemoval mounted;
    RemoveTree(tree.chopped(1), *device, mounted);
    // Only the mount point is reported as kept, and nothing is reported as failed. The other files
    // in the tree are still removed.
    EXPECT_EQ(mounted.Kept, QStringList{tree + "a/stick"});
    EXPECT_TRUE(mounted.Failed.isEmpty());
    EXPECT_EQ(ReadAll(tree + "a/stick/photo"), "on the stick");
    EXPECT_FALSE(QFileInfo::exists(tree + "a/file"));
}

TEST(InstallFolderLock, OneHolderPerFolderHoweverItIsSpelled)
{
    QTemporaryDir root;
    const QString dir = root.path() + "/inst/";
    {
        TFolderLock first(dir);
        ASSERT_TRUE(first.TryLock());
        EXPECT_TRUE(TFolderLock::IsHeld(dir));
        // The same folder spelled with "./" and without a trailing slash is still found held, so
        // locks follow the folder, not the text.
        EXPECT_TRUE(TFolderLock::IsHeld(root.path() + "/./inst"));  // the same folder, spelled otherwise
        EXPECT_FALSE(TFolderLock::IsHeld(root.path() + "/other/"));
    }
    // Once first goes out of scope the folder is no longer held.
    EXPECT_FALSE(TFolderLock::IsHeld(dir));
}

}  // namespace
