// The adb operations through the real adb client against virtual tablets:
// quoting on the tablet's shell, the file library mapping, the judged texts.
#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "device/DeviceAdb.h"
#include "TestSupport.h"
#include "DeviceTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace devicetest;

namespace {

// Each test gets its own environment with one virtual tablet and its own temporary program folder,
// so pushed files and installed packages never carry over between tests.
struct Operations : ::testing::Test
{
    QTemporaryDir programDir;
    std::unique_ptr<TAdbTestEnv> env;
    QString resPathName = QStringLiteral("syncfile");
    QString serial;

    void SetUp() override
    {
        // One tablet. Its serial is taken only after Ok() holds, because an ASSERT failing in
        // SetUp ends the test before it runs.
        env = std::make_unique<TAdbTestEnv>(1);
        ASSERT_TRUE(env->Ok()) << env->Error().toStdString();
        serial = env->Serial(0);
    }
    // The adb layer as a batch gets it: the program folder and the resource folder name.
    TAdbClient Adb() const { return TAdbClient(programDir.path(), resPathName); }
    TSimTablet& Tablet() { return env->Tablet(0); }
    // Tablet paths are checked through the host folder that backs the virtual tablet's storage,
    // not through adb, so a wrong answer from the client cannot hide a missing folder.
    bool TabletDir(const QString& path) { return QFileInfo(Tablet().HostPath(path)).isDir(); }
    QString LibraryFile(const QString& relative, const QByteArray& content)
    {
        // PushFile maps a file's path relative to this library folder onto the tablet's resource
        // folder. Files for a push must therefore be written here, nested folders included.
        const QString path = Adb().FileLibraryDir() + relative;
        EXPECT_TRUE(testsupport::WriteAll(path, content));
        return path;
    }
};

}  // namespace

TEST_F(Operations, CreatePathMakesOneFolderEvenWithBlanksAndExistingIsSuccess)
{
    // The blank in the name must survive the tablet's shell: one folder "管理 文件", not a folder "管理"
    // that an unquoted blank would split off.
    const QString name = QStringLiteral("管理 文件");
    EXPECT_TRUE(Adb().CreatePath(serial, name));
    EXPECT_TRUE(TabletDir("/sdcard/" + name));
    EXPECT_FALSE(TabletDir("/sdcard/管理"));
    // Already there: the tablet says "File exists", which counts as success.
    EXPECT_TRUE(Adb().CreatePath(serial, name));
    // A tablet that fails: adb's error text is no success.
    Tablet().SetFailing(true);
    // "other" does not exist yet, so the false comes from the failing tablet and not from an
    // existing-folder case.
    EXPECT_FALSE(Adb().CreatePath(serial, "other"));
}

TEST_F(Operations, PushFileMapsTheLibraryToTheTabletsResourceFolder)
{
    // Adb() builds a new client on each call, so a resource folder name set here applies to every
    // call below.
    resPathName = "sync file";
    // "a b.txt" lands at "/sdcard/sync file/a b.txt", and "docs/2024/c.txt" keeps its two
    // subfolders under the same resource folder.
    const QString top = LibraryFile("a b.txt", "top");
    const QString deep = LibraryFile("docs/2024/c.txt", "deep");
    EXPECT_TRUE(Adb().PushFile(serial, top));
    EXPECT_TRUE(Adb().PushFile(serial, deep));
    EXPECT_EQ(testsupport::ReadAll(Tablet().HostPath("/sdcard/sync file/a b.txt")), "top");
    EXPECT_EQ(testsupport::ReadAll(Tablet().HostPath("/sdcard/sync file/docs/2024/c.txt")), "deep");

    // The log is cleared first, so an empty log proves that a file outside the library is refused
    // before any request reaches the tablet.
    Tablet().ClearCommandLog();
    EXPECT_FALSE(Adb().PushFile(serial, programDir.filePath("outside.txt")));
    EXPECT_TRUE(Tablet().CommandLog().isEmpty());
}

TEST_F(Operations, DelFileEmptiesOnlyTheResourceFolder)
{
    resPathName = "sync file";
    ASSERT_TRUE(Adb().PushFile(serial, LibraryFile("x.txt", "x")));
    ASSERT_TRUE(Adb().PushFile(serial, LibraryFile("sub/y.txt", "y")));
    // A sibling whose name starts the same, and a file beside the folder.
    ASSERT_EQ(env->Shell(0, "mkdir '/sdcard/sync file2'"), "");
    // The same library mapping fills the sibling folder. The name is switched back before DelFile
    // so that only "sync file" is targeted.
    resPathName = "sync file2";
    ASSERT_TRUE(Adb().PushFile(serial, LibraryFile("keep.txt", "k")));
    resPathName = "sync file";

    // The "*" must empty "sync file", including its "sub" folder, keep the folder itself, and
    // leave "sync file2" alone even though its name begins with the same text.
    EXPECT_TRUE(Adb().DelFile(serial, "*"));
    EXPECT_EQ(Tablet().Files("/sdcard/sync file"), QStringList());
    EXPECT_TRUE(TabletDir("/sdcard/sync file"));
    EXPECT_EQ(Tablet().Files("/sdcard/sync file2"), QStringList({"/sdcard/sync file2/keep.txt"}));
}

TEST_F(Operations, InstallUninstallAndAppList)
{
    testsupport::TApkRecipe recipe;
    recipe.Package = "com.example.notes";
    recipe.Label = "Notes";
    // The brackets and the blank in the APK's file name test quoting on the way to the install.
    const QString apk = testsupport::BuildApk(recipe, programDir.filePath("apks"), "[Notes app].apk");
    ASSERT_FALSE(apk.isEmpty());
    EXPECT_TRUE(Adb().InstallApp(serial, apk));
    EXPECT_TRUE(Tablet().HasPackage("com.example.notes"));

    const QList<TAppInfo> apps = Adb().GetAppList(serial);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].PackageName, "com.example.notes");
    // The app list fills only the package name, and AppName stays empty.
    EXPECT_EQ(apps[0].AppName, "");

    EXPECT_TRUE(Adb().UninstallApp(serial, "com.example.notes"));
    EXPECT_FALSE(Tablet().HasPackage("com.example.notes"));
    // Not installed: the tablet's failure text has no "Success".
    EXPECT_FALSE(Adb().UninstallApp(serial, "com.example.notes"));
    // After the uninstall the list is empty, and an empty list counts as a read list here.
    EXPECT_TRUE(Adb().GetAppList(serial).isEmpty());

    // A file that is no APK.
    QFile bogus(programDir.filePath("bogus.apk"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("no zip");
    bogus.close();
    // The bytes are no zip archive, so the install must be judged a failure from the tablet's
    // answer.
    EXPECT_FALSE(Adb().InstallApp(serial, bogus.fileName()));
}

TEST_F(Operations, LightScreenTogglesAndShutdownPowersOff)
{
    // The tablet starts with its screen on, so each LightScreen call flips the state: on, off, on.
    ASSERT_TRUE(Tablet().IsScreenOn());
    EXPECT_TRUE(Adb().LightScreen(serial));
    EXPECT_FALSE(Tablet().IsScreenOn());
    EXPECT_TRUE(Adb().LightScreen(serial));
    EXPECT_TRUE(Tablet().IsScreenOn());
    EXPECT_TRUE(Adb().Shutdown(serial));
    // Shutdown returns before the virtual tablet has powered off, so the state is polled.
    EXPECT_TRUE(WaitFor([&] { return !Tablet().IsPoweredOn(); }));
}

TEST_F(Operations, DetailsOfAGoneTabletAreEmpty)
{
    // One client is kept across the unplug, so the empty results below come from the tablet being
    // gone and not from a new client.
    const TAdbClient adb = Adb();
    EXPECT_EQ(adb.GetModel(serial), "SimTab 10");
    ASSERT_TRUE(env->Unplug(0));
    EXPECT_EQ(adb.GetModel(serial), "");
    EXPECT_EQ(adb.GetBattery(serial), "");
    EXPECT_EQ(adb.GetStorage(serial), "");
    EXPECT_TRUE(adb.GetAppList(serial).isEmpty());
}
