#include "app/ProgramContext.h"

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "tasks/BatchThread.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "usb/DeviceNumbers.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/RunCommand.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"
#include "usb/UsbUtils.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace {

// The close waits this long for passes and batch steps to stop, then ends the adb
// commands still running and waits as long again.
constexpr int kCloseWaitMs = 5000;

}  // namespace

TProgramContext::TProgramContext(TProgramOptions options)
    : m_Options(std::move(options)), m_ProgramDir(WithSlash(QDir(m_Options.ProgramDir).absolutePath()))
{
}

TProgramContext::TProgramContext(const QString& programDir) : TProgramContext(TProgramOptions{programDir, {}, {}, true})
{
}

TProgramContext::~TProgramContext()
{
    End();
    g_AppPaths = TAppPaths();
    SetAppLibraryDir(QString());
    SetToolsDir(QString());
}

void TProgramContext::Start()
{
    if (m_Started)
        return;
    m_Started = true;
    g_bClosing = false;

    // Paths.
    g_AppPaths = TAppPaths();
    g_AppPaths.ProgramDir = m_ProgramDir;
    g_AppPaths.LocalDataDir = m_Options.LocalDataDir.isEmpty()
                                  ? WithSlash(GetLocalAppDataDir()) + QStringLiteral("Kestro/")
                                  : WithSlash(m_Options.LocalDataDir);
    g_AppPaths.AppIconPath = g_AppPaths.LocalDataDir + QStringLiteral("app_icon/");
    g_AppPaths.DbFile = m_ProgramDir + QStringLiteral("data/data.db");
    g_AppPaths.ConfigFile = m_ProgramDir + QStringLiteral("Config.ini");
    g_AppPaths.ToolsDir = m_ProgramDir + QStringLiteral("tools/");
    LoadLibraryPaths();
    for (const QString& dir :
         {g_AppPaths.LocalDataDir, g_AppPaths.AppIconPath, g_AppPaths.AppLibraryDir, g_AppPaths.FileLibraryDir})
        QDir().mkpath(dir);
    if (m_Options.DeviceImageDir.isEmpty()) {
        // Private to this user and emptied here only when an earlier run made it.
        g_AppPaths.DeviceImagePath = PrepareScreenshotFolder();
    } else {
        g_AppPaths.DeviceImagePath = WithSlash(m_Options.DeviceImageDir);
        QDir().mkpath(g_AppPaths.DeviceImagePath);
    }

    // Database and tools.
    if (g_Db.IsConnected())
        g_Db.DisconnectDb();
    if (!g_Db.ConnectDb(g_AppPaths.DbFile))
        KestroTrace(QStringLiteral("Connect database failed: ") + g_AppPaths.DbFile);
    SetToolsDir(g_AppPaths.ToolsDir);

    // Device layer, configuration, catalogue.
    if (m_Options.Devices) {
        g_Device = new TDevice(g_AppPaths.DeviceImagePath);
        g_Device->SetProgramDir(m_ProgramDir);
        g_Device->SetResPathName(g_AppPaths.PathName);
        g_Device->SetDeviceDefaultImage(CreateDefaultDeviceImage(TTileLanguage::Chinese));
    }
    g_Config = new TConfig(m_ProgramDir);
    g_SrsLanguage = new TSrsLanguage(m_ProgramDir);
    g_SrsLanguage->SetLanguage(g_Config->Language());

    if (g_Device) {
        // USB tree and port mapping.
        g_Device->LoadUsbDevice();
        g_Device->LoadUsbMapping(g_AppPaths.ConfigFile);
    }

    // Tablet numbers and the thread count, from the database.
    g_DeviceNumbers.Clear();
    LoadDeviceNumbers();
    LoadThreadCount();
}

void TProgramContext::LoadLibraryPaths()
{
    // Read from the file itself: the settings dialog may just have changed it.
    const TConfig config(m_ProgramDir);
    g_AppPaths.PathName = config.Text(TSettingKey::PathName);
    g_AppPaths.AppLibraryDir = m_ProgramDir + g_AppPaths.PathName + QStringLiteral("/app/");
    g_AppPaths.FileLibraryDir = m_ProgramDir + g_AppPaths.PathName + QStringLiteral("/file/");
    SetAppLibraryDir(g_AppPaths.AppLibraryDir);
    if (g_Device)
        g_Device->SetResPathName(g_AppPaths.PathName);
}

void TProgramContext::LoadThreadCount()
{
    m_ThreadCount = Settings().Number(TSettingKey::ThreadCount);
    if (g_Device) {
        g_Device->SetThreadCount(m_ThreadCount);
        g_Device->SetScreenshotBudgetPerLink(Settings().Number(TSettingKey::ScreenshotBudgetPerLink));
    }
    // The install limit is set beside it on the options page, and read with it.
    const TConfig config(m_ProgramDir);
    SetInstallPhaseLimitMs(config.Number(TSettingKey::InstallLimitMinutes) * 60 * 1000);
}

void TProgramContext::ReloadSettings()
{
    LoadLibraryPaths();
    LoadThreadCount();
}

void TProgramContext::ReloadFromDatabase()
{
    g_DeviceNumbers.Clear();
    LoadDeviceNumbers();
    LoadThreadCount();
}

bool TProgramContext::StopWork(const std::function<void(qint64)>& whileWaiting)
{
    g_UsbTree.Clear();
    g_bClosing = true;
    QString adbProgram;
    if (g_Device) {
        g_Device->StopMonitor();
        adbProgram = g_Device->Adb().AdbProgram();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    bool killed = false;
    bool idle = true;
    while (!TRunningWorkers::WaitAll(std::chrono::milliseconds(30))) {
        if (!killed && elapsed.elapsed() >= kCloseWaitMs) {
            // A step that outlasts the wait (a long install or push) is cut short: its adb
            // ends, the step is recorded as failed and the batch stops at its next test.
            killed = true;
            const int count = KillRunningChildren(adbProgram);
            KestroTrace(QStringLiteral("Close: ended %1 running adb command(s)").arg(count));
        } else if (killed && elapsed.elapsed() >= 2 * kCloseWaitMs) {
            idle = false;
            break;
        }
        if (whileWaiting)
            whileWaiting(elapsed.elapsed());
    }
    const TTaskTotals steps = g_TaskList.Totals();
    KestroTrace(QStringLiteral("Close: steps succeeded %1, failed %2, cancelled %3, waiting %4, still executing %5")
                    .arg(steps.Succeeded)
                    .arg(steps.Failed)
                    .arg(steps.Cancelled)
                    .arg(steps.Waiting)
                    .arg(steps.Running));
    if (!idle)
        KestroTrace(QStringLiteral("Close: background work still running after %1 ms").arg(2 * kCloseWaitMs));
    m_WorkStopped = idle;
    return idle;
}

void TProgramContext::End()
{
    if (!m_Started || m_Ended)
        return;
    m_Ended = true;
    // Without a window nobody has waited yet (a start that ended before the window).
    if (m_Options.Devices && !g_bClosing)
        StopWork(nullptr);
    delete g_Device;
    g_Device = nullptr;
    if (m_WorkStopped) {
        delete g_SrsLanguage;
        g_SrsLanguage = nullptr;
        delete g_Config;
        g_Config = nullptr;
    }
    // Otherwise a step still running past the wait may read the catalogue once more
    // before it notices the closing flag: configuration and catalogue stay for the
    // process's end.
    g_Db.DisconnectDb();
    KestroTrace(QStringLiteral("Close: database closed"));
}

void TProgramContext::EndWithoutDisplay()
{
    // No window may be touched (the display has gone) and no event processed: the
    // work stops and the database closes, the rest ends with the process.
    KestroTrace(QStringLiteral("Display lost: closing without the window"));
    StopWork(nullptr);
    g_Db.DisconnectDb();
    KestroTrace(QStringLiteral("Close: database closed"));
}
