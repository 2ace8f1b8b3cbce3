#pragma once
// What the main window sets up before any dialog opens, for dialog tests that
// run without one: the shared widget-test environment plus the task texts, and
// the library items and list clicks the dialog tests need.
//
//   TDialogTestEnv env("EN");
//   ASSERT_TRUE(env.Ok()) << env.Error();
//   env.ImportApk(recipe, "a.apk");   // a real APK built, copied into the library and added
#include <QIcon>
#include <QImage>
#include <QString>

#include "ApkFixture.h"
#include "WidgetTestEnv.h"

class QWidget;
class QTreeView;
class TCheckListPanel;

class TDialogTestEnv : public TWidgetTestEnv
{
public:
    explicit TDialogTestEnv(const QString& language = QStringLiteral("CN"));
    ~TDialogTestEnv() override;

    // Switches the catalogue (and Config.ini) to another language.
    void SetLanguage(const QString& code);

    // Builds the APK, copies it into the app library under apkName and adds it to
    // groupId ("0": no group). Empty text on success, else why it failed.
    QString ImportApk(const testsupport::TApkRecipe& recipe, const QString& apkName, const QString& groupId = "0");
    // A file of the given size in the file library, recorded with sizeText.
    bool AddLibraryFile(const QString& fileName, qint64 nBytes, const QString& sizeText);
};

using testsupport::WaitFor;

// Real mouse clicks on a shown list: on a row's check box, on a row's text
// (column nColumn), and on the select-all box.
void ClickRowBox(TCheckListPanel* list, int nRow);
void ClickRow(TCheckListPanel* list, int nRow, int nColumn = 0);
// A click on the cell of any report list (row and column of its model).
void ClickCell(QTreeView* view, int nRow, int nColumn = 0);
void ClickSelectAll(TCheckListPanel* list);

// The image of a row's icon at 32 x 32 (null image when the row has none).
QImage RowIconImage(TCheckListPanel* list, int nRow);
// The same image for an icon.
QImage IconImage(const QIcon& icon);

// A widget rendered to a PNG when KESTRO_DIALOG_SHOTS names a folder (for people
// to look at; tests never compare images).
void MaybeSaveShot(QWidget* widget, const QString& name);
