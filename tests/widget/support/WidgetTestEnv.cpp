/*
 * Builds the shared environment for widget tests: a program folder fixture, two private temporary
 * folders, and a TProgramContext started on them with the device layer off. Success is judged by
 * whether g_Db connected. The file also adds a group-id lookup, a once-only style step and
 * optional screenshot saving.
 */
#include "WidgetTestEnv.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "app/ProgramContext.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

TWidgetTestEnv::TWidgetTestEnv(const QString& language) : m_Dir(std::make_unique<TProgramDirFixture>(language))
{
    if (!m_Dir->Ok()) {
        m_strError = m_Dir->Error();
        return;
    }
    // The temporary folders are members, constructed before this body runs, so they are only
    // checked here.
    if (!m_LocalData.isValid() || !m_Work.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    TProgramOptions options;
    options.ProgramDir = m_Dir->Dir();
    // Local data and device thumbnails go under the private folder. Both paths end in '/'.
    options.LocalDataDir = m_LocalData.path() + QStringLiteral("/Kestro/");
    options.DeviceImageDir = m_LocalData.path() + QStringLiteral("/device_thumb/");
    options.Devices = false;
    m_Program = std::make_unique<TProgramContext>(options);
    m_Program->Start();
    // Start() reports nothing itself, so the database connection is used as the sign that the
    // program came up.
    if (!g_Db.IsConnected())
        m_strError = QStringLiteral("cannot open ") + m_Dir->DbFile();
}

// The destructor is defined here because TProgramContext is only forward-declared in the header.
// Members go in reverse order: the program first, then the temporary folders, then the program
// folder.
TWidgetTestEnv::~TWidgetTestEnv() = default;

QString TWidgetTestEnv::AppIconPath() const
{
    return g_AppPaths.AppIconPath;
}

QString TWidgetTestEnv::AddGroup(const QString& name)
{
    // The new group's id is found by name afterwards. With duplicate names, the first matching
    // group in list order is returned.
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
    // The static flag makes this once per process. It is set before the style is applied.
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    // The style needs a QApplication; under a plain QCoreApplication nothing is applied.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplyAppStyle(*app);
}

void SaveShotIfAsked(const char* envVar, QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable(envVar);
    // Without the variable, or without a widget, nothing is written.
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
