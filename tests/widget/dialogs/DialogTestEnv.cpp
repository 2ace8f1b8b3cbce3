/*
 * Extends the shared widget-test environment with the task texts, with helpers that put real APKs
 * and files into the library, and with real mouse clicks on check lists and report lists. The
 * constructor applies the task texts only when the base environment came up. SetLanguage switches
 * both Config and the catalogue and then applies the texts again. The destructor empties the
 * global task list. ImportApk and AddLibraryFile write their file first and add the library record
 * only after that step succeeds.
 */
#include "DialogTestEnv.h"

#include <QCheckBox>
#include <QFile>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include "ui/CheckListPanel.h"

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/Config.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"

TDialogTestEnv::TDialogTestEnv(const QString& language) : TWidgetTestEnv(language)
{
    // Skipped when the base setup failed, so the failure reaches the test through Ok() and Error()
    // and nothing further runs.
    if (Ok())
        ApplyTaskTexts();
}

TDialogTestEnv::~TDialogTestEnv()
{
    // The task list is global and outlives this object; clearing it keeps tasks from one test out
    // of the next environment.
    g_TaskList.Clear();
}

void TDialogTestEnv::SetLanguage(const QString& code)
{
    // Config and catalogue are both switched before the task texts are applied again, so the
    // reapplied texts follow the new language.
    g_Config->SetLanguage(code);
    g_SrsLanguage->SetLanguage(code);
    ApplyTaskTexts();
}

QString TDialogTestEnv::ImportApk(const testsupport::TApkRecipe& recipe, const QString& apkName, const QString& groupId)
{
    QString error;
    // Built in the work directory; an empty path means failure, with the reason left in error.
    const QString built = testsupport::BuildApk(recipe, WorkDir(), apkName, &error);
    if (built.isEmpty())
        return error;
    const QString target = g_AppPaths.AppLibraryDir + apkName;
    // QFile::copy does not overwrite an existing file, so removing first lets a second import
    // under the same name replace it.
    QFile::remove(target);
    if (!QFile::copy(built, target))
        return QStringLiteral("cannot copy into the library: ") + target;
    if (!AddApp(groupId, apkName, g_AppPaths.AppIconPath))
        return QStringLiteral("AddApp refused ") + apkName;
    return QString();
}

bool TDialogTestEnv::AddLibraryFile(const QString& fileName, qint64 nBytes, const QString& sizeText)
{
    QFile file(g_AppPaths.FileLibraryDir + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content is nBytes of 'x'; the recorded size is sizeText as given and is not derived from
    // nBytes.
    file.write(QByteArray(nBytes, 'x'));
    file.close();
    return AddFileRecord(fileName, sizeText);
}

// Clicks the check indicator where the style draws it: builds an item option for column 0 of the
// row, asks the style for the indicator's sub-rect and clicks its centre in the viewport.
void ClickRowBox(TCheckListPanel* list, int nRow)
{
    QTreeWidget* view = list->List();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualItemRect(view->topLevelItem(nRow));
    // visualItemRect spans the whole row; the box sits in column 0, so the rect is cut to that
    // column's width.
    option.rect.setWidth(view->columnWidth(0));
    // The features must match what the item shows (check box, text, icon), or the style would
    // place the indicator elsewhere.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
                      | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize();
    option.widget = view;
    const QPoint centre = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

void ClickRow(TCheckListPanel* list, int nRow, int nColumn)
{
    ClickCell(list->List(), nRow, nColumn);
}

void ClickCell(QTreeView* view, int nRow, int nColumn)
{
    // Scrolling first puts the cell on screen, so its visual rect is a real point in the viewport.
    view->scrollTo(view->model()->index(nRow, nColumn));
    const QRect rect = view->visualRect(view->model()->index(nRow, nColumn));
    // Right part of the cell: clear of the check box and the icon.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 8, rect.center().y()));
}

void ClickSelectAll(TCheckListPanel* list)
{
    QTest::mouseClick(list->SelectAllBox(), Qt::LeftButton);
}

QImage IconImage(const QIcon& icon)
{
    // A null icon gives a null image, so two rows without icons compare equal.
    if (icon.isNull())
        return QImage();
    // A fixed 32 x 32 size at pixel ratio 1, converted to ARGB32, lets images from different icons
    // be compared pixel for pixel whatever the screen scaling.
    return icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage RowIconImage(TCheckListPanel* list, int nRow)
{
    return IconImage(list->List()->topLevelItem(nRow)->icon(0));
}

void MaybeSaveShot(QWidget* widget, const QString& name)
{
    SaveShotIfAsked("KESTRO_DIALOG_SHOTS", widget, name);
}
