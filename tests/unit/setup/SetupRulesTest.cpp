// Setup's command line and the checks of an installation folder before installing
// and before removing.
#include "InstallLayout.h"
#include "InstallWork.h"
#include "SetupCommandLine.h"
#include "UninstallWork.h"

#include "DesktopShell.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(SetupCommandLine, SilentWordAndFolderInEitherOrder)
{
    struct TCase
    {
        QStringList Args;
        bool Silent;
        QString Dir;  // empty: the default folder
    };
    const TCase cases[] = {
        {{}, false, ""},
        {{"s"}, true, ""},
        {{"S"}, true, ""},
        {{"/srv/kestro"}, false, "/srv/kestro/"},
        {{"s", "/srv/kestro/"}, true, "/srv/kestro/"},
        {{"/srv/kestro", "S"}, true, "/srv/kestro/"},
        {{"abc"}, false, ""},              // too short to be a folder
        {{"ab", "/srv/k"}, false, "/srv/k/"},  // the first one long enough
        {{"/srv/a", "/srv/b"}, false, "/srv/a/"},
        {{"s", "ab"}, true, ""},
        {{"kestro"}, false, "/home/op/kestro/"},  // relative to the working folder
        {{"/srv/x/../kestro"}, false, "/srv/kestro/"},
    };
    for (const TCase& c : cases) {
        const TSetupOptions options = ParseSetupCommandLine(c.Args, "/home/op");
        EXPECT_EQ(options.Silent, c.Silent) << c.Args.join(' ').toStdString();
        EXPECT_EQ(options.InstallDir, c.Dir) << c.Args.join(' ').toStdString();
        EXPECT_FALSE(options.ShowVersion);
    }
    EXPECT_TRUE(ParseSetupCommandLine({"--version"}, "/").ShowVersion);
}

// A private home with a temporary folder around it, restored afterwards.
class FolderRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Root.isValid());
        m_strSavedHome = qgetenv("HOME");
        m_strSavedData = qgetenv("XDG_DATA_HOME");
        QDir().mkpath(Home());
        qputenv("HOME", QFile::encodeName(QDir::cleanPath(Home())));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home() + ".local/share"));
    }
    void TearDown() override
    {
        qputenv("HOME", m_strSavedHome);
        if (m_strSavedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_strSavedData);
    }
    QString Root() const { return QFileInfo(m_Root.path()).canonicalFilePath() + "/"; }
    QString Home() const { return Root() + "home/"; }

    // A folder with the two programs and a record naming it.
    QString Installed(const QString& dir, const QString& title = "Velmora")
    {
        testsupport::WriteAll(dir + layout::KestroProgram(), "k");
        testsupport::WriteAll(dir + layout::UninstallProgram(), "u");
        platform::TUninstallRecord record;
        record.DisplayName = title;
        record.InstallLocation = dir;
        record.UninstallString = dir + layout::UninstallProgram();
        platform::WriteUninstallRecord(record);
        return dir;
    }

    QTemporaryDir m_Root;
    QByteArray m_strSavedHome;
    QByteArray m_strSavedData;
};

TEST_F(FolderRules, InstallingNeedsAFreshEmptyOrEarlierInstallationFolder)
{
    testsupport::WriteAll(Root() + "docs/letter.txt", "mine");
    testsupport::WriteAll(Root() + "empty/.keep", "");
    QFile::remove(Root() + "empty/.keep");
    testsupport::WriteAll(Root() + "earlier/Kestro", "k");
    testsupport::WriteAll(Root() + "earlier/data/data.db", "db");
    testsupport::WriteAll(Root() + "hidden/.config", "x");
    testsupport::WriteAll(Root() + "file", "x");
    QFile::link(Home(), Root() + "link-to-home");

    struct TCase
    {
        QString Dir;
        TInstallStatus Expected;
    };
    const TCase cases[] = {
        {Root() + "new/deeper/", TInstallStatus::Installed},
        {Root() + "empty/", TInstallStatus::Installed},
        {Root() + "earlier/", TInstallStatus::Installed},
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
    for (const TCase& c : cases)
        EXPECT_EQ(int(CheckInstallFolder(c.Dir)), int(c.Expected)) << c.Dir.toStdString();
}

TEST_F(FolderRules, RemovingNeedsTheProgramsAndARecordNamingExactlyThisFolder)
{
    const QString mine = Installed(Root() + "mine/");
    EXPECT_TRUE(CheckUninstall(mine, "Velmora").Allowed());
    EXPECT_EQ(CheckUninstall(mine, "Velmora").Record.InstallLocation, mine);
    // Filed under the title of the other language: still found by its folder.
    EXPECT_TRUE(CheckUninstall(mine, "Another Title").Allowed());

    // The record of this title names another installation.
    const QString second = Root() + "second/";
    testsupport::WriteAll(second + layout::KestroProgram(), "k");
    testsupport::WriteAll(second + layout::UninstallProgram(), "u");
    const TUninstallCheck elsewhere = CheckUninstall(second, "Velmora");
    EXPECT_EQ(int(elsewhere.Refusal), int(TUninstallRefusal::RecordElsewhere));
    EXPECT_EQ(elsewhere.Detail, mine);

    // No record at all.
    platform::RemoveUninstallRecord("Velmora");
    EXPECT_EQ(int(CheckUninstall(mine, "Velmora").Refusal), int(TUninstallRefusal::NoRecord));

    // A folder without the programs, even with a record naming it.
    const QString bare = Root() + "bare/";
    QDir().mkpath(bare);
    platform::TUninstallRecord record;
    record.DisplayName = "Bare";
    record.InstallLocation = bare;
    record.UninstallString = bare + layout::UninstallProgram();
    platform::WriteUninstallRecord(record);
    EXPECT_EQ(int(CheckUninstall(bare, "Bare").Refusal), int(TUninstallRefusal::NoProgram));
    EXPECT_EQ(int(CheckUninstall(Root() + "missing/", "Bare").Refusal), int(TUninstallRefusal::NoProgram));

    // The home folder and the folders it lies in, even when everything else matches.
    for (const QString& dir : {Home(), Root()}) {
        Installed(dir, "Home");
        EXPECT_EQ(int(CheckUninstall(dir, "Home").Refusal), int(TUninstallRefusal::UnsafeFolder))
            << dir.toStdString();
    }
}

} // namespace
