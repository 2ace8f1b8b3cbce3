// The version codes of installed packages, asked of virtual tablets through the real
// adb server: a release whose pm lists them, and an older one asked package by package.
#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "device/DeviceAdb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using TCodes = QHash<QString, qint64>;

struct InstalledVersionCodes : ::testing::Test
{
    QTemporaryDir work;
    std::unique_ptr<TAdbTestEnv> env;

    void SetUp() override
    {
        TAdbTestOptions options;
        options.Tablets = 2;
        // Tablet 0 runs Android 9, whose pm lists version codes; tablet 1 Android 8.1.
        options.Customize = [](int i, TSimTabletProfile& profile) {
            profile.Release = i == 0 ? QStringLiteral("9") : QStringLiteral("8.1.0");
            profile.Packages = {QStringLiteral("com.example.notes"), QStringLiteral("com.example.quiz")};
            profile.VersionCodes = {{QStringLiteral("com.example.notes"), 3}};
        };
        env = std::make_unique<TAdbTestEnv>(options);
        ASSERT_TRUE(env->Ok()) << env->Error().toStdString();
    }
    TAdbClient Adb() const { return TAdbClient(work.path(), QStringLiteral("syncfile")); }
    QString Apk(const QString& package, int versionCode)
    {
        testsupport::TApkRecipe recipe;
        recipe.Package = package;
        recipe.VersionCode = versionCode;
        const QString apk = testsupport::BuildApk(recipe, work.filePath("apks"),
                                                  QStringLiteral("%1-%2.apk").arg(package).arg(versionCode));
        EXPECT_FALSE(apk.isEmpty());
        return apk;
    }
};

// The requests a tablet received, without the end marker the socket client adds.
QStringList Requests(const TSimTablet& tablet)
{
    QStringList requests;
    for (const QString& request : tablet.CommandLog())
        requests.append(request.section(QStringLiteral("; echo kestro-end-"), 0, 0));
    return requests;
}

const QStringList kAsked = {"com.example.notes", "com.example.quiz", "com.example.absent", "com.android.settings"};

}  // namespace

TEST_F(InstalledVersionCodes, BothReleasesGiveTheInstalledCodesOfTheAskedPackages)
{
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "Android 9" : "Android 8.1");
        env->Tablet(i).ClearCommandLog();
        // A system package counts like any other: an APK may update it.
        EXPECT_EQ(
            Adb().InstalledVersionCodes(env->Serial(i), kAsked),
            (TCodes{{"com.example.notes", 3}, {"com.example.quiz", 1}, {"com.android.settings", i == 0 ? 28 : 27}}));
        EXPECT_EQ(Adb().InstalledVersionCodes(env->Serial(i), {}), TCodes{});
    }
    // One request where the release lists codes; else one more per asked package, its
    // name quoted for the tablet's shell.
    EXPECT_EQ(Requests(env->Tablet(0)), QStringList{"shell:pm list packages --show-versioncode"});
    EXPECT_EQ(Requests(env->Tablet(1)),
              QStringList({"shell:pm list packages --show-versioncode", "shell:dumpsys package 'com.example.notes'",
                           "shell:dumpsys package 'com.example.quiz'", "shell:dumpsys package 'com.example.absent'",
                           "shell:dumpsys package 'com.android.settings'"}));
}

TEST_F(InstalledVersionCodes, InstallsChangeTheCodeAndADowngradeIsRefused)
{
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "Android 9" : "Android 8.1");
        const QString serial = env->Serial(i);
        QString output;
        EXPECT_TRUE(Adb().InstallApp(serial, Apk("com.example.notes", 5), &output)) << output.toStdString();
        EXPECT_TRUE(Adb().InstallApp(serial, Apk("com.example.atlas", 2), &output)) << output.toStdString();
        // The same version again is installed again.
        EXPECT_TRUE(Adb().InstallApp(serial, Apk("com.example.atlas", 2), &output)) << output.toStdString();
        EXPECT_FALSE(Adb().InstallApp(serial, Apk("com.example.notes", 4), &output));
        EXPECT_TRUE(output.contains("INSTALL_FAILED_VERSION_DOWNGRADE")) << output.toStdString();
        EXPECT_EQ(Adb().InstalledVersionCodes(serial, {"com.example.notes", "com.example.atlas"}),
                  (TCodes{{"com.example.notes", 5}, {"com.example.atlas", 2}}));
        ASSERT_TRUE(Adb().UninstallApp(serial, "com.example.notes"));
        EXPECT_EQ(Adb().InstalledVersionCodes(serial, {"com.example.notes"}), TCodes{});
    }
}

TEST_F(InstalledVersionCodes, NoAnswerIsNoList)
{
    // The list itself fails on the new release; a package's dump on the old one.
    env->Tablet(0).SetFailPattern("shell:pm list.*");
    env->Tablet(1).SetFailPattern("shell:dumpsys package 'com.example.quiz'");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Adb().InstalledVersionCodes(env->Serial(i), kAsked), std::nullopt);
    }
    EXPECT_EQ(Adb().InstalledVersionCodes("127.0.0.1:1", kAsked), std::nullopt);
}
