// The dialog's frame: its menu switches pages and marks exactly one entry, each
// entry reloads what its page shows, every caption comes from the catalogue in
// the language chosen, and showing the dialog fills the pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "usb/DeviceNumbers.h"
#include "ui/FormSetting.h"
#include "ui/MenuEntry.h"
#include "ui/SettingPageApp.h"
#include "ui/SettingPageDeviceNo.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingPageGroup.h"
#include "ui/SettingPageOptions.h"
#include "ui/SettingPagePassword.h"
#include "SettingTestEnv.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

// Reads the caption of column nColumn from the header item of the tree widget inside a check-list
// panel, so column captions can be compared with catalogue entries.
QString HeaderText(TCheckListPanel* list, int nColumn)
{
    return list->List()->headerItem()->text(nColumn);
}

}  // namespace

// Drives the menu with real mouse clicks and, after each click, checks the current page and the
// mark on every entry.
TEST(SettingForm, MenuEntriesSwitchPagesAndMarkExactlyOneEntry)
{
    TSettingTestEnv env;
    // ASSERT stops the test with the environment's own error text, so no form is built over a
    // half-prepared setup.
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TFormSetting form;
    form.show();
    // Once shown, the dialog starts on the app page.
    EXPECT_EQ(form.CurrentPage(), int(TFormSetting::spAppManage));

    // Clicked in an order that leaves and revisits pages.
    for (int nPage : {3, 1, 5, 0, 4, 2, 0}) {
        // Adds the clicked page number to any failure reported inside this pass of the loop.
        SCOPED_TRACE(nPage);
        TMenuEntry* entry = form.MenuEntry(nPage);
        // QTest sends the click to the entry's centre, so it goes through the entry's own mouse
        // handling, unlike the direct clicked() calls in the other tests.
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        EXPECT_EQ(form.CurrentPage(), nPage);
        // Every entry is checked, not only the clicked one, so a mark left behind on an earlier
        // page (page 0 is visited twice) fails and reports its index.
        for (int n = 0; n < TFormSetting::spPageCount; ++n)
            EXPECT_EQ(form.MenuEntry(n)->IsCurrent(), n == nPage) << n;
    }
}

// Seeds the library, a device number and a setting before the form exists, then checks that
// showing the dialog reads them and that choosing a menu entry again reads them anew.
TEST(SettingForm, ShowingAndMenuEntriesLoadWhatThePagesShow)
{
    TSettingTestEnv env;
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    testsupport::TApkRecipe recipe;
    recipe.Label = "Clock";
    const QString apk = env.BuildApk(recipe, "clock.apk");
    // BuildApk returns an empty path when it cannot build the package.
    ASSERT_FALSE(apk.isEmpty());
    ASSERT_TRUE(QFile::copy(apk, g_AppPaths.AppLibraryDir + "clock.apk"));
    // AddApp is given only the file name, so the built package is first copied under that name
    // into AppLibraryDir.
    ASSERT_TRUE(AddApp("0", "clock.apk", env.AppIconPath()));
    ASSERT_TRUE(SaveDeviceNumber("SER-1", "8"));
    // 42 differs from the 10 the box holds before loading, so seeing 42 after show proves the
    // setting was read.
    ASSERT_TRUE(Settings().Set(TSettingKey::ThreadCount, 42));

    TFormSetting form;
    // The icon path is set before show because showing is what loads the pages.
    form.m_strAppIconPath = env.AppIconPath();
    // Nothing is read before the dialog is shown.
    EXPECT_EQ(form.PageApp()->AppList()->RowCount(), 0);
    // 10 is the spin box's value while nothing has been loaded.
    EXPECT_EQ(form.PageOptions()->ThreadCountBox()->value(), 10);
    form.show();
    EXPECT_EQ(form.PageApp()->AppList()->RowCount(), 1);
    EXPECT_EQ(form.PageOptions()->ThreadCountBox()->value(), 42);
    // Column 1 of the device grid holds the serial saved above.
    EXPECT_EQ(form.PageDeviceNo()->Grid()->item(0, 1)->text(), "SER-1");

    // Library changes made elsewhere appear when the entry is chosen again.
    ASSERT_TRUE(AddFileRecord("sheet.xls", "1.00K"));
    ASSERT_TRUE(AddGroup("Tools"));
    // Deletes the only app by the value its row shows in column 3, without going through the page.
    ASSERT_TRUE(DeleteApp(form.PageApp()->AppList()->Cell(0, 3)));
    // clicked() is emitted directly, so the page reloads inside this call and the counts below can
    // be read at once.
    form.MenuEntry(TFormSetting::spFileManage)->clicked();
    EXPECT_EQ(form.PageFile()->FileList()->RowCount(), 1);
    form.MenuEntry(TFormSetting::spGroupManage)->clicked();
    EXPECT_EQ(form.PageGroup()->GroupList()->RowCount(), 1);
    // The group page's app list is empty because the only app was deleted above.
    EXPECT_EQ(form.PageGroup()->GroupAppList()->RowCount(), 0);
    form.MenuEntry(TFormSetting::spAppManage)->clicked();
    // The app list, filled at show, drops to 0 rows, so choosing an entry reloads its page rather
    // than only the first showing.
    EXPECT_EQ(form.PageApp()->AppList()->RowCount(), 0);
}

// Each parameter is a language code that the test environment is built with.
class SettingFormTexts : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SettingFormTexts, EveryCaptionComesFromTheCatalogueOfTheLanguage)
{
    TSettingTestEnv env(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TFormSetting form;
    form.show();
    // After the environment is set up, the global catalogue holds the texts of the chosen
    // language.
    const TSrsLanguage& t = *g_SrsLanguage;
    // The English catalogue differs from the built-in Chinese texts, so reading the
    // wrong entry or a built-in default shows.
    EXPECT_EQ(form.windowTitle(), t.SysSetTitle());
    EXPECT_EQ(form.TitlePanel()->Caption(), t.SysSetTitle());
    // The captions are listed in page-index order, so menu[n] is the caption entry n must show.
    const QStringList menu = {t.SysSetMenuAppManage(), t.SysSetMenuGroupManage(),    t.SysSetMenuFileManage(),
                              t.SysSetMenuSetting(),   t.SysSetMenuModifyPassword(), t.SysSetMenuDeviceNo()};
    for (int n = 0; n < TFormSetting::spPageCount; ++n)
        EXPECT_EQ(form.MenuEntry(n)->Text(), menu[n]);

    TCheckListPanel* apps = form.PageApp()->AppList();
    EXPECT_EQ(apps->HeaderCaption(), t.SysSetAllApp());
    // The counter is filled with 0 because nothing is checked yet.
    EXPECT_EQ(apps->CounterText(), FormatText(t.SysSetSelAppCount(), 0));
    EXPECT_EQ(HeaderText(apps, 0), t.SysSetColAppNameTab1());
    EXPECT_EQ(HeaderText(apps, 1), t.SysSetColAppGroupTab1());
    EXPECT_EQ(form.PageApp()->ImportButton()->text(), t.SysSetBtnImportApp());
    EXPECT_EQ(form.PageApp()->DeleteButton()->text(), t.SysSetBtnDelApp());

    TSettingPageGroup* group = form.PageGroup();
    EXPECT_EQ(group->AllAppTab()->Text(), t.SysSetMenuAllApp());
    EXPECT_EQ(group->AppGroupTab()->Text(), t.SysSetMenuAppGroup());
    EXPECT_EQ(group->GroupAppList()->HeaderCaption(), t.SysSetGroupAppTitle());
    EXPECT_EQ(group->GroupAppList()->CounterText(), FormatText(t.SysSetSelGroupAppCount(), 0));
    EXPECT_EQ(HeaderText(group->GroupAppList(), 0), t.SysSetColAppNameTab2());
    EXPECT_EQ(group->CreateGroupButton()->text(), t.SysSetBtnCreateGroup());
    EXPECT_EQ(group->UpdateGroupButton()->text(), t.SysSetBtnUpdateGroup());
    EXPECT_EQ(group->DeleteGroupButton()->text(), t.SysSetBtnDelGroup());
    EXPECT_EQ(group->AddToGroupButton()->text(), t.SysSetBtnAppAddToGroup());
    EXPECT_EQ(group->DeleteAppButton()->text(), t.SysSetBtnAppDelFromGroup());

    TSettingPageFile* file = form.PageFile();
    EXPECT_EQ(file->FileList()->HeaderCaption(), t.SysSetAllFile());
    EXPECT_EQ(HeaderText(file->FileList(), 0), t.SysSetColFileName());
    EXPECT_EQ(HeaderText(file->FileList(), 1), t.SysSetColFileSize());
    EXPECT_EQ(file->ImportFileButton()->text(), t.SysSetBtnImportFile());
    EXPECT_EQ(file->ImportPathButton()->text(), t.SysSetBtnImportPath());
    EXPECT_EQ(file->DeleteButton()->text(), t.SysSetBtnDelFile());

    // The options page's confirm button and the password page's confirm button both use
    // SysSetModifyPwd.
    EXPECT_EQ(form.PageOptions()->ConfirmButton()->text(), t.SysSetModifyPwd());
    EXPECT_EQ(form.PagePassword()->ConfirmButton()->text(), t.SysSetModifyPwd());
    EXPECT_EQ(form.PageDeviceNo()->ClearAllButton()->text(), t.SysSetBtnClearAll());
    EXPECT_EQ(form.PageDeviceNo()->Grid()->horizontalHeaderItem(1)->text(), t.SysSetGridTitleDeviceId());

    // The labels of the two form pages.
    QStringList labels;
    // The casts give both pages one element type, which the braced list needs.
    for (QWidget* page : {static_cast<QWidget*>(form.PageOptions()), static_cast<QWidget*>(form.PagePassword())})
        for (const QLabel* label : page->findChildren<QLabel*>())
            labels.append(label->text());
    // Only presence is checked, so the order of the labels and any extra labels do not matter.
    for (const QString& text : {t.SysSetSettingThreadCount(), t.SysSetSettingResPathName(), t.SysSetOriginalPwd(),
                                t.SysSetNewPwd(), t.SysSetConfirmPwd()})
        EXPECT_TRUE(labels.contains(text)) << text.toStdString();

    // Nothing is cut short: every menu caption (bold while current) and every button
    // fits its text.
    for (int nPage = 0; nPage < TFormSetting::spPageCount; ++nPage) {
        TMenuEntry* entry = form.MenuEntry(nPage);
        // Making the entry current is what draws its caption bold, so the width is measured with a
        // bold copy of its font.
        entry->clicked();
        QFont bold = entry->font();
        bold.setBold(true);
        EXPECT_GE(entry->LabelRect().width(), QFontMetrics(bold).horizontalAdvance(entry->Text()))
            << entry->Text().toStdString();
        // Only visible buttons are checked; buttons of hidden pages are skipped here and checked
        // on the pass where their page is current.
        for (const QPushButton* button : form.findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            }
        }
    }
}

// Runs the caption test once with "CN" and once with "EN".
INSTANTIATE_TEST_SUITE_P(Languages, SettingFormTexts, ::testing::Values("CN", "EN"));
