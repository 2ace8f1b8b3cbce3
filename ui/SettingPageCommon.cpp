/*
 * Helpers the settings pages share: building and filling app lists, running an app delete as a
 * library job and trimming the list by its results, and laying out command buttons and field
 * forms. RunAppDelete reads the app id and APK name by column index, so its list needs the columns
 * SetAppListColumns sets and the cell order LoadAppListInto writes. AddFieldPageButton measures
 * the labels of a form made by MakeFieldPage, so it comes after all the rows are added.
 */
#include "ui/SettingPageCommon.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <QPointer>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

void RemoveDoneRows(TCheckListPanel* list, const QList<int>& rows, const QList<TLibraryStepResult>& results)
{
    QList<int> removed;
    // Results are matched to rows by position, and rows beyond the last result stay. Example: rows
    // {4, 7, 9} with results ok, failed, ok remove rows 4 and 9.
    for (int i = 0; i < rows.size() && i < results.size(); ++i) {
        if (results[i].Ok())
            removed.append(rows[i]);
    }
    // The rows to remove are gathered first and handed over in one call, instead of being removed
    // one by one inside the loop.
    list->RemoveRows(removed);
}

void RunAppDelete(TSettingJobRunner* runner, TCheckListPanel* list, const QList<int>& rows,
                  const std::function<void()>& after)
{
    QList<TLibraryEntry> entries;
    for (int nRow : rows)
        entries.append(TLibraryEntry(list->Cell(nRow, alcAppId), list->Cell(nRow, alcApkName)));
    // The QPointer becomes null if the list is destroyed before the job ends. The callback then
    // does nothing, and after does not run.
    QPointer<TCheckListPanel> target(list);
    runner->Run(TLibraryJobKind::DeleteApps, entries, Tr(TTextId::SysSetProgressDeleteApp),
                [target, rows, after](const TLibraryJob& job) {
                    if (!target)
                        return;
                    RemoveDoneRows(target, rows, job.Results());
                    // after runs before the failure notice, so the list is already updated when
                    // the notice appears.
                    if (after)
                        after();
                    const QString notice =
                        LibraryFailureNotice(g_SrsLanguage->SysSetPromptDelAppFailed(), job.Results());
                    if (!notice.isEmpty())
                        ShowMsgBox(notice, mbOk, target);
                });
}

void SetAppListColumns(TCheckListPanel* list, const QString& name, int nNameWidth, const QString& group,
                       const QString& groupId, const QString& appId)
{
    // The group id and app id columns get width 0, so they stay out of sight while Cell can still
    // read them.
    list->SetColumns({{name, nNameWidth}, {group, 80}, {groupId, 0}, {appId, 0}});
}

void LoadAppListInto(TCheckListPanel* list, const QString& groupId, const QString& iconDir)
{
    list->Clear();
    // The default icon is made once for the whole list, not once per app that lacks a cached icon.
    const QIcon defaultIcon = UiIcon(TUiIcon::DefaultApp);
    const QList<TApkInfo> apps = GetLibraryAppList(groupId);
    for (const TApkInfo& app : apps) {
        QImage bitmap;
        // The result of LoadAppIcon chooses between the bitmap it filled and the default icon.
        const QIcon icon =
            LoadAppIcon(iconDir, app.AppInfo.PackageName, &bitmap) ? QIcon(QPixmap::fromImage(bitmap)) : defaultIcon;
        // The cell order must match TAppListColumn, since RunAppDelete reads alcAppId and
        // alcApkName by index.
        list->AddRow({app.ApkName, app.GroupName, app.GroupId, app.AppId}, icon);
    }
}

QPushButton* MakePageButton(const QString& text, QWidget* parent, bool bPrimary)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(UiMetric::CommandButtonHeight);
    button->setMinimumWidth(96);
    button->setCursor(Qt::PointingHandCursor);
    if (bPrimary)
        MarkPrimaryButton(button);
    return button;
}

QFormLayout* MakeFieldPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(18);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(16);
    layout->addLayout(form);
    return form;
}

QPushButton* AddFieldPageButton(QWidget* page, QFormLayout* form, const QString& text)
{
    auto* button = MakePageButton(text, page, true);
    button->setMinimumWidth(110);
    int nLabelWidth = 0;
    for (int n = 0; n < form->rowCount(); ++n)
        nLabelWidth = qMax(nLabelWidth, form->itemAt(n, QFormLayout::LabelRole)->sizeHint().width());
    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(nLabelWidth + form->horizontalSpacing());
    buttons->addWidget(button);
    buttons->addStretch(1);
    // The cast relies on the page's layout being the QVBoxLayout that MakeFieldPage created.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(buttons);
    layout->addStretch(1);
    return button;
}
