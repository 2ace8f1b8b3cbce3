// The per-user private folder (screenshots): where it is made, its rights, links put
// in its way, and which folders it may empty.
#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// XDG_RUNTIME_DIR and XDG_CACHE_HOME pointed into a temporary folder for one test.
class PrivateFolderTest : public ::testing::Test
{
protected:
    // The runtime folder is created with mode 0700 because, as the first test shows, only a
    // runtime folder no one else may enter is used. The old values are kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_OldCache = qgetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(QDir().mkpath(Runtime()));
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime()).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache()));
    }
    // XDG_RUNTIME_DIR is put back as saved. An empty saved cache value is treated as unset and
    // removed.
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_OldRuntime);
        if (m_OldCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_OldCache);
    }

    // All three folders lie inside m_Dir, so they vanish with the temporary folder.
    QString Runtime() const { return m_Dir.filePath("run"); }
    QString Cache() const { return m_Dir.filePath("cache"); }
    QString Outside() const { return m_Dir.filePath("outside"); }
    // lstat makes a link report its own mode, not its target's. The 07777 mask keeps the
    // permission bits plus setuid, setgid and sticky. A missing path gives -1, which matches no
    // expected mode.
    static int Mode(const QString& path)
    {
        struct stat st
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    // Returns true only if the file opened and exactly one byte was written.
    static bool Write(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    // A folder outside the base with a file, and a link named path pointing to it.
    void PlantLink(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(Outside()));
        ASSERT_TRUE(Write(Outside() + "/keep.png"));
        // The link's parent folders are created first, so a link can stand in for a nested folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::link(Outside(), path));
    }

    QTemporaryDir m_Dir;
    QByteArray m_OldRuntime;
    QByteArray m_OldCache;
};

// Each case sets the runtime folder's state and checks which base the private folder lands under,
// with 0700 on both the product folder and the leaf folder.
TEST_F(PrivateFolderTest, IsMadeInThePrivateRuntimeFolderElseInTheCacheFolderForThisUserAlone)
{
    const struct
    {
        const char* Name;
        int RuntimeMode;  // -1: XDG_RUNTIME_DIR unset
        bool InRuntime;
    } cases[] = {
        {"private runtime folder", 0700, true},
        {"runtime folder others may enter", 0755, false},
        {"no runtime folder", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A RuntimeMode of -1 removes the variable; any other value changes the runtime folder's
        // rights to that mode.
        if (c.RuntimeMode < 0)
            qunsetenv("XDG_RUNTIME_DIR");
        else
            ASSERT_EQ(::chmod(QFile::encodeName(Runtime()).constData(), mode_t(c.RuntimeMode)), 0);
        QString error;
        const QString path = platform::PreparePrivateFolder("device_thumb", true, &error);
        const QString base = c.InRuntime ? Runtime() : Cache();
        // The path ends in a slash, which lets the other tests append file names directly. The
        // error text is printed only if the path is wrong.
        EXPECT_EQ(path, base + "/Kestro/device_thumb/") << error.toStdString();
        EXPECT_EQ(Mode(base + "/Kestro"), 0700);
        EXPECT_EQ(Mode(path), 0700);
        // Restoring the variable and mode 0700 after each case lets the next case start from a
        // private runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime()));
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime()).constData(), 0700), 0);
    }
}

TEST_F(PrivateFolderTest, EmptiesOnlyAFolderItMadeAndNarrowsTheRightsOfAnExistingOne)
{
    // Made here, used, prepared again: the last run's files go (links too, never what
    // they point to).
    const QString path = platform::PreparePrivateFolder("device_thumb", true);
    // Later steps append file names to path, so an empty result must stop the test here.
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(Write(path + "old.png"));
    ASSERT_TRUE(QDir().mkpath(Outside()));
    ASSERT_TRUE(Write(Outside() + "/target.png"));
    // A link inside the folder points to a file outside it. Emptying must remove the link, not the
    // file it names.
    ASSERT_TRUE(QFile::link(Outside() + "/target.png", path + "link.png"));
    // Preparing again with emptying returns the same path and removes old.png and the link, while
    // target.png outside survives.
    EXPECT_EQ(platform::PreparePrivateFolder("device_thumb", true), path);
    EXPECT_FALSE(QFileInfo::exists(path + "old.png"));
    EXPECT_FALSE(QFileInfo(path + "link.png").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(Outside() + "/target.png"));
    // Without emptying, files stay.
    ASSERT_TRUE(Write(path + "new.png"));
    // With false for emptying, the file written since stays.
    EXPECT_EQ(platform::PreparePrivateFolder("device_thumb", false), path);
    EXPECT_TRUE(QFileInfo::exists(path + "new.png"));

    // A folder of the same name that this code did not make: used, never emptied,
    // its rights narrowed to this user.
    const QString foreign = Runtime() + "/Kestro/other/";
    ASSERT_TRUE(QDir().mkpath(foreign));
    // This folder was made by plain mkpath, not by PreparePrivateFolder, and opened to mode 0755.
    // It must be reused as it is, with its file kept and its mode cut to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0755), 0);
    ASSERT_TRUE(Write(foreign + "notes.txt"));
    EXPECT_EQ(platform::PreparePrivateFolder("other", true), foreign);
    EXPECT_TRUE(QFileInfo::exists(foreign + "notes.txt"));
    EXPECT_EQ(Mode(foreign), 0700);
}

TEST_F(PrivateFolderTest, ALinkPlantedInItsPlaceIsReplacedAndWhatItPointsToIsLeftAlone)
{
    // A link is planted once in place of the leaf folder and once in place of the product folder
    // above it. Either way a real folder must replace it.
    for (const QString& planted : {Runtime() + "/Kestro/device_thumb", Runtime() + "/Kestro"}) {
        SCOPED_TRACE(planted.toStdString());
        // Both the product folder and the outside folder are removed so each planting starts
        // fresh.
        QDir(Runtime() + "/Kestro").removeRecursively();
        QDir(Outside()).removeRecursively();
        PlantLink(planted);
        // The outside folder's mode is read before the call, so any change made through the link
        // would show.
        const int outsideMode = Mode(Outside());
        const QString path = platform::PreparePrivateFolder("device_thumb", true);
        ASSERT_EQ(path, Runtime() + "/Kestro/device_thumb/");
        EXPECT_FALSE(QFileInfo(planted).isSymLink());
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_TRUE(QFileInfo::exists(Outside() + "/keep.png"));
        EXPECT_EQ(Mode(Outside()), outsideMode);  // the target's rights untouched
        // Only keep.png remains outside, so nothing was created or emptied through the link.
        EXPECT_EQ(QDir(Outside()).entryList(QDir::Files), QStringList{"keep.png"});
    }
}

TEST_F(PrivateFolderTest, ANameThatIsNoSingleFolderNameIsRefused)
{
    // The empty name, the dot names and any name with a slash are refused. Each gives an empty
    // path and a non-empty error.
    for (const char* name : {"", ".", "..", "a/b", "../x"}) {
        QString error;
        EXPECT_EQ(platform::PreparePrivateFolder(name, true, &error), "") << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

}  // namespace
