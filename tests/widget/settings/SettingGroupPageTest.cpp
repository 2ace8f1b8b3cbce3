// The group page: the two views, choosing a group, creating and renaming groups
// through the group editor, deleting a group with its apps and their files, moving
// checked apps to a group through the group chooser, deleting apps from the library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "ui/FormGroupEdit.h"
#include "ui/FormGroupSelect.h"
#include "ui/FormSetting.h"
#include "foundation/LibraryNames.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingPageGroup.h"
#include "SettingTestEnv.h"
#include "foundation/SrsLanguage.h"

namespace {

// Collects one column's cells from top to bottom; the order is kept so comparisons also check row
// order.
QStringList Column(TCheckListPanel* list, int nColumn)
{
    QStringList cells;
    for (int n = 0; n < list->RowCount(); ++n)
        cells.append(list->Cell(n, nColumn));
    return cells;
}

QStringList LibraryFiles()
{
    // Only plain files, sorted by name, so the expected lists can be compared as they stand.
    return QDir(g_AppPaths.AppLibraryDir).entryList(QDir::Files, QDir::Name);
}

QStringList AppNamesOfGroup(const QString& groupId)
{
    QStringList names;
    for (const TApkInfo& app : GetLibraryAppList(groupId))
        names.append(app.ApkName);
    // Sorted so the comparisons do not depend on the order the store returns apps in.
    names.sort();
    return names;
}

// Returns the first row whose column 0 equals caption, or -1 if no row does.
int RowOf(TCheckListPanel* list, const QString& caption)
{
    for (int n = 0; n < list->RowCount(); ++n)
        if (list->Cell(n, 0) == caption)
            return n;
    return -1;
}

// Sets up two groups and four apps, one with group id "0", and opens the dialog on the group page.
class SettingGroupPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        // AddGroup returns the new group's id, or an empty string when it fails, which the asserts
        // below catch.
        m_strMaths = TSettingTestEnv::AddGroup("Maths");
        m_strReading = TSettingTestEnv::AddGroup("Reading");
        ASSERT_FALSE(m_strMaths.isEmpty());
        ASSERT_FALSE(m_strReading.isEmpty());
        // Labels sort the lists: Algebra, Geometry, Novels, Tools.
        AddLibraryApp("algebra.apk", "com.kestro.algebra", "Algebra", m_strMaths);
        AddLibraryApp("geometry.apk", "com.kestro.geometry", "Geometry", m_strMaths);
        AddLibraryApp("novels.apk", "com.kestro.novels", "Novels", m_strReading);
        // Tools is added with group id "0"; in the all-apps view its group name shows blank.
        AddLibraryApp("tools.apk", "com.kestro.tools", "Tools", "0");

        m_Form = m_Env.OpenForm();
        // Emitting the group entry's clicked() switches to the group page and loads it.
        m_Form->MenuEntry(TFormSetting::spGroupManage)->clicked();
    }

    // A real APK in the library, as an import leaves it.
    void AddLibraryApp(const QString& apkName, const QString& package, const QString& label, const QString& groupId)
    {
        testsupport::TApkRecipe recipe;
        recipe.Package = package;
        recipe.Label = label;
        // One icon density is enough for the import to find an icon.
        recipe.IconDensities = {160};
        QString error;
        // On failure BuildApk leaves its reason in error, which the assert prints.
        const QString built = m_Env.BuildApk(recipe, apkName, &error);
        ASSERT_FALSE(built.isEmpty()) << error.toStdString();
        ASSERT_TRUE(QFile::copy(built, g_AppPaths.AppLibraryDir + apkName));
        ASSERT_TRUE(AddApp(groupId, apkName, m_Env.AppIconPath()));
        // After AddApp the file is renamed to MakeStoreFileName(apkName), the name the library
        // lists it under, for example "[novels].apk" in the expected file lists below.
        ASSERT_TRUE(
            QFile::rename(g_AppPaths.AppLibraryDir + apkName, g_AppPaths.AppLibraryDir + MakeStoreFileName(apkName)));
    }

    TSettingPageGroup* Page() const { return m_Form->PageGroup(); }
    TCheckListPanel* Groups() const { return Page()->GroupList(); }
    TCheckListPanel* Apps() const { return Page()->GroupAppList(); }
    // Makes the row with this caption current, which switches the app list to that group's apps.
    void ChooseGroup(const QString& name) const { Groups()->SetCurrentRow(RowOf(Groups(), name)); }

    TSettingTestEnv m_Env;
    QString m_strMaths;
    QString m_strReading;
    // Declared after m_Env, so the form is destroyed before the environment it uses.
    std::unique_ptr<TFormSetting> m_Form;
};

}  // namespace

TEST_F(SettingGroupPage, TheViewsShowAllAppsOrTheChosenGroupsApps)
{
    EXPECT_EQ(m_Form->CurrentPage(), int(TFormSetting::spGroupManage));
    EXPECT_EQ(Column(Groups(), 0), QStringList({"Maths", "Reading"}));
    // The all-apps view lists the app with a blank group name first, then the grouped apps, as the
    // group-name column below shows.
    EXPECT_EQ(Column(Apps(), 0), QStringList({"tools.apk", "algebra.apk", "geometry.apk", "novels.apk"}));
    EXPECT_EQ(Column(Apps(), alcGroupName), QStringList({"", "Maths", "Maths", "Reading"}));
    EXPECT_EQ(Apps()->HeaderCaption(), g_SrsLanguage->SysSetGroupAppTitle());
    EXPECT_TRUE(Page()->AllAppTab()->IsCurrent());
    EXPECT_FALSE(Page()->AppGroupTab()->IsCurrent());

    // A row is checked before switching, so the counter of 0 and the cleared select-all box show
    // that choosing a group drops checks.
    Apps()->SetRowChecked(0, true);
    ChooseGroup("Reading");
    EXPECT_EQ(Column(Apps(), 0), QStringList({"novels.apk"}));
    EXPECT_EQ(Apps()->HeaderCaption(), "Reading");
    EXPECT_EQ(Apps()->CounterText(), FormatText(g_SrsLanguage->SysSetSelGroupAppCount(), 0));
    EXPECT_FALSE(Apps()->IsSelectAllChecked());
    EXPECT_TRUE(Page()->AppGroupTab()->IsCurrent());
    EXPECT_FALSE(Page()->AllAppTab()->IsCurrent());

    // The all-apps tab shows all four apps again with the default header caption.
    Page()->AllAppTab()->clicked();
    EXPECT_EQ(Apps()->RowCount(), 4);
    EXPECT_EQ(Apps()->HeaderCaption(), g_SrsLanguage->SysSetGroupAppTitle());
    EXPECT_TRUE(Page()->AllAppTab()->IsCurrent());

    // The group still chosen in the list, clicked again, shows its apps again.
    QTreeWidget* groups = Groups()->List();
    // The click goes to the viewport at the centre of the item's rectangle, as a user's click on
    // the already chosen row would.
    const QRect row = groups->visualItemRect(groups->topLevelItem(RowOf(Groups(), "Reading")));
    QTest::mouseClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(Column(Apps(), 0), QStringList({"novels.apk"}));
    EXPECT_EQ(Apps()->HeaderCaption(), "Reading");
    EXPECT_TRUE(Page()->AppGroupTab()->IsCurrent());
}

TEST_F(SettingGroupPage, DeletingAGroupDeletesItsAppsAndTheirFiles)
{
    ChooseGroup("Maths");
    TModalScript script;
    // Queues "No" as the answer to the next message box; TModalScript records each box it answers.
    script.AnswerMessage(idNo);
    Page()->ActionDeleteGroupExecute();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptConfirmDelGroup());
    // The confirmation's flags are compared as a plain number.
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    // Answered "No", the group list still holds both groups.
    EXPECT_EQ(Groups()->RowCount(), 2);

    script.AnswerMessage(idYes);
    Page()->ActionDeleteGroupExecute();
    // The deletion runs while the form reports busy; WaitFor polls until it is idle, and the
    // assert stops the test if it never is.
    ASSERT_TRUE(WaitFor([&] { return !m_Form->IsBusy(); }));
    EXPECT_EQ(Column(Groups(), 0), QStringList({"Reading"}));
    // No row is current after the deletion, which the last call in this test relies on.
    EXPECT_EQ(Groups()->CurrentRow(), -1);
    EXPECT_EQ(GetGroupList().size(), 1);
    EXPECT_TRUE(AppNamesOfGroup(m_strMaths).isEmpty());
    // Asked with "0", the store returns every remaining app, Reading's novels.apk as well as
    // tools.apk.
    EXPECT_EQ(AppNamesOfGroup("0"), QStringList({"novels.apk", "tools.apk"}));
    EXPECT_EQ(LibraryFiles(), QStringList({"[novels].apk", "[tools].apk"}));
    // The apps list keeps showing them until it is loaded again.
    EXPECT_EQ(Column(Apps(), 0), QStringList({"algebra.apk", "geometry.apk"}));

    // Without a chosen group there is nothing to delete.
    Page()->ActionDeleteGroupExecute();
    // Still two requests: with no current row the third call shows no confirmation.
    EXPECT_EQ(script.Requests().size(), 2);
    // No queued answer is left over, so every answer went to a box that was actually shown.
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingGroupPage, MovedAppsShowTheirNewGroupWhereTheyStand)
{
    ChooseGroup("Maths");
    Apps()->SetRowChecked(0, true);
    // In the Maths view, rows 0 and 1 are algebra.apk and geometry.apk.
    Apps()->SetRowChecked(1, true);

    // Cancelled chooser: nothing moves.
    TModalAnswer<TFormGroupSelect> cancel([](TFormGroupSelect* dialog) { dialog->reject(); });
    Page()->ActionAddToGroupExecute();
    // Handled reports that the chooser was actually opened.
    ASSERT_TRUE(cancel.Handled());
    EXPECT_EQ(AppNamesOfGroup(m_strMaths), QStringList({"algebra.apk", "geometry.apk"}));

    TModalAnswer<TFormGroupSelect> choose([](TFormGroupSelect* dialog) {
        // Picks Reading by its caption in the chooser's own list before pressing OK.
        dialog->GroupList()->SetCurrentRow(RowOf(dialog->GroupList(), "Reading"));
        dialog->BtnOkClick();
    });
    Page()->ActionAddToGroupExecute();
    ASSERT_TRUE(choose.Handled());

    // The moved rows stay where they stand in the Maths view; only their group name and id cells
    // change.
    EXPECT_EQ(Column(Apps(), 0), QStringList({"algebra.apk", "geometry.apk"}));
    EXPECT_EQ(Column(Apps(), alcGroupName), QStringList({"Reading", "Reading"}));
    EXPECT_EQ(Column(Apps(), alcGroupId), QStringList({m_strReading, m_strReading}));
    EXPECT_EQ(AppNamesOfGroup(m_strReading), QStringList({"algebra.apk", "geometry.apk", "novels.apk"}));
    EXPECT_TRUE(AppNamesOfGroup(m_strMaths).isEmpty());
}

TEST_F(SettingGroupPage, GroupsAreCreatedAndRenamedThroughTheEditor)
{
    TModalAnswer<TFormGroupEdit> create([](TFormGroupEdit* dialog) {
        // Leading and trailing blanks are typed, and the list shows "Science", so the name is
        // trimmed before it is stored.
        dialog->NameEdit()->setText("  Science ");
        dialog->BtnOkClick();
    });
    Page()->ActionNewGroupExecute();
    ASSERT_TRUE(create.Handled());
    EXPECT_EQ(Column(Groups(), 0), QStringList({"Maths", "Reading", "Science"}));

    ChooseGroup("Science");
    QString shownName;
    TModalAnswer<TFormGroupEdit> rename([&](TFormGroupEdit* dialog) {
        // Captures what the editor shows when it opens for a rename: the chosen group's current
        // name.
        shownName = dialog->NameEdit()->text();
        dialog->NameEdit()->setText("Physics");
        dialog->BtnOkClick();
    });
    Page()->ActionUpdateGroupExecute();
    ASSERT_TRUE(rename.Handled());
    EXPECT_EQ(shownName, "Science");
    EXPECT_EQ(Groups()->Cell(Groups()->CurrentRow(), 0), "Physics");
    // The app list's header follows the rename as well as the group row.
    EXPECT_EQ(Apps()->HeaderCaption(), "Physics");
    QStringList stored;
    for (const TGroupInfo& group : GetGroupList())
        stored.append(group.GroupName);
    // The stored groups come back in name order, with Science replaced by Physics.
    EXPECT_EQ(stored, QStringList({"Maths", "Physics", "Reading"}));

    // A cancelled rename changes nothing; without a chosen group nothing opens.
    TModalAnswer<TFormGroupEdit> cancel([](TFormGroupEdit* dialog) { dialog->reject(); });
    Page()->ActionUpdateGroupExecute();
    ASSERT_TRUE(cancel.Handled());
    EXPECT_EQ(Groups()->Cell(Groups()->CurrentRow(), 0), "Physics");
    // Reloading the group list leaves no row current, so the next update has no chosen group.
    Page()->LoadGroupList();
    // (A dialog opened by mistake would be met, and closed, inside the call.)
    TModalAnswer<TFormGroupEdit> none([](TFormGroupEdit* dialog) { dialog->reject(); });
    Page()->ActionUpdateGroupExecute();
    // Handled stays false, showing that no editor was opened.
    EXPECT_FALSE(none.Handled());
}

TEST_F(SettingGroupPage, DeletingCheckedAppsRemovesThemFromTheLibrary)
{
    ChooseGroup("Maths");
    // The row is found by caption rather than by index, so the check does not depend on row order.
    Apps()->SetRowChecked(RowOf(Apps(), "geometry.apk"), true);
    TModalScript script;
    script.AnswerMessage(idYes);
    Page()->ActionAppDeleteFromGroupExecute();
    // The deletion runs in the background; WaitFor returns once the form is no longer busy.
    ASSERT_TRUE(WaitFor([&] { return !m_Form->IsBusy(); }));
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptConfirmDelAppFromGroup());
    EXPECT_EQ(Column(Apps(), 0), QStringList({"algebra.apk"}));
    // Algebra stays in the store; the "0" query lists every remaining app.
    EXPECT_EQ(AppNamesOfGroup("0"), QStringList({"algebra.apk", "novels.apk", "tools.apk"}));
    EXPECT_FALSE(LibraryFiles().contains("[geometry].apk"));
    // Exactly three stored files remain after geometry's is removed.
    EXPECT_EQ(LibraryFiles().size(), 3);
}
