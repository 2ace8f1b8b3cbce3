// The install, uninstall and distribute dialogs over a library of real APKs and files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "DialogTestEnv.h"
#include "ui/FormInstallApp.h"
#include "ui/FormSendFile.h"
#include "ui/FormUninstallApp.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

using testsupport::TApkRecipe;

// Builds an APK recipe; an empty icon list means the APK has no icon.
TApkRecipe Apk(const QString& package, const QString& label, const QString& version, QList<int> icons = {})
{
    TApkRecipe recipe;
    recipe.Package = package;
    recipe.Label = label;
    recipe.VersionName = version;
    recipe.IconDensities = icons;
    return recipe;
}

// The library of every test here: two groups and four apps; one with an icon,
// one without a label.
class AppLibrary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAppStyle(); }

    // Seeds three groups and four apps: chess has a density-160 icon, zeta is in no group ("0"),
    // bare has no label, and Empty holds no apps.
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        m_strGames = m_Env.AddGroup("Games");
        m_strOffice = m_Env.AddGroup("Office");
        m_strEmpty = m_Env.AddGroup("Empty");
        ASSERT_FALSE(m_strOffice.isEmpty());
        // Each tuple gives recipe, APK file name and group id; any failed import stops the test
        // with its reason.
        for (const auto& [recipe, apk, group] :
             {std::tuple{Apk("com.example.chess", "Chess", "2.1", {160}), "chess.apk", m_strGames},
              std::tuple{Apk("com.example.notes", "Notes", "1.0"), "notes.apk", m_strOffice},
              std::tuple{Apk("com.example.zeta", "Zeta", "3.0"), "zeta.apk", QString("0")},
              std::tuple{Apk("com.example.bare", "", "0.1"), "bare.apk", m_strOffice}}) {
            const QString error = m_Env.ImportApk(recipe, apk, group);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }

    template <typename TDialog>
    void Open(TDialog& dlg)
    {
        // The icon path is given before open().
        dlg.m_strAppIconPath = m_Env.AppIconPath();
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    static QStringList Column(TCheckListPanel* list, int nColumn)
    {
        QStringList cells;
        for (int n = 0; n < list->RowCount(); ++n)
            cells << list->Cell(n, nColumn);
        return cells;
    }

    // Index of the group's row in the dialog's group list.
    static int GroupRow(TFormAppSelectBase& dlg, const QString& name)
    {
        // A missing name gives -1; the cast turns Qt's size type into int.
        return int(Column(dlg.GroupList(), 0).indexOf(name));
    }

    // The "install again" tick shows whole between the app list and the command.
    static void ExpectInstallAgainFits(TFormInstallApp& dlg)
    {
        const QCheckBox* box = dlg.InstallAgainBox();
        ASSERT_TRUE(box->isVisible());
        // The box must be at least as wide as its size hint, or its text would be cut.
        EXPECT_GE(box->width(), box->sizeHint().width());
        // All three rectangles are mapped to dialog coordinates so their edges can be compared.
        const QRect boxRect(box->mapTo(&dlg, QPoint(0, 0)), box->size());
        const QRect listRect(dlg.AppList()->mapTo(&dlg, QPoint(0, 0)), dlg.AppList()->size());
        const QRect commandRect(dlg.CommandButton()->mapTo(&dlg, QPoint(0, 0)), dlg.CommandButton()->size());
        EXPECT_GE(boxRect.top(), listRect.bottom());
        EXPECT_LE(boxRect.bottom(), commandRect.top());
        EXPECT_TRUE(dlg.rect().contains(boxRect));
    }

    TDialogTestEnv m_Env{"EN"};
    QString m_strGames, m_strOffice, m_strEmpty;
};

TEST_F(AppLibrary, InstallDialogListsGroupsAndEveryAppWithIcons)
{
    TFormInstallApp dlg;
    Open(dlg);
    EXPECT_EQ(dlg.size(), QSize(634, 451));
    EXPECT_EQ(dlg.TitlePanel()->Caption(), g_SrsLanguage->InstallAppTitle());
    EXPECT_EQ(dlg.AllAppTab()->Text(), g_SrsLanguage->InstallAppMenuAllApp());
    EXPECT_EQ(dlg.AppGroupTab()->Text(), g_SrsLanguage->InstallAppMenuAppGroup());
    EXPECT_EQ(dlg.CommandButton()->text(), g_SrsLanguage->InstallAppBtnInstallApp());
    EXPECT_EQ(dlg.CommandButton()->height(), 37);
    EXPECT_TRUE(dlg.AllAppTab()->IsCurrent());
    EXPECT_FALSE(dlg.AppGroupTab()->IsCurrent());

    // Groups by name, ids in the hidden column.
    EXPECT_EQ(Column(dlg.GroupList(), 0), QStringList({"Empty", "Games", "Office"}));
    EXPECT_EQ(Column(dlg.GroupList(), 1), QStringList({m_strEmpty, m_strGames, m_strOffice}));
    EXPECT_TRUE(dlg.GroupList()->List()->isColumnHidden(1));

    // Apps by group id, then label: APK name, group name, group id, app id.
    TCheckListPanel* apps = dlg.AppList();
    EXPECT_EQ(apps->HeaderCaption(), g_SrsLanguage->InstallAppAllApp());
    EXPECT_EQ(apps->CounterText(), "Selected 0");
    // Zeta's group "0" puts it first; within Office, bare's empty label sorts before "Notes".
    EXPECT_EQ(Column(apps, 0), QStringList({"zeta.apk", "chess.apk", "bare.apk", "notes.apk"}));
    EXPECT_EQ(Column(apps, 1), QStringList({"", "Games", "Office", "Office"}));
    EXPECT_EQ(Column(apps, 2), QStringList({"0", m_strGames, m_strOffice, m_strOffice}));
    QStringList appIds;
    for (const TApkInfo& app : GetLibraryAppList("0"))
        appIds << app.AppId;
    // The hidden app-id column follows the order GetLibraryAppList("0") gives for the whole
    // library.
    EXPECT_EQ(Column(apps, 3), appIds);
    QTreeWidget* view = apps->List();
    EXPECT_EQ(view->columnWidth(0), 410);
    EXPECT_FALSE(view->isColumnHidden(1));
    EXPECT_TRUE(view->isColumnHidden(2));
    EXPECT_TRUE(view->isColumnHidden(3));
    EXPECT_EQ(view->headerItem()->text(0), g_SrsLanguage->InstallAppColAppName());
    EXPECT_EQ(view->headerItem()->text(1), g_SrsLanguage->InstallAppColAppGroup());

    // The app with a cached icon shows it; the others the generic app icon.
    const QImage generic = IconImage(UiIcon(TUiIcon::DefaultApp));
    const QImage chess = RowIconImage(apps, 1);
    ASSERT_FALSE(chess.isNull());
    // The centre pixel matches the colour the fixture paints into a density-160 icon.
    EXPECT_EQ(chess.pixelColor(16, 16), testsupport::ApkIconColor(160));
    for (int nRow : {0, 2, 3})
        EXPECT_EQ(RowIconImage(apps, nRow), generic) << nRow;

    // Sending again what a tablet already has: off unless the operator ticks it.
    EXPECT_EQ(dlg.InstallAgainBox()->text(), "Install again");
    EXPECT_FALSE(dlg.InstallAgainBox()->isChecked());
    EXPECT_TRUE(dlg.InstallAgainBox()->toolTip().contains("same version"));
    ExpectInstallAgainFits(dlg);
    MaybeSaveShot(&dlg, "dialog-install-app-en");
}

TEST_F(AppLibrary, GroupsAndTabsChooseWhatIsListed)
{
    TFormInstallApp dlg;
    Open(dlg);
    TCheckListPanel* apps = dlg.AppList();

    // Ticks are dropped when another group is shown.
    ClickSelectAll(apps);
    EXPECT_EQ(apps->CounterText(), "Selected 4");

    // Showing a group also moves the highlight to the group tab and drops every tick.
    ClickRow(dlg.GroupList(), GroupRow(dlg, "Office"));
    EXPECT_EQ(apps->HeaderCaption(), "Office");
    EXPECT_EQ(Column(apps, 0), QStringList({"bare.apk", "notes.apk"}));
    EXPECT_EQ(apps->CounterText(), "Selected 0");
    EXPECT_FALSE(apps->IsSelectAllChecked());
    EXPECT_EQ(apps->CheckedCount(), 0);
    EXPECT_TRUE(dlg.AppGroupTab()->IsCurrent());
    EXPECT_FALSE(dlg.AllAppTab()->IsCurrent());

    // The group tab only takes the highlight.
    QTest::mouseClick(dlg.AllAppTab(), Qt::LeftButton);
    EXPECT_EQ(apps->HeaderCaption(), g_SrsLanguage->InstallAppAllApp());
    EXPECT_EQ(apps->RowCount(), 4);
    // Clicking the group tab only moves the highlight; the four rows stay.
    QTest::mouseClick(dlg.AppGroupTab(), Qt::LeftButton);
    EXPECT_TRUE(dlg.AppGroupTab()->IsCurrent());
    EXPECT_EQ(apps->RowCount(), 4);

    // The same group again after the all-apps tab lists it again.
    ClickRow(dlg.GroupList(), GroupRow(dlg, "Office"));
    QTest::mouseClick(dlg.AllAppTab(), Qt::LeftButton);
    // Choosing the same group again after the all-apps tab must list it again, even though that
    // group row was already current.
    ClickRow(dlg.GroupList(), GroupRow(dlg, "Office"));
    EXPECT_EQ(apps->HeaderCaption(), "Office");
    EXPECT_EQ(apps->RowCount(), 2);

    // An empty group: select-all on no rows counts 0.
    ClickRow(dlg.GroupList(), GroupRow(dlg, "Empty"));
    EXPECT_EQ(apps->RowCount(), 0);
    ClickSelectAll(apps);
    EXPECT_EQ(apps->CounterText(), "Selected 0");

    // Keyboard: moving through the groups shows each one.
    dlg.GroupList()->List()->setFocus();
    // The current row is set directly; Down then moves to the next group by name, from Empty to
    // Games.
    dlg.GroupList()->SetCurrentRow(GroupRow(dlg, "Empty"));
    QTest::keyClick(dlg.GroupList()->List(), Qt::Key_Down);
    EXPECT_EQ(apps->HeaderCaption(), "Games");
    EXPECT_EQ(Column(apps, 0), QStringList({"chess.apk"}));
}

TEST_F(AppLibrary, TickingRowsOneByOneTicksSelectAll)
{
    TFormInstallApp dlg;
    Open(dlg);
    TCheckListPanel* apps = dlg.AppList();
    // Select-all stays unticked until the fourth row is ticked.
    for (int nRow = 0; nRow < 4; ++nRow) {
        EXPECT_FALSE(apps->IsSelectAllChecked()) << nRow;
        ClickRowBox(apps, nRow);
    }
    EXPECT_TRUE(apps->IsSelectAllChecked());
    EXPECT_EQ(apps->CounterText(), "Selected 4");
    // Unticking any one row clears select-all and lowers the count.
    ClickRowBox(apps, 2);
    EXPECT_FALSE(apps->IsSelectAllChecked());
    EXPECT_EQ(apps->CounterText(), "Selected 3");
}

TEST_F(AppLibrary, InstallCommandCollectsTickedApkNamesInListOrder)
{
    TFormInstallApp dlg;
    Open(dlg);
    {
        // With nothing ticked, the command shows a prompt, stays open and collects nothing.
        TModalScript script;
        script.AnswerMessage(idOk);
        QTest::mouseClick(dlg.CommandButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->InstallAppPromptSelInstallApp());
        EXPECT_EQ(script.Requests()[0].Flags, 64);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.m_FileList.isEmpty());
    }
    // Ticked in reverse order; the result follows list order (chess on row 1, notes on row 3), not
    // click order.
    ClickRowBox(dlg.AppList(), 3);
    ClickRowBox(dlg.AppList(), 1);
    TModalScript script;
    QTest::mouseClick(dlg.CommandButton(), Qt::LeftButton);
    EXPECT_EQ(script.Requests().size(), 0);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_FileList, QStringList({"chess.apk", "notes.apk"}));
}

TEST_F(AppLibrary, UninstallDialogShowsLabelsVersionsAndCollectsPackages)
{
    TFormUninstallApp dlg;
    Open(dlg);
    EXPECT_EQ(dlg.TitlePanel()->Caption(), g_SrsLanguage->UninstallAppTitle());
    EXPECT_EQ(dlg.CommandButton()->text(), g_SrsLanguage->UninstallAppBtnUninstallApp());
    TCheckListPanel* apps = dlg.AppList();
    EXPECT_EQ(apps->HeaderCaption(), g_SrsLanguage->UninstallAppGroupAppTitle());
    QTreeWidget* view = apps->List();
    EXPECT_EQ(view->columnWidth(0), 340);
    EXPECT_EQ(view->columnWidth(1), 70);
    EXPECT_TRUE(view->isColumnHidden(3));
    EXPECT_EQ(view->headerItem()->text(1), g_SrsLanguage->UninstallAppColAppVer());
    // The app without a label shows its package name.
    EXPECT_EQ(Column(apps, 0), QStringList({"Zeta", "Chess", "com.example.bare", "Notes"}));
    EXPECT_EQ(Column(apps, 1), QStringList({"3.0", "2.1", "0.1", "1.0"}));
    EXPECT_EQ(Column(apps, 2), QStringList({"", "Games", "Office", "Office"}));
    EXPECT_EQ(Column(apps, 3),
              QStringList({"com.example.zeta", "com.example.chess", "com.example.bare", "com.example.notes"}));
    MaybeSaveShot(&dlg, "dialog-uninstall-app-en");

    {
        TModalScript script;
        // Called directly; with nothing ticked it prompts and stays open.
        dlg.BtnCommandClick();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->UninstallAppPromptPleaseSelUninstallApp());
        EXPECT_TRUE(dlg.isVisible());
    }
    // The Office group, then select-all, gives both Office packages in list order.
    ClickRow(dlg.GroupList(), GroupRow(dlg, "Office"));
    ClickSelectAll(apps);
    QTest::mouseClick(dlg.CommandButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(dlg.m_PackageList, QStringList({"com.example.bare", "com.example.notes"}));
}

TEST_F(AppLibrary, ClosingWithoutChoosingIsCancel)
{
    for (bool bEscape : {true, false}) {
        SCOPED_TRACE(bEscape ? "Escape" : "close");
        TFormInstallApp install;
        Open(install);
        // A row is ticked in each dialog, so the empty lists afterwards show that cancelling
        // discards ticks.
        ClickRowBox(install.AppList(), 0);
        TFormUninstallApp uninstall;
        Open(uninstall);
        ClickRowBox(uninstall.AppList(), 0);
        // Both dialogs are open at once and are closed one after the other, by the same means.
        for (QDialog* dlg : {static_cast<QDialog*>(&install), static_cast<QDialog*>(&uninstall)}) {
            if (bEscape)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                dlg->close();
            EXPECT_EQ(dlg->result(), 2);
        }
        EXPECT_TRUE(install.m_FileList.isEmpty());
        EXPECT_TRUE(uninstall.m_PackageList.isEmpty());
    }
}

TEST_F(AppLibrary, ChineseCaptions)
{
    // Switched after the fixture seeded the library, so the library stays as it was.
    m_Env.SetLanguage("CN");
    TFormUninstallApp dlg;
    Open(dlg);
    EXPECT_EQ(dlg.AppList()->CounterText(), QString::fromUtf8("已选0个"));
    EXPECT_EQ(dlg.AllAppTab()->Text(), QString::fromUtf8("全部App"));
    MaybeSaveShot(&dlg, "dialog-uninstall-app-cn");
    TFormInstallApp install;
    Open(install);
    ClickRow(install.GroupList(), GroupRow(install, "Office"));
    // A group is chosen and a row ticked before checking that the box with the Chinese text still
    // fits.
    ClickRowBox(install.AppList(), 1);
    EXPECT_EQ(install.InstallAgainBox()->text(), QString::fromUtf8("再次安装"));
    EXPECT_TRUE(install.InstallAgainBox()->toolTip().contains(QString::fromUtf8("版本相同")));
    ExpectInstallAgainFits(install);
    MaybeSaveShot(&install, "dialog-install-app-cn");
}

// ---- Distribute ------------------------------------------------------------------

class FileLibrary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAppStyle(); }
    void SetUp() override { ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString(); }

    TDialogTestEnv m_Env{"EN"};
};

TEST_F(FileLibrary, ListsFilesByNameWithKindIconsAndStoredSizes)
{
    // Name, size text as stored, the kind its icon shows.
    const struct
    {
        const char* Name;
        const char* Size;
        TResType Kind;
    } files[] = {
        {"lesson.mp4", "12.50 MB", rtVideo}, {"manual.pdf", "2.00 MB", rtPdf},         {"notes.txt", "120 B", rtTxt},
        {"photos", "0", rtFolder},           {"Report 2024.docx", "40.00 KB", rtWord},
    };
    for (const auto& f : files) {
        // The folder is made as a directory; the others are 16-byte files stored with size texts
        // that differ from 16 bytes, so the list must show the stored text.
        if (f.Kind == rtFolder)
            ASSERT_TRUE(QDir().mkpath(m_Env.ProgramDir().FileLibraryDir() + f.Name));
        else
            ASSERT_TRUE(m_Env.AddLibraryFile(f.Name, 16, f.Size));
        // The folder's record is added separately, after its directory exists.
        if (f.Kind == rtFolder)
            ASSERT_TRUE(AddFileRecord(f.Name, f.Size));
    }

    TFormSendFile dlg;
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.size(), QSize(794, 571));
    EXPECT_EQ(dlg.TitlePanel()->Caption(), g_SrsLanguage->SendFileTitle());
    TCheckListPanel* list = dlg.FileList();
    EXPECT_EQ(list->HeaderCaption(), g_SrsLanguage->SendFileAllFile());
    EXPECT_EQ(list->CounterText(), "Selected 0");
    EXPECT_EQ(list->List()->columnWidth(0), 676);
    EXPECT_EQ(dlg.CommandButton()->height(), 37);
    EXPECT_EQ(dlg.CommandButton()->text(), g_SrsLanguage->SendFileBtnSendFile());

    // By name as the library orders it (byte order).
    QStringList names;
    // In byte order, "Report 2024.docx" (capital R) comes before the lowercase names, so it is row
    // 0.
    for (const TFileInfo& f : GetFileList())
        names << f.FileName;
    ASSERT_EQ(list->RowCount(), int(std::size(files)));
    const QList<QIcon> kinds = FileKindIconList();
    for (int nRow = 0; nRow < list->RowCount(); ++nRow) {
        SCOPED_TRACE(list->Cell(nRow, 0).toStdString());
        EXPECT_EQ(list->Cell(nRow, 0), names.at(nRow));
        // Rows follow library order, not table order, so each row's entry is found by name.
        const auto* f = std::find_if(std::begin(files), std::end(files),
                                     [&](const auto& x) { return list->Cell(nRow, 0) == x.Name; });
        ASSERT_NE(f, std::end(files));
        EXPECT_EQ(list->Cell(nRow, 1), f->Size);
        // FileKindIconList is indexed by the kind value, so each row's icon is compared with the
        // icon for its kind.
        EXPECT_EQ(RowIconImage(list, nRow), IconImage(kinds.at(int(f->Kind))));
    }
    MaybeSaveShot(&dlg, "dialog-send-file-en");

    {
        TModalScript script;
        QTest::mouseClick(dlg.CommandButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SendFilePromptPleaseSelSendFile());
        EXPECT_TRUE(dlg.isVisible());
    }
    // Rows 4 and 0 are ticked; the result comes back in list order, row 0 first.
    ClickRowBox(list, 4);
    ClickRowBox(list, 0);
    EXPECT_EQ(list->CounterText(), "Selected 2");
    QTest::mouseClick(dlg.CommandButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(dlg.m_FileList, QStringList({names.at(0), names.at(4)}));
}

TEST_F(FileLibrary, EmptyLibraryAndCancel)
{
    TFormSendFile dlg;
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.FileList()->RowCount(), 0);
    // Select-all on an empty library ticks nothing and counts 0.
    ClickSelectAll(dlg.FileList());
    EXPECT_EQ(dlg.FileList()->CounterText(), "Selected 0");
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_TRUE(dlg.m_FileList.isEmpty());
}

}  // namespace
