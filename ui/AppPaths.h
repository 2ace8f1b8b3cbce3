#pragma once
// The folders the main program works with, computed by the main window at start-up
// (and PathName / the two library folders again whenever the settings dialog has
// closed). User-interface thread only; every folder ends in '/'.
#include <QString>

struct TAppPaths
{
    QString ProgramDir;       // folder of the running program (or a test's program folder)
    QString LocalDataDir;     // per-user data folder + "Kestro/"
    QString DeviceImagePath;  // temporary folder + "device_thumb/" (screenshots)
    QString AppIconPath;      // LocalDataDir + "app_icon/" (APK icon cache)
    QString PathName;         // [SYSTEM] PATH_NAME, trimmed; "syncfile" when blank
    QString AppLibraryDir;    // ProgramDir + PathName + "/app/"
    QString FileLibraryDir;   // ProgramDir + PathName + "/file/"
    QString DbFile;           // ProgramDir + "data/data.db"
    QString ConfigFile;       // ProgramDir + "Config.ini"
    QString ToolsDir;         // ProgramDir + "tools/"
};

extern TAppPaths g_AppPaths;
