#include "DialogTestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include "CheckListPanel.h"

#include "AppBusiness.h"
#include "AppPaths.h"
#include "Config.h"
#include "DbMain.h"
#include "SrsLanguage.h"
#include "TaskList.h"
#include "UiStyle.h"

TDialogTestEnv::TDialogTestEnv(const QString& language)
    : m_Dir(std::make_unique<TProgramDirFixture>(language))
{
    if (!m_Dir->Ok()) {
        m_strError = m_Dir->Error();
        return;
    }
    if (!m_LocalData.isValid() || !m_Build.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    if (!Db.ConnectDb(m_Dir->DbFile())) {
        m_strError = QStringLiteral("cannot open ") + m_Dir->DbFile();
        return;
    }
    g_Config = new TConfig(m_Dir->Dir());
    g_SrsLanguage = new TSrsLanguage(m_Dir->Dir());
    g_SrsLanguage->SetLanguage(g_Config->Language());
    ApplyTaskTexts();

    const QString dir = m_Dir->Dir();
    g_AppPaths = TAppPaths();
    g_AppPaths.ProgramDir = dir;
    g_AppPaths.LocalDataDir = m_LocalData.path() + QStringLiteral("/Kestro/");
    g_AppPaths.DeviceImagePath = m_LocalData.path() + QStringLiteral("/device_thumb/");
    g_AppPaths.AppIconPath = g_AppPaths.LocalDataDir + QStringLiteral("app_icon/");
    g_AppPaths.PathName = g_Config->PathName();
    g_AppPaths.AppLibraryDir = m_Dir->AppLibraryDir();
    g_AppPaths.FileLibraryDir = m_Dir->FileLibraryDir();
    g_AppPaths.DbFile = m_Dir->DbFile();
    g_AppPaths.ConfigFile = m_Dir->ConfigFile();
    g_AppPaths.ToolsDir = m_Dir->ToolsDir();
    for (const QString& path : {g_AppPaths.DeviceImagePath, g_AppPaths.AppIconPath, g_AppPaths.AppLibraryDir,
                                g_AppPaths.FileLibraryDir})
        QDir().mkpath(path);
    SetAppLibraryDir(g_AppPaths.AppLibraryDir);
    SetToolsDir(g_AppPaths.ToolsDir);
}

TDialogTestEnv::~TDialogTestEnv()
{
    Db.DisconnectDb();
    delete g_SrsLanguage;
    g_SrsLanguage = nullptr;
    delete g_Config;
    g_Config = nullptr;
    g_AppPaths = TAppPaths();
    g_TaskList.Clear();
}

QString TDialogTestEnv::AppIconPath() const
{
    return g_AppPaths.AppIconPath;
}

void TDialogTestEnv::SetLanguage(const QString& code)
{
    g_Config->SetLanguage(code);
    g_SrsLanguage->SetLanguage(code);
    ApplyTaskTexts();
}

QString TDialogTestEnv::ImportApk(const testsupport::TApkSpec& spec, const QString& apkName, const QString& groupId)
{
    QString error;
    const QString built = testsupport::BuildApk(spec, m_Build.path(), apkName, &error);
    if (built.isEmpty())
        return error;
    const QString target = g_AppPaths.AppLibraryDir + apkName;
    QFile::remove(target);
    if (!QFile::copy(built, target))
        return QStringLiteral("cannot copy into the library: ") + target;
    if (!AddApp(groupId, apkName, g_AppPaths.AppIconPath))
        return QStringLiteral("AddApp refused ") + apkName;
    return QString();
}

QString TDialogTestEnv::AddGroup(const QString& name)
{
    if (!::AddGroup(name))
        return QString();
    for (const TGroupInfo& group : GetGroupList()) {
        if (group.GroupName == name)
            return group.GroupId;
    }
    return QString();
}

bool TDialogTestEnv::AddLibraryFile(const QString& fileName, qint64 nBytes, const QString& sizeText)
{
    QFile file(g_AppPaths.FileLibraryDir + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray(nBytes, 'x'));
    file.close();
    return AddFileRecord(fileName, sizeText);
}

void ClickRowBox(TCheckListPanel* list, int nRow)
{
    QTreeWidget* view = list->List();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualItemRect(view->topLevelItem(nRow));
    option.rect.setWidth(view->columnWidth(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
                      | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize();
    option.widget = view;
    const QPoint centre = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

void ClickRow(TCheckListPanel* list, int nRow, int nColumn)
{
    QTreeWidget* view = list->List();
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
    if (icon.isNull())
        return QImage();
    return icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage RowIconImage(TCheckListPanel* list, int nRow)
{
    return IconImage(list->List()->topLevelItem(nRow)->icon(0));
}

void EnsureAppStyle()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplyAppStyle(*app);
}

void MaybeSaveShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("KESTRO_DIALOG_SHOTS");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
