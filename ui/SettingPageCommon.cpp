#include "SettingPageCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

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
