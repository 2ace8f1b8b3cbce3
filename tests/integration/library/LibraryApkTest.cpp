// The app library's imports and deletes with the real aapt and 7z on APKs the tests
// build: stored names, icons, what fails and why, and tools that never answer.
#include "LibraryTestSupport.h"

#include "ApkFixture.h"
#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using testsupport::ReadAll;
using testsupport::TApkRecipe;
using testsupport::WriteAll;

namespace {

TApkRecipe Recipe(const QString& package, const QString& label)
{
    TApkRecipe recipe;
    recipe.Package = package;
    recipe.Label = label;
    recipe.VersionName = QStringLiteral("2.0");
    recipe.IconDensities = {160};
    return recipe;
}

QStringList AppNames()
{
    QStringList names;
    for (const TApkInfo& app : GetLibraryAppList(QStringLiteral("0")))
        names.append(app.ApkName);
    names.sort();
    return names;
}

// Runs 7z in folder with the arguments; true when it ended well.
bool Run7z(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("7z"), arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// The icon entry of an APK, as aapt names it.
QString IconEntry(const QString& apk)
{
    QProcess aapt;
    aapt.start(QStringLiteral("aapt"), {QStringLiteral("dump"), QStringLiteral("badging"), apk});
    aapt.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(aapt.readAll()).split('\n')) {
        if (line.startsWith("application-icon-")) {
            QString entry = line.mid(line.indexOf(':') + 1);
            entry.remove('\'');
            return entry.trimmed();
        }
    }
    return {};
}

// A program that stands in for a tool in the tools folder.
void WriteTool(const QString& dir, const QString& name, const QByteArray& script)
{
    ASSERT_TRUE(WriteAll(dir + name, "#!/bin/sh\n" + script + "\n"));
    ASSERT_TRUE(QFile::setPermissions(dir + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

class LibraryApkTest : public LibraryTest
{
protected:
    QString Build(const TApkRecipe& recipe, const QString& fileName)
    {
        QString error;
        const QString path = testsupport::BuildApk(recipe, Work() + "apks/", fileName, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        return path;
    }
};

}  // namespace

TEST_F(LibraryApkTest, ApksAreRecordedUnderTheirStoredNamesAndFailuresLeaveNothingBehind)
{
    const QString math = Build(Recipe("com.kestro.math", "Math"), "math.apk");
    const QString reader = Build(Recipe("com.kestro.reader", "Reader"), "reader 2.apk");
    ASSERT_FALSE(reader.isEmpty());
    ASSERT_EQ(Run(TLibraryJobKind::ImportApps, {{math}}).value(0).Fault, TLibraryFault::None);

    // Again the same name, a second name that would share its stored file, a file
    // that is no APK, and a new APK.
    ASSERT_TRUE(QFile::copy(math, Work() + "math.apk.apk"));
    ASSERT_TRUE(WriteAll(Work() + "notes.apk", "not a zip at all"));
    const QList<TLibraryStepResult> results =
        Run(TLibraryJobKind::ImportApps, {{math}, {Work() + "math.apk.apk"}, {Work() + "notes.apk"}, {reader}});
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].Fault, TLibraryFault::AlreadyInLibrary);
    EXPECT_EQ(results[1].Fault, TLibraryFault::AlreadyInLibrary);
    EXPECT_EQ(results[1].Detail, "math.apk");
    EXPECT_EQ(results[2].Fault, TLibraryFault::NotAnApk);
    EXPECT_FALSE(results[2].Detail.isEmpty());
    EXPECT_EQ(results[3].Fault, TLibraryFault::None);

    EXPECT_EQ(AppNames(), QStringList({"math.apk", "reader 2.apk"}));
    // No plain-named copy is left in the library: only the stored files, each with its row.
    EXPECT_EQ(AppFilesOnDisk(), QStringList({"[math].apk", "[reader 2].apk"}));
    EXPECT_EQ(ReadAll(AppDir() + "[reader 2].apk"), ReadAll(reader));
    const TApkInfo app = GetAppByPackage("com.kestro.reader");
    EXPECT_EQ(app.AppInfo.AppName, "Reader");
    EXPECT_EQ(app.AppInfo.Version, "2.0");
    QImage icon;
    EXPECT_TRUE(LoadAppIcon(IconDir(), "com.kestro.reader", &icon));
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryApkTest, AnEncryptedIconNeverWaitsForAPassword)
{
    const QString apk = Build(Recipe("com.kestro.locked", "Locked"), "locked.apk");
    const QString entry = IconEntry(apk);
    ASSERT_FALSE(entry.isEmpty());
    // The icon entry again, encrypted.
    const QString unpacked = Work() + "unpacked/";
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(Run7z(unpacked, {"x", "-y", apk, entry}));
    ASSERT_TRUE(Run7z(unpacked, {"d", "-tzip", apk, entry}));
    ASSERT_TRUE(Run7z(unpacked, {"a", "-tzip", "-psecret", apk, entry}));

    // 7z answers by itself, at once: no password was asked on its input.
    QString output;
    EXPECT_FALSE(ExtractApkEntry(apk, entry, IconDir(), &output));
    EXPECT_TRUE(output.contains("Wrong password")) << output.toStdString();
    EXPECT_FALSE(output.contains("Execute error")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(IconDir() + QFileInfo(entry).fileName())) << "no garbage left";

    // The app is imported all the same, without its icon.
    ASSERT_EQ(Run(TLibraryJobKind::ImportApps, {{apk}}).value(0).Fault, TLibraryFault::None);
    EXPECT_EQ(GetAppByPackage("com.kestro.locked").AppInfo.AppName, "Locked");
    QImage icon;
    EXPECT_FALSE(LoadAppIcon(IconDir(), "com.kestro.locked", &icon));
}

TEST_F(LibraryApkTest, ToolsThatNeverAnswerEndAtTheirTimeLimit)
{
    const QString apk = Build(Recipe("com.kestro.slow", "Slow"), "slow.apk");
    const QString tools = Work() + "tools/";
    ASSERT_TRUE(QDir().mkpath(tools));
    SetToolsDir(tools);
    SetToolTimeoutMs(1500);

    // A 7z that waits for an answer on its input gets none: its input is empty.
    WriteTool(tools, "7z", "read answer\necho \"answered: $answer\"");
    QString output;
    ExtractApkEntry(apk, "res/icon.png", IconDir(), &output);
    EXPECT_TRUE(output.contains("answered: ")) << output.toStdString();
    EXPECT_FALSE(output.contains("Execute error")) << output.toStdString();

    // An aapt that never ends is ended at the limit, and the APK is not imported.
    WriteTool(tools, "aapt", "exec sleep 600");
    const QList<TLibraryStepResult> results = Run(TLibraryJobKind::ImportApps, {{apk}});
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].Fault, TLibraryFault::NotAnApk);
    EXPECT_TRUE(results[0].Detail.contains("did not end")) << results[0].Detail.toStdString();
    EXPECT_TRUE(AppNames().isEmpty());
    EXPECT_TRUE(AppFilesOnDisk().isEmpty());
    EXPECT_TRUE(RunningChildren().isEmpty());
}

TEST_F(LibraryApkTest, StoppingDuringAnInspectionEndsTheToolAndImportsNothingMore)
{
    const QString first = Build(Recipe("com.kestro.first", "First"), "first.apk");
    const QString second = Build(Recipe("com.kestro.second", "Second"), "second.apk");
    const QString tools = Work() + "tools/";
    ASSERT_TRUE(QDir().mkpath(tools));
    SetToolsDir(tools);
    WriteTool(tools, "aapt", "exec sleep 600");

    TLibraryJob job(TLibraryJobKind::ImportApps, Paths(), {{first}, {second}});
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(testsupport::WaitFor([] { return !RunningChildren().isEmpty(); }));
    job.Cancel();
    ASSERT_TRUE(testsupport::WaitFor([&] { return job.IsFinished(); }));
    const QList<TLibraryStepResult> results = job.Results();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].Fault, TLibraryFault::Cancelled);
    EXPECT_EQ(results[1].Fault, TLibraryFault::Cancelled);
    EXPECT_TRUE(AppFilesOnDisk().isEmpty());
    EXPECT_TRUE(AppNames().isEmpty());
}

TEST_F(LibraryApkTest, DeletingAppsAndGroupsTakesTheirFilesAndAFailedDeleteKeepsThem)
{
    const QString a = Build(Recipe("com.kestro.a", "A"), "a.apk");
    const QString b = Build(Recipe("com.kestro.b", "B"), "b?.apk");
    const QString c = Build(Recipe("com.kestro.c", "C"), "c.apk");
    ASSERT_EQ(Run(TLibraryJobKind::ImportApps, {{a}, {b}, {c}}).size(), 3);
    ASSERT_EQ(AppFilesOnDisk(), QStringList({"[a].apk", "[b?].apk", "[c].apk"}));
    ASSERT_TRUE(AddGroup("Maths"));
    ASSERT_TRUE(AddGroup("Art"));
    const QString maths = GetGroupList()[1].GroupId;  // by name: Art, Maths
    const QString art = GetGroupList()[0].GroupId;
    QMap<QString, QString> ids;
    for (const TApkInfo& app : GetLibraryAppList("0"))
        ids.insert(app.ApkName, app.AppId);
    ASSERT_TRUE(UpdateAppGroup(ids["a.apk"], maths));
    ASSERT_TRUE(UpdateAppGroup(ids["b?.apk"], maths));
    ASSERT_TRUE(UpdateAppGroup(ids["c.apk"], art));

    // Held by another program past the wait: the group and its apps stay whole.
    TLibraryJob::SetDatabaseWaitMs(300);
    {
        testsupport::TDatabaseLock lock(m_Dir->DbFile());
        ASSERT_TRUE(lock.Ok());
        const QList<TLibraryStepResult> failed = Run(TLibraryJobKind::DeleteGroup, {{maths, "Maths"}});
        ASSERT_FALSE(failed.isEmpty());
        EXPECT_EQ(failed[0].Fault, TLibraryFault::DatabaseBusy);
    }
    EXPECT_EQ(AppFilesOnDisk(), QStringList({"[a].apk", "[b?].apk", "[c].apk"}));
    EXPECT_EQ(GetGroupList().size(), 2);

    const QList<TLibraryStepResult> group = Run(TLibraryJobKind::DeleteGroup, {{maths, "Maths"}});
    ASSERT_EQ(group.size(), 3);  // the group, then each of its apps
    for (const TLibraryStepResult& r : group)
        EXPECT_EQ(r.Fault, TLibraryFault::None) << r.Name.toStdString();
    EXPECT_EQ(AppNames(), QStringList({"c.apk"}));
    EXPECT_EQ(AppFilesOnDisk(), QStringList({"[c].apk"}));
    ASSERT_EQ(GetGroupList().size(), 1);

    EXPECT_EQ(Run(TLibraryJobKind::DeleteApps, {{ids["c.apk"], "c.apk"}}).value(0).Fault, TLibraryFault::None);
    EXPECT_TRUE(AppNames().isEmpty());
    EXPECT_TRUE(AppFilesOnDisk().isEmpty());
    // The icon cache keeps the icons: another app of a package may use them.
    QImage icon;
    EXPECT_TRUE(LoadAppIcon(IconDir(), "com.kestro.c", &icon));
    EXPECT_TRUE(NoWorkLeft());
}
