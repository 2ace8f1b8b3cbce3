// The app library page: importing real APKs (aapt and 7z run on them) on a worker
// behind the progress window, what failed named with its reason, the stored name,
// deleting apps, and closing the dialog while an import runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/widgets/Choosers.h"
#include "DatabaseLock.h"
#include "ui/FormAppSelectBase.h"
#include "ui/CheckListPanel.h"
#include "ui/FormSetting.h"
#include "foundation/LibraryNames.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageApp.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingProgressDialog.h"
#include "SettingTestEnv.h"
#include "foundation/SrsLanguage.h"
#include "TestSupport.h"
#include "ui/UiStyle.h"

using testsupport::ApkIconColor;
using testsupport::TApkRecipe;

namespace {

TApkRecipe Recipe(const QString& package, const QString& label, int density)
{
    TApkRecipe recipe;
    recipe.Package = package;
    recipe.Label = label;
    recipe.VersionName = QStringLiteral("2.1");
    recipe.IconDensities = {density};
    return recipe;
}

// The colour in the middle of a row's icon.
QColor RowIconColour(TCheckListPanel* list, int nRow)
{
    const QIcon icon = list->List()->topLevelItem(nRow)->icon(0);
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool NearColour(const QColor& a, const QColor& b)
{
    // The cached icon is a 16-bit bitmap: a few steps off per channel.
    return a.isValid() && qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
           && qAbs(a.blue() - b.blue()) <= 8;
}

QStringList Captions(TCheckListPanel* list)
{
    QStringList captions;
    for (int n = 0; n < list->RowCount(); ++n)
        captions.append(list->Cell(n, 0));
    return captions;
}

QStringList LibraryFiles()
{
    return QDir(g_AppPaths.AppLibraryDir).entryList(QDir::Files, QDir::Name);
}

int LibraryAppCount()
{
    return int(GetLibraryAppList(QStringLiteral("0")).size());
}

bool Busy(TFormSetting& form)
{
    return form.PageApp()->Runner()->IsRunning();
}

// Runs the import button's action with the chosen files and waits for the end.
void ImportThroughPage(TFormSetting& form, TModalScript& script, const QStringList& files)
{
    script.AnswerFiles(files);
    form.PageApp()->ActionImportNewAppExecute();
    ASSERT_TRUE(WaitFor([&] { return !Busy(form); }));
}

class SettingAppPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        m_Form = m_Env.OpenForm();
    }

    QString Build(const TApkRecipe& recipe, const QString& fileName)
    {
        QString error;
        const QString path = m_Env.BuildApk(recipe, fileName, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        return path;
    }

    TCheckListPanel* List() const { return m_Form->PageApp()->AppList(); }

    TSettingTestEnv m_Env;
    std::unique_ptr<TFormSetting> m_Form;
};

}  // namespace

TEST_F(SettingAppPage, ImportedApksAreListedWithTheirIconsUnderTheirStoredNames)
{
    const QString math = Build(Recipe(QStringLiteral("com.kestro.math"), QStringLiteral("Math"), 160), "math.apk");
    const QString reader =
        Build(Recipe(QStringLiteral("com.kestro.reader"), QStringLiteral("Reader"), 240), "reader 2.apk");
    ASSERT_FALSE(reader.isEmpty());

    TModalScript script;
    script.AnswerFiles({math, reader});
    m_Form->PageApp()->ActionImportNewAppExecute();
    // The work runs on a worker: the action returns at once and the dialog waits.
    EXPECT_TRUE(Busy(*m_Form));
    EXPECT_FALSE(m_Form->MenuEntry(TFormSetting::spFileManage)->isEnabled());
    EXPECT_FALSE(m_Form->PageApp()->ImportButton()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !Busy(*m_Form); }));
    EXPECT_TRUE(m_Form->MenuEntry(TFormSetting::spFileManage)->isEnabled());
    EXPECT_TRUE(m_Form->PageApp()->ImportButton()->isEnabled());

    ASSERT_EQ(script.Requests().size(), 1) << "nothing failed, nothing to say";
    EXPECT_EQ(script.Requests()[0].Kind, TModalKind::PickOpenFiles);
    EXPECT_EQ(script.Requests()[0].Detail, "*.apk|*.apk");
    EXPECT_EQ(script.Requests()[0].DefaultExt, ".apk");

    // Listed by label (Math, Reader), each with the icon read from its own APK.
    ASSERT_EQ(Captions(List()), QStringList({"math.apk", "reader 2.apk"}));
    EXPECT_TRUE(NearColour(RowIconColour(List(), 0), ApkIconColor(160)))
        << RowIconColour(List(), 0).name().toStdString();
    EXPECT_TRUE(NearColour(RowIconColour(List(), 1), ApkIconColor(240)))
        << RowIconColour(List(), 1).name().toStdString();
    EXPECT_EQ(List()->Cell(0, alcGroupId), "0");
    EXPECT_FALSE(List()->Cell(0, alcAppId).isEmpty());

    // Recorded with what aapt read, and lying in the library under the stored names only.
    const QList<TApkInfo> apps = GetLibraryAppList(QStringLiteral("0"));
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].AppInfo.PackageName, "com.kestro.math");
    EXPECT_EQ(apps[0].AppInfo.Version, "2.1");
    EXPECT_EQ(LibraryFiles(), QStringList({"[math].apk", "[reader 2].apk"}));
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingAppPage, WhatCouldNotBeImportedIsNamedWithItsReasonAndLeavesNoCopy)
{
    const QString math = Build(Recipe(QStringLiteral("com.kestro.math"), QStringLiteral("Math"), 160), "math.apk");
    TModalScript script;
    ImportThroughPage(*m_Form, script, {math});
    ASSERT_EQ(Captions(List()), QStringList({"math.apk"}));

    // The same name again, a file that is no APK, and a new APK.
    const QString reader =
        Build(Recipe(QStringLiteral("com.kestro.reader"), QStringLiteral("Reader"), 240), "reader.apk");
    ASSERT_TRUE(testsupport::WriteAll(m_Env.WorkDir() + "notes.apk", "not an archive"));
    script.AnswerMessage(idOk);
    ImportThroughPage(*m_Form, script, {reader, math, m_Env.WorkDir() + "notes.apk"});

    EXPECT_EQ(Captions(List()), QStringList({"math.apk", "reader.apk"}));
    EXPECT_TRUE(NearColour(RowIconColour(List(), 1), ApkIconColor(240)));
    EXPECT_EQ(LibraryAppCount(), 2);
    // No copy stays behind without its row.
    EXPECT_EQ(LibraryFiles(), QStringList({"[math].apk", "[reader].apk"}));
    ASSERT_EQ(script.Requests().size(), 3);
    EXPECT_EQ(script.Requests()[2].Kind, TModalKind::MessageBox);
    EXPECT_EQ(script.Requests()[2].Text, g_SrsLanguage->SysSetPromptImportAppFailed() + "\n\nmath.apk："
                                             + LibraryFaultText(TLibraryFault::AlreadyInLibrary) + "\nnotes.apk："
                                             + LibraryFaultText(TLibraryFault::NotAnApk));
    EXPECT_EQ(script.Unanswered(), 0);

    // A cancelled chooser does nothing at all.
    TModalScript none;
    none.AnswerFiles({});
    m_Form->PageApp()->ActionImportNewAppExecute();
    EXPECT_EQ(none.Requests().size(), 1);
    EXPECT_FALSE(Busy(*m_Form));
}

TEST_F(SettingAppPage, AStaleFileUnderTheStoredNameIsReplacedByTheImportedApk)
{
    // Left behind by an app whose row is gone; an install must not send it.
    ASSERT_TRUE(testsupport::WriteAll(g_AppPaths.AppLibraryDir + "[math].apk", "stale"));
    const QString math = Build(Recipe(QStringLiteral("com.kestro.math"), QStringLiteral("Math"), 160), "math.apk");
    TModalScript script;
    ImportThroughPage(*m_Form, script, {math});

    EXPECT_EQ(LibraryFiles(), QStringList({"[math].apk"}));
    EXPECT_EQ(testsupport::ReadAll(g_AppPaths.AppLibraryDir + "[math].apk"), testsupport::ReadAll(math));
}

TEST_F(SettingAppPage, DeletingCheckedAppsRemovesRowsRecordsAndStoredFilesAfterYes)
{
    const QString math = Build(Recipe(QStringLiteral("com.kestro.math"), QStringLiteral("Math"), 160), "math.apk");
    const QString reader =
        Build(Recipe(QStringLiteral("com.kestro.reader"), QStringLiteral("Reader"), 240), "reader.apk");
    TModalScript script;
    ImportThroughPage(*m_Form, script, {math, reader});
    ASSERT_EQ(List()->RowCount(), 2);
    const QString icon = AppIconFileName(m_Env.AppIconPath(), "com.kestro.math");
    ASSERT_TRUE(QFileInfo::exists(icon));

    // Nothing checked: nothing asked.
    m_Form->PageApp()->ActionDeleteAppExecute();
    EXPECT_EQ(script.Requests().size(), 1);

    List()->SetRowChecked(0, true);
    script.AnswerMessage(idNo);
    m_Form->PageApp()->ActionDeleteAppExecute();
    ASSERT_EQ(script.Requests().size(), 2);
    EXPECT_EQ(script.Requests()[1].Text, g_SrsLanguage->SysSetPromptConfirmDelApp());
    EXPECT_EQ(script.Requests()[1].Flags, 36);
    EXPECT_FALSE(Busy(*m_Form));
    EXPECT_EQ(List()->RowCount(), 2);
    EXPECT_EQ(LibraryAppCount(), 2);

    script.AnswerMessage(idYes);
    m_Form->PageApp()->ActionDeleteAppExecute();
    ASSERT_TRUE(WaitFor([&] { return !Busy(*m_Form); }));
    EXPECT_EQ(Captions(List()), QStringList({"reader.apk"}));
    EXPECT_EQ(List()->CounterText(), FormatText(g_SrsLanguage->SysSetSelAppCount(), 0));
    ASSERT_EQ(LibraryAppCount(), 1);
    EXPECT_EQ(LibraryFiles(), QStringList({"[reader].apk"}));
    // The icon cache keeps the icon: another app of the package may use it.
    EXPECT_TRUE(QFileInfo::exists(icon));
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingAppPage, WhileTheDatabaseIsHeldTheProgressWindowSaysSoAndStopsOnRequest)
{
    const QString math = Build(Recipe(QStringLiteral("com.kestro.math"), QStringLiteral("Math"), 160), "math.apk");
    testsupport::TDatabaseLock lock(g_AppPaths.DbFile);
    ASSERT_TRUE(lock.Ok());
    TModalScript script;
    script.AnswerFiles({math});
    m_Form->PageApp()->ActionImportNewAppExecute();

    // The window keeps answering: its progress window shows the wait and takes the stop.
    TSettingJobRunner* runner = m_Form->PageApp()->Runner();
    ASSERT_TRUE(WaitFor([&] {
        return runner->Dialog() && runner->Dialog()->isVisible() && runner->Job()->Progress().WaitingForDatabase;
    }));
    TSettingProgressDialog* dialog = runner->Dialog();
    const QString waiting = Tr(TTextId::SysSetProgressWaitingDb);
    ASSERT_TRUE(WaitFor([&] { return dialog->CurrentLabel()->text() == waiting; }));
    EXPECT_EQ(dialog->windowTitle(), Tr(TTextId::SysSetProgressImportApp));
    EXPECT_EQ(dialog->Bar()->value(), dialog->Bar()->maximum()) << "copied and read; only the row waits";
    MaybeSaveShot(dialog, "progress-waiting");
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Busy(*m_Form); }));
    EXPECT_TRUE(runner->Job()->WasCancelled());
    lock.Release();

    EXPECT_EQ(LibraryAppCount(), 0);
    EXPECT_TRUE(LibraryFiles().isEmpty());
    EXPECT_EQ(script.Requests().size(), 1) << "a stop is no failure to report";
}

TEST_F(SettingAppPage, ClosingDuringAnImportAsksThenStopsItAndLeavesNoUnrecordedCopy)
{
    QStringList files;
    for (int n = 0; n < 3; ++n)
        files.append(Build(Recipe(QStringLiteral("com.kestro.app%1").arg(n), QStringLiteral("App %1").arg(n), 160),
                           QStringLiteral("app%1.apk").arg(n)));
    // Held by another program, the import waits at its first row.
    testsupport::TDatabaseLock lock(g_AppPaths.DbFile);
    ASSERT_TRUE(lock.Ok());
    TModalScript script;
    script.AnswerFiles(files).AnswerMessage(idNo).AnswerMessage(idYes);
    m_Form->PageApp()->ActionImportNewAppExecute();
    ASSERT_TRUE(WaitFor([&] { return m_Form->PageApp()->Runner()->Job()->Progress().WaitingForDatabase; }));

    // No: the dialog stays and the import goes on.
    m_Form->reject();
    ASSERT_EQ(script.Requests().size(), 2);
    EXPECT_EQ(script.Requests()[1].Text, Tr(TTextId::SysSetPromptStopAndClose));
    EXPECT_EQ(script.Requests()[1].Flags, 36);
    EXPECT_TRUE(m_Form->isVisible());
    EXPECT_TRUE(Busy(*m_Form));

    // Yes: it stops, and the dialog goes once it has.
    m_Form->reject();
    ASSERT_TRUE(WaitFor([&] { return !m_Form->isVisible(); }));
    EXPECT_FALSE(Busy(*m_Form));
    lock.Release();
    EXPECT_EQ(script.Requests().size(), 3);

    // Every chosen APK is either recorded under its stored name or gone again.
    QStringList expected;
    for (const TApkInfo& app : GetLibraryAppList(QStringLiteral("0")))
        expected.append(MakeStoreFileName(app.ApkName));
    expected.sort();
    EXPECT_EQ(LibraryFiles(), expected);
    EXPECT_TRUE(expected.isEmpty()) << "the first row never got through";
}
