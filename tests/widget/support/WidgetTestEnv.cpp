#include "WidgetTestEnv.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "AppBusiness.h"
#include "AppPaths.h"
#include "Config.h"
#include "DbMain.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

TWidgetTestEnv::TWidgetTestEnv(const QString& language)
    : m_Dir(std::make_unique<TProgramDirFixture>(language))
{
    if (!m_Dir->Ok()) {
        m_strError = m_Dir->Error();
        return;
    }
    if (!m_LocalData.isValid() || !m_Work.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    if (!g_Db.ConnectDb(m_Dir->DbFile())) {
        m_strError = QStringLiteral("cannot open ") + m_Dir->DbFile();
        return;
    }
    g_Config = new TConfig(m_Dir->Dir());
    g_SrsLanguage = new TSrsLanguage(m_Dir->Dir());
    g_SrsLanguage->SetLanguage(g_Config->Language());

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

TWidgetTestEnv::~TWidgetTestEnv()
{
    g_Db.DisconnectDb();
    delete g_SrsLanguage;
    g_SrsLanguage = nullptr;
    delete g_Config;
    g_Config = nullptr;
    g_AppPaths = TAppPaths();
    SetAppLibraryDir(QString());
    SetToolsDir(QString());
}

QString TWidgetTestEnv::AppIconPath() const
{
    return g_AppPaths.AppIconPath;
}

QString TWidgetTestEnv::AddGroup(const QString& name)
{
    if (!::AddGroup(name))
        return QString();
    for (const TGroupInfo& group : GetGroupList()) {
        if (group.GroupName == name)
            return group.GroupId;
    }
    return QString();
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

void SaveShotIfAsked(const char* envVar, QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable(envVar);
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
