// The desktop services of an installation: names made safe, the loader's list of
// missing libraries (captured real output in tests/fixtures/loader), launchers
// checked by the desktop's own tools (desktop-file-validate, gio), and the
// uninstall record. Everything is written below a private home.
#include "platform/DesktopShell.h"
#include "platform/linux/LoaderTrace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// HOME and the XDG folders below a temporary folder while the object lives.
class TPrivateHome
{
public:
    TPrivateHome()
    {
        // Whether each variable was set is kept apart from its value, because an unset variable
        // and an empty one are different to the code that reads them.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_Saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("HOME", QFile::encodeName(Home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home() + ".local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home() + ".config"));
    }
    // A variable that was unset before is removed again rather than left set to an empty value.
    ~TPrivateHome()
    {
        for (const auto& saved : m_Saved) {
            if (saved.WasSet)
                qputenv(saved.Name, saved.Value);
            else
                qunsetenv(saved.Name);
        }
    }
    // Both paths end in a slash, so the tests append names straight to them.
    QString Home() const { return m_Dir.path() + "/home/"; }
    QString Scratch() const { return m_Dir.path() + "/scratch/"; }

private:
    struct TSaved
    {
        const char* Name;
        QByteArray Value;
        bool WasSet;
    };
    QTemporaryDir m_Dir;
    QList<TSaved> m_Saved;
};

// Output and errors come back as one trimmed text. The exit code is -1 when the tool did not exit
// normally, and the wait gives up after 60 seconds.
QString RunTool(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

TEST(SafeFileName, KeepsOrdinaryTitlesAndDefusesSeparatorsAndLeadingDots)
{
    struct TCase
    {
        QString Title;
        QString Expected;
    };
    // Slashes and line breaks become underscores before the leading dots and blanks are stripped:
    // "../../etc/x" becomes ".._.._etc_x" and then "_.._etc_x". Trailing blanks go, but a trailing
    // dot stays. A title left empty gets the fallback name, and anything over 100 characters is
    // cut to 100.
    const TCase cases[] = {
        {"Velmora", "Velmora"},
        {"平板管理 2", "平板管理 2"},
        {"a/b", "a_b"},
        {"../../etc/x", "_.._etc_x"},
        {".hidden", "hidden"},
        {"  . spaced . ", "spaced ."},
        {"line\nbreak", "line_break"},
        {"/", "Kestro"},
        {"", "Kestro"},
        {"...", "Kestro"},
        {QString(150, 'x'), QString(100, 'x')},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(platform::SafeFileName(c.Title), c.Expected) << c.Title.toStdString();
}

TEST(LoaderTrace, NamesTheLibrariesTheLoaderCannotFind)
{
    const QString dir = testsupport::SourceDir() + "/tests/fixtures/loader/";
    // The captured loader outputs run from a complete load, which names nothing, to one missing
    // library and to one found library whose own dependency is missing.
    EXPECT_TRUE(platform::ParseLoaderTrace(testsupport::ReadAll(dir + "kestro-complete.txt")).isEmpty());
    EXPECT_EQ(platform::ParseLoaderTrace(testsupport::ReadAll(dir + "missing-direct.txt")),
              QStringList{"libkestroprobe.so.1"});
    // A library that is found but needs one that is not.
    EXPECT_EQ(platform::ParseLoaderTrace(testsupport::ReadAll(dir + "missing-dependency.txt")),
              QStringList{"libkestroprobe.so.1"});
}

TEST(LoaderTrace, AProgramWhoseLibrariesArePresentLacksNothing)
{
    // The test program itself loaded, so its libraries must all be present. A program that does
    // not exist gives no answer at all, which is distinct from an empty list.
    const auto missing = platform::MissingSharedLibraries(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->isEmpty()) << missing->join(", ").toStdString();
    EXPECT_FALSE(platform::MissingSharedLibraries(QDir::tempPath() + "/no-such-program").has_value());
}

TEST(DesktopDir, FollowsTheUsersDirectoryFile)
{
    TPrivateHome home;
    // With no user-dirs file, the desktop is the Desktop folder in the home. Once the file exists,
    // its $HOME is expanded and its folder is used, still ending in a slash.
    EXPECT_EQ(platform::DesktopDir(), home.Home() + "Desktop/");
    ASSERT_TRUE(testsupport::WriteAll(home.Home() + ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"));
    EXPECT_EQ(platform::DesktopDir(), home.Home() + "桌面/");
}

// The set has three icons (sizes 16 and 48, and size 0, which becomes the scalable SVG in the
// expected paths), one desktop entry and two menu items, a launcher and an uninstaller.
platform::TLauncherSet MakeSet(const QString& title, const QString& program)
{
    platform::TLauncherSet set;
    set.Title = title;
    set.Icons = {{16, QByteArray("png16")}, {48, QByteArray("png48")}, {0, QByteArray("<svg/>")}};
    set.Desktop = {title, program, QString(), QString()};
    set.MenuItems = {{title, program, QString(), QString()}, {"Uninstall " + title, program, QString(), QString()}};
    return set;
}

TEST(Launchers, AreValidEntriesThatStartTheProgramFromAFolderWithAwkwardCharacters)
{
    TPrivateHome home;
    // Blank, dollar, quote and backslash: each needs its own escape in an Exec line.
    const QString folder = home.Scratch() + "my tools $HOME \"q\" back\\slash/";
    const QString marker = home.Scratch() + "ran.txt";
    const QString program = folder + "Kestro";
    // The program is a shell script that writes its working directory to the marker, which shows
    // both that it ran and where it ran.
    ASSERT_TRUE(testsupport::WriteAll(program, "#!/bin/sh\npwd > '" + marker.toUtf8() + "'\n"));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QString error;
    ASSERT_TRUE(platform::InstallLaunchers(MakeSet("Velmora Pro", program), &error)) << error.toStdString();
    const QString data = home.Home() + ".local/share/";
    const QString desktopEntry = home.Home() + "Desktop/Velmora Pro.desktop";
    // Blanks in the title become dashes in the file names. The menu items are numbered 1 and 2 in
    // their order, and each icon goes into its size folder.
    QStringList expected = {data + "icons/hicolor/16x16/apps/kestro-Velmora-Pro.png",
                            data + "icons/hicolor/48x48/apps/kestro-Velmora-Pro.png",
                            data + "icons/hicolor/scalable/apps/kestro-Velmora-Pro.svg",
                            data + "applications/kestro-Velmora-Pro-1.desktop",
                            data + "applications/kestro-Velmora-Pro-2.desktop",
                            desktopEntry,
                            data + "desktop-directories/kestro-Velmora-Pro.directory",
                            home.Home() + ".config/menus/applications-merged/kestro-Velmora-Pro.menu"};
    QStringList files = platform::LauncherFiles("Velmora Pro");
    // Both lists are sorted because the order LauncherFiles returns is not what is being tested.
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(QFileInfo(desktopEntry).isExecutable());
    for (const QString& file : files) {
        // Only desktop entries and directory files go to the validator, which cannot check icons
        // or menu files.
        if (!file.endsWith(".desktop") && !file.endsWith(".directory"))
            continue;
        int rc = 0;
        const QString problems = RunTool("desktop-file-validate", {file}, &rc);
        EXPECT_EQ(rc, 0) << file.toStdString() << ": " << problems.toStdString();
        // A warning fails the test even when the validator exits with 0.
        EXPECT_FALSE(problems.contains("warning")) << problems.toStdString();
    }

    // The desktop's own launcher runs the program, in its folder.
    int rc = 0;
    // gio parses the Exec line the way the desktop does, so the escapes are checked by a real
    // consumer.
    const QString output = RunTool("gio", {"launch", desktopEntry}, &rc);
    ASSERT_EQ(rc, 0) << output.toStdString();
    // The marker is polled because the launched program runs apart from gio and may write after
    // gio has returned.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !testsupport::ReadAll(marker).isEmpty(); }, 60000));
    // pwd prints no trailing slash, so one is added before comparing with the folder.
    EXPECT_EQ(QString::fromUtf8(testsupport::ReadAll(marker)).trimmed() + "/", folder);
}

TEST(Launchers, TheMenuFolderHoldsExactlyItsEntriesInOrder)
{
    TPrivateHome home;
    QString error;
    ASSERT_TRUE(platform::InstallLaunchers(MakeSet("Velmora", "/opt/Kestro/Kestro"), &error));
    QFile menu(home.Home() + ".config/menus/applications-merged/kestro-Velmora.menu");
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&menu);
    QStringList included;
    QString directory;
    // Every Filename is collected in document order; the last Directory element read is the one
    // kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Filename"))
            included.append(xml.readElementText());
        else if (xml.isStartElement() && xml.name() == QLatin1String("Directory"))
            directory = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(directory, "kestro-Velmora.directory");
    ASSERT_EQ(included.size(), 2);
    const QString apps = home.Home() + ".local/share/applications/";
    // The two included entries must be the launcher and then the uninstaller, in the order of the
    // set's menu items.
    EXPECT_TRUE(testsupport::ReadAll(apps + included[0]).contains("Name=Velmora\n"));
    EXPECT_TRUE(testsupport::ReadAll(apps + included[1]).contains("Name=Uninstall Velmora\n"));
    EXPECT_TRUE(QFileInfo::exists(home.Home() + ".local/share/desktop-directories/kestro-Velmora.directory"));

    // Installing again with fewer entries leaves none of the old ones behind.
    platform::TLauncherSet fewer = MakeSet("Velmora", "/opt/Kestro/Kestro");
    fewer.MenuItems.removeLast();
    ASSERT_TRUE(platform::InstallLaunchers(fewer, &error));
    // The private home holds only this title's entries, so one file left means the old second
    // entry was deleted rather than left behind.
    EXPECT_EQ(QDir(apps).entryList(QDir::Files).size(), 1);
}

TEST(Launchers, RemovingOneTitleLeavesAnotherTitlesFilesAlone)
{
    TPrivateHome home;
    QString error;
    ASSERT_TRUE(platform::InstallLaunchers(MakeSet("Velmora", "/opt/a/Kestro"), &error));
    // Its names start like the first title's.
    ASSERT_TRUE(platform::InstallLaunchers(MakeSet("Velmora-2", "/opt/b/Kestro"), &error));
    // Removing "Velmora" must not match the other title's files through the shared
    // "kestro-Velmora-" prefix; the empty result is what a full removal gives here.
    EXPECT_TRUE(platform::RemoveLaunchers("Velmora").isEmpty());
    EXPECT_TRUE(platform::LauncherFiles("Velmora").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.Home() + "Desktop/Velmora.desktop"));
    const QString data = home.Home() + ".local/share/";
    for (const QString& file :
         {home.Home() + "Desktop/Velmora-2.desktop",
          home.Home() + ".config/menus/applications-merged/kestro-Velmora-2.menu",
          data + "applications/kestro-Velmora-2-1.desktop", data + "applications/kestro-Velmora-2-2.desktop",
          data + "icons/hicolor/48x48/apps/kestro-Velmora-2.png"})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST(UninstallRecord, RoundTripsAndEachFolderHasItsOwn)
{
    TPrivateHome home;
    platform::TUninstallRecord record;
    record.DisplayName = "Velmora";
    // The blank, the semicolon and the equals sign check that values like these survive the
    // record's format unchanged.
    record.UninstallString = "/srv/my kestro; x=1/UnInstall";
    record.Publisher = "Corvane";
    record.InstallLocation = "/srv/my kestro; x=1/";
    record.DisplayVersion = "2.0";
    record.Launchers = "Velmora";
    ASSERT_TRUE(platform::WriteUninstallRecord(record));
    const QString file = platform::UninstallRecordFile("Velmora", record.InstallLocation);
    // The record file is named by the title plus a suffix taken from the install location, so a
    // second folder with the same title gets a file of its own.
    EXPECT_TRUE(file.startsWith(home.Home() + ".local/share/Kestro/Uninstall/Velmora-")) << file.toStdString();
    // Another installation of the same title, and one whose title holds a path.
    platform::TUninstallRecord second = record;
    second.InstallLocation = "/opt/second/";
    ASSERT_TRUE(platform::WriteUninstallRecord(second));
    platform::TUninstallRecord other = record;
    other.DisplayName = "../Other";
    other.InstallLocation = "/opt/other/";
    ASSERT_TRUE(platform::WriteUninstallRecord(other));
    EXPECT_NE(platform::UninstallRecordFile("Velmora", second.InstallLocation), file);
    // A title holding "../" still lands in the same record folder, so a title cannot move the file
    // out of it.
    EXPECT_EQ(QFileInfo(platform::UninstallRecordFile("../Other", other.InstallLocation)).absolutePath(),
              QFileInfo(file).absolutePath());

    const QList<platform::TUninstallRecord> records = platform::ReadUninstallRecords();
    ASSERT_EQ(records.size(), 3);
    // Records are matched by their File field, which reading fills with the path each record came
    // from.
    const auto read = std::find_if(records.begin(), records.end(),
                                   [&](const platform::TUninstallRecord& r) { return r.File == file; });
    ASSERT_NE(read, records.end());
    EXPECT_EQ(read->UninstallString, record.UninstallString);
    EXPECT_EQ(read->InstallLocation, record.InstallLocation);
    EXPECT_EQ(read->Publisher, "Corvane");
    EXPECT_EQ(read->DisplayVersion, "2.0");
    EXPECT_EQ(read->Launchers, "Velmora");

    // Written again in place, it holds only the new values.
    platform::TUninstallRecord changed = *read;
    changed.Launchers.clear();
    ASSERT_TRUE(platform::WriteUninstallRecord(changed));
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 3);

    EXPECT_TRUE(platform::RemoveUninstallRecord(*read));
    EXPECT_TRUE(platform::RemoveUninstallRecord(*read));  // already gone is fine
    EXPECT_EQ(platform::ReadUninstallRecords().size(), 2);
}

TEST(Launchers, TwoInstallationsOfOneTitleKeepTheirLaunchersApartByTheirFileName)
{
    TPrivateHome home;
    QString error;
    ASSERT_TRUE(platform::InstallLaunchers(MakeSet("Velmora", "/opt/a/Kestro"), &error));
    platform::TLauncherSet second = MakeSet("Velmora (/opt/b)", "/opt/b/Kestro");
    // FileName overrides the title in the file names, so both installations get the same set of
    // files under different names, while the displayed Name still comes from the title.
    second.FileName = "Velmora-1a2b3c4d";
    ASSERT_TRUE(platform::InstallLaunchers(second, &error));
    const QStringList first = platform::LauncherFiles("Velmora");
    EXPECT_EQ(first.size(), platform::LauncherFiles("Velmora-1a2b3c4d").size());
    EXPECT_TRUE(
        testsupport::ReadAll(home.Home() + "Desktop/Velmora-1a2b3c4d.desktop").contains("Name=Velmora (/opt/b)\n"));
    EXPECT_TRUE(platform::RemoveLaunchers("Velmora-1a2b3c4d").isEmpty());
    // Removing the second installation leaves the first one's file list exactly as it was.
    EXPECT_EQ(platform::LauncherFiles("Velmora"), first);
}

}  // namespace
