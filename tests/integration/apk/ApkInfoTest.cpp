// APK inspection with the real aapt and 7z on APKs that aapt package builds, and the
// import of such APKs into a copy of the delivered database.
#include "ApkFixture.h"

#include "data/ApkIdentity.h"
#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "foundation/Format.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using testsupport::ApkIconColor;
using testsupport::BuildApk;
using testsupport::TApkRecipe;

namespace {

// Each test gets a fresh temporary folder holding an APK folder and an icon cache folder.
class ApkInspectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_strApkDir = m_Dir.path() + QStringLiteral("/apks/");
        m_strIconDir = m_Dir.path() + QStringLiteral("/app_icon/");
        ASSERT_TRUE(QDir().mkpath(m_strApkDir));
        ASSERT_TRUE(QDir().mkpath(m_strIconDir));
    }
    // Clears the tools folder that some tests set, so it does not carry over into the next test.
    void TearDown() override { SetToolsDir(QString()); }

    // The builder's error text is printed when the build fails; the empty path returned then makes
    // the caller's checks fail.
    QString Build(const TApkRecipe& recipe, const QString& fileName = {})
    {
        QString error;
        const QString apk = BuildApk(recipe, m_strApkDir, fileName, &error);
        EXPECT_FALSE(apk.isEmpty()) << error.toStdString();
        return apk;
    }

    QTemporaryDir m_Dir;
    QString m_strApkDir;
    QString m_strIconDir;
};

// Every recipe has version code 3 and version name 1.2, which the tests check against; densities
// lists the PNG icons to include, and xmlIcon adds an XML drawable icon.
TApkRecipe Recipe(const QString& package, const QString& label, QList<int> densities, bool xmlIcon = false)
{
    TApkRecipe recipe;
    recipe.Package = package;
    recipe.VersionCode = 3;
    recipe.VersionName = QStringLiteral("1.2");
    recipe.Label = label;
    recipe.IconDensities = densities;
    recipe.XmlIcon = xmlIcon;
    return recipe;
}

// The cached icon shows the colour of the density it was made from.
bool ShowsColour(const QImage& image, const QColor& colour)
{
    // Only the centre pixel is sampled, and a difference under 24 per channel is allowed, which
    // leaves room for the colour to shift a little in conversion.
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
           && qAbs(c.blue() - colour.blue()) < 24;
}

}  // namespace

TEST_F(ApkInspectTest, ReadsTextsAndCachesTheIcon)
{
    struct Case
    {
        const char* Name;
        TApkRecipe Apk;
        QString FileName;
        QString AppName;
        int IconDensity;  // the density the cached icon comes from; 0: no icon cached
    };
    // Each case builds one APK and checks the texts read from it and the icon cached for its
    // package. With a label and two densities, the first one (160) is cached. The apostrophe in
    // "Tom's Notes" is expected to be dropped from the name that is read.
    const QList<Case> cases = {
        {"Chinese label, two densities, blanks in the file name",
         Recipe("com.example.notes", QString::fromUtf8("记事本"), {160, 320}), "my notes (1).apk",
         QString::fromUtf8("记事本"), 160},
        {"apostrophe in the label", Recipe("com.example.toms", "Tom's Notes", {240}), "", "Toms Notes", 240},
        // Without a label line the second icon is converted as well and wins.
        {"no label", Recipe("com.example.nolabel", "", {160, 320}), "", "", 320},
        {"no icon", Recipe("com.example.noicon", "No Icon", {}), "", "No Icon", 0},
        // An XML drawable is no image: skipped, the import goes on.
        {"XML icon only", Recipe("com.example.vector", "Vector", {}, true), "", "Vector", 0},
        {"XML icon, then a PNG", Recipe("com.example.mixed", "Mixed", {320}, true), "", "Mixed", 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString apk = Build(c.Apk, c.FileName);
        ASSERT_FALSE(apk.isEmpty());

        const TAppInfo info = GetApkInfo(apk, m_strIconDir);
        EXPECT_EQ(info.PackageName, c.Apk.Package);
        EXPECT_EQ(info.Version, QStringLiteral("1.2"));
        EXPECT_EQ(info.AppName, c.AppName);

        const QString iconFile = AppIconFileName(m_strIconDir, c.Apk.Package);
        // The cache file is named by the MD5 hex of the package name with a .bmp suffix, so it
        // stays the same across imports of one package.
        EXPECT_EQ(iconFile, m_strIconDir + Md5Hex(c.Apk.Package) + QStringLiteral(".bmp"));
        QImage icon;
        EXPECT_EQ(LoadAppIcon(m_strIconDir, c.Apk.Package, &icon), c.IconDensity != 0);
        // With no usable icon, no cache file at all may be left behind.
        if (c.IconDensity == 0) {
            EXPECT_FALSE(QFileInfo::exists(iconFile));
            continue;
        }
        // The cached icon is 32 by 32 whatever the density it came from.
        EXPECT_EQ(icon.width(), 32);
        EXPECT_EQ(icon.height(), 32);
        EXPECT_TRUE(ShowsColour(icon, ApkIconColor(c.IconDensity)))
            << "centre " << icon.pixelColor(16, 16).name().toStdString();
    }
}

TEST_F(ApkInspectTest, VersionIsTheVersionNameOnly)
{
    TApkRecipe recipe = Recipe("com.example.beta", "Beta", {});
    recipe.VersionName = QStringLiteral("2.0 beta 1");
    const TAppInfo info = GetApkInfo(Build(recipe), m_strIconDir);
    EXPECT_EQ(info.Version, QStringLiteral("2.0 beta 1"));
}

TEST_F(ApkInspectTest, IdentityIsThePackageAndItsVersionCode)
{
    TApkRecipe recipe = Recipe(QStringLiteral("com.example.quiz"), QStringLiteral("Quiz"), {160});
    // The identity keeps the full value, so a version code at the top of the int range comes back
    // unchanged.
    recipe.VersionCode = 2147483647;  // the largest code a manifest's versionCode holds
    const QString apk = Build(recipe, QStringLiteral("quiz game.apk"));
    EXPECT_EQ(ReadApkIdentity(apk), (TApkIdentity{QStringLiteral("com.example.quiz"), 2147483647}));

    // Not an APK, and no file at all: aapt fails.
    const QString notApk = m_strApkDir + QStringLiteral("broken.apk");
    QFile f(notApk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The zip signature followed by text: the file starts like an archive, but aapt cannot read
    // it.
    f.write("PK\x03\x04 not really a zip");
    f.close();
    EXPECT_EQ(ReadApkIdentity(notApk), std::nullopt);
    EXPECT_EQ(ReadApkIdentity(m_strApkDir + QStringLiteral("missing.apk")), std::nullopt);
}

TEST_F(ApkInspectTest, LastImportOfAPackageOwnsItsIcon)
{
    // The same package is imported twice with different icon densities; only the second import's
    // icon remains, and no other bitmap is in the cache.
    GetApkInfo(Build(Recipe("com.example.same", "Old", {160}), "old.apk"), m_strIconDir);
    GetApkInfo(Build(Recipe("com.example.same", "New", {320}), "new.apk"), m_strIconDir);
    QImage icon;
    ASSERT_TRUE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.same"), &icon));
    EXPECT_TRUE(ShowsColour(icon, ApkIconColor(320)));
    QStringList bitmaps = QDir(m_strIconDir).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    EXPECT_EQ(bitmaps, QStringList{Md5Hex(QStringLiteral("com.example.same")) + QStringLiteral(".bmp")});
}

// An icon file left in the cache folder by an earlier import must not become the icon
// of an APK whose own icon could not be extracted.
TEST_F(ApkInspectTest, FailedExtractionCachesNoIcon)
{
    const QString apk = Build(Recipe("com.example.stale", "Stale", {160}));
    QImage leftover(48, 48, QImage::Format_RGB32);
    leftover.fill(Qt::green);
    // The green PNG sits in the cache folder before this import, so a lookup that took any image
    // found there would pick it up.
    ASSERT_TRUE(leftover.save(m_strIconDir + QStringLiteral("ic_launcher.png")));

    // A tools folder whose 7z extracts nothing; aapt still comes from PATH.
    const QString tools = m_Dir.path() + QStringLiteral("/tools/");
    ASSERT_TRUE(QDir().mkpath(tools));
    {
        QFile fake(tools + QStringLiteral("7z"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // The script only prints a success line and writes no file, so 7z appears to succeed while
        // extracting nothing.
        fake.write("#!/bin/sh\necho 'Everything is Ok'\n");
    }
    // Owner execute permission lets the script run as 7z.
    QFile::setPermissions(tools + QStringLiteral("7z"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetToolsDir(tools);

    const TAppInfo info = GetApkInfo(apk, m_strIconDir);
    EXPECT_EQ(info.PackageName, QStringLiteral("com.example.stale"));
    EXPECT_EQ(info.AppName, QStringLiteral("Stale"));
    QImage icon;
    // The label is still read through aapt, but no icon is cached, and the leftover PNG is not
    // taken as one.
    EXPECT_FALSE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.stale"), &icon));
}

TEST_F(ApkInspectTest, ToolsFolderLinksToTheSystemTools)
{
    const QString tools = m_Dir.path() + QStringLiteral("/tools/");
    ASSERT_TRUE(QDir().mkpath(tools));
    // Symbolic links in the tools folder point at the tools found on PATH; once the folder is set,
    // ToolPath returns the link in the folder instead.
    for (const char* name : {"aapt", "7z"}) {
        const QString target = ToolPath(QLatin1String(name));  // from PATH
        ASSERT_TRUE(QFile::link(target, tools + QLatin1String(name))) << name;
    }
    SetToolsDir(tools);
    EXPECT_EQ(ToolPath(QStringLiteral("aapt")), tools + QStringLiteral("aapt"));

    const TAppInfo info = GetApkInfo(Build(Recipe("com.example.linked", "Linked", {160})), m_strIconDir);
    EXPECT_EQ(info.AppName, QStringLiteral("Linked"));
    QImage icon;
    EXPECT_TRUE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.linked"), &icon));
}

TEST_F(ApkInspectTest, LoadAppIconWithoutBitmapOrCachedIcon)
{
    GetApkInfo(Build(Recipe("com.example.icon", "Icon", {160})), m_strIconDir);
    // A null image pointer gives false even when the package has a cached icon.
    EXPECT_FALSE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.icon"), nullptr));
    QImage icon;
    // An empty package name and a package never imported also give false, and the image passed in
    // stays null.
    EXPECT_FALSE(LoadAppIcon(m_strIconDir, QString(), &icon));
    EXPECT_FALSE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.other"), &icon));
    EXPECT_TRUE(icon.isNull());

    // A cached file that is no bitmap is no icon.
    ASSERT_TRUE(QFile(AppIconFileName(m_strIconDir, QStringLiteral("com.example.broken"))).open(QIODevice::WriteOnly));
    EXPECT_FALSE(LoadAppIcon(m_strIconDir, QStringLiteral("com.example.broken"), &icon));
}

TEST_F(ApkInspectTest, AddAppImportsIntoTheLibrary)
{
    const QString db = m_Dir.path() + QStringLiteral("/data.db");
    // The permissions are set so the copy can be written whatever mode the delivered file had.
    ASSERT_TRUE(QFile::copy(testsupport::DeliveredDbFile(), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(g_Db.ConnectDb(db));
    SetAppLibraryDir(m_strApkDir);

    Build(Recipe("com.example.reader", "Tom's Reader", {160}), "reader.apk");
    Build(Recipe("com.example.chess", QString::fromUtf8("象棋"), {320}), "chess game.apk");
    ASSERT_TRUE(AddGroup(QStringLiteral("Kids' games")));
    const QString group = GetGroupList().value(0).GroupId;

    // A group id of a single blank is accepted; the listing below shows the app stored in group
    // "0".
    EXPECT_TRUE(AddApp(QStringLiteral(" "), QStringLiteral("reader.apk"), m_strIconDir));
    EXPECT_TRUE(AddApp(group, QStringLiteral("chess game.apk"), m_strIconDir));
    // The same file name a second time is refused.
    EXPECT_FALSE(AddApp(group, QStringLiteral("reader.apk"), m_strIconDir));
    // An APK that cannot be read is stored with empty texts.
    EXPECT_TRUE(AddApp(QString(), QStringLiteral("missing.apk"), m_strIconDir));

    // Three apps, because the refused duplicate was not stored.
    const QList<TApkInfo> apps = GetLibraryAppList(QString());
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].ApkName, QStringLiteral("missing.apk"));  // group 0, empty label first
    EXPECT_EQ(apps[0].AppInfo.PackageName, QString());
    EXPECT_EQ(apps[1].ApkName, QStringLiteral("reader.apk"));
    EXPECT_EQ(apps[1].GroupId, QStringLiteral("0"));
    // The apostrophe is dropped from the stored name, as it is from the label that was read.
    EXPECT_EQ(apps[1].AppInfo.AppName, QStringLiteral("Toms Reader"));
    EXPECT_EQ(apps[1].AppInfo.PackageName, QStringLiteral("com.example.reader"));
    EXPECT_EQ(apps[1].AppInfo.Version, QStringLiteral("1.2"));
    EXPECT_EQ(apps[2].ApkName, QStringLiteral("chess game.apk"));
    EXPECT_EQ(apps[2].GroupId, group);
    EXPECT_EQ(apps[2].GroupName, QStringLiteral("Kids' games"));
    EXPECT_EQ(apps[2].AppInfo.AppName, QString::fromUtf8("象棋"));

    EXPECT_EQ(GetAppByPackage(QStringLiteral("com.example.chess")).ApkName, QStringLiteral("chess game.apk"));
    for (const char* package : {"com.example.reader", "com.example.chess"}) {
        QImage icon;
        EXPECT_TRUE(LoadAppIcon(m_strIconDir, QLatin1String(package), &icon)) << package;
        EXPECT_EQ(icon.width(), 32);
    }
    // Disconnecting and clearing the library folder keeps this database and folder from reaching
    // later tests.
    g_Db.DisconnectDb();
    SetAppLibraryDir(QString());
}
