#include "SettingPageCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppBusiness.h"
#include "CheckListPanel.h"
#include "Log.h"
#include "SrsFunction.h"
#include "UiStyle.h"

QString LibraryEntryPath(const QString& dir, const QString& name)
{
    if (dir.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return dir + name;
}

bool ImportCopiedApk(const QString& appLibraryDir, const QString& apkName, const QString& iconDir)
{
    // AddApp writes "Insert app: ... failed!" itself when the row cannot be added
    // (the name is already in the library): the copy then keeps its plain name.
    if (!AddApp(QStringLiteral("0"), apkName, iconDir))
        return false;
    const QString copied = LibraryEntryPath(appLibraryDir, apkName);
    const QString stored = LibraryEntryPath(appLibraryDir, MakeStoreFileName(apkName));
    if (copied.isEmpty() || stored.isEmpty())
        return true;
    // A file left under the stored name by an earlier import whose row is gone would
    // otherwise keep the rename from happening, and installs would send that old file.
    if (QFileInfo::exists(stored) || QFileInfo(stored).isSymLink())
        QFile::remove(stored);
    if (!QFile::rename(copied, stored))
        KestroTrace(QStringLiteral("Rename app: %1 failed!").arg(apkName));
    return true;
}

void DeleteStoredApk(const QString& appLibraryDir, const QString& apkName)
{
    const QString stored = LibraryEntryPath(appLibraryDir, MakeStoreFileName(apkName));
    if (!stored.isEmpty())
        QFile::remove(stored);
}

void DeleteAppRows(TCheckListPanel* list, const QList<int>& rows, const QString& appLibraryDir,
                   const QString& failure)
{
    QList<int> removed;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QString caption = list->Cell(*it, alcApkName);
        if (DeleteApp(list->Cell(*it, alcAppId))) {
            DeleteStoredApk(appLibraryDir, caption);
            removed.append(*it);
        } else {
            KestroTrace(failure.arg(caption));
        }
    }
    list->RemoveRows(removed);
}

void SetAppListColumns(TCheckListPanel* list, const QString& name, int nNameWidth, const QString& group,
                       const QString& groupId, const QString& appId)
{
    list->SetColumns({{name, nNameWidth}, {group, 80}, {groupId, 0}, {appId, 0}});
}

void LoadAppListInto(TCheckListPanel* list, const QString& groupId, const QString& iconDir)
{
    list->Clear();
    const QIcon defaultIcon = UiIcon(TUiIcon::DefaultApp);
    const QList<TApkInfo> apps = GetLibraryAppList(groupId);
    for (const TApkInfo& app : apps) {
        QImage bitmap;
        const QIcon icon = LoadAppIcon(iconDir, app.AppInfo.PackageName, &bitmap)
            ? QIcon(QPixmap::fromImage(bitmap))
            : defaultIcon;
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
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(buttons);
    layout->addStretch(1);
    return button;
}
