#pragma once
// The folders the main program works with, computed by the main window at start-up
// (and PathName / the two library folders again whenever the settings dialog has
// closed). User-interface thread only; every folder ends in '/'.
#include <QString>

struct TAppPaths
{
    QString ProgramDir;       // folder of the running program (or a test's program folder)
    QString LocalDataDir;     // per-user data folder + "Kestro/"
    QString DeviceImagePath;  // screenshots: PrepareScreenshotFolder(); empty when there is none
    QString AppIconPath;      // LocalDataDir + "app_icon/" (APK icon cache)
    QString PathName;         // [SYSTEM] PATH_NAME, trimmed; "syncfile" when blank
    QString AppLibraryDir;    // ProgramDir + PathName + "/app/"
    QString FileLibraryDir;   // ProgramDir + PathName + "/file/"
    QString DbFile;           // ProgramDir + "data/data.db"
    QString ConfigFile;       // ProgramDir + "Config.ini"
    QString ToolsDir;         // ProgramDir + "tools/"
};

extern TAppPaths g_AppPaths;

// The screenshot folder of the user running the program, which nobody else may
// enter (platform::PreparePrivateFolder: <runtime or cache folder>/Kestro/device_thumb/),
// emptied of an earlier run's screenshots. Empty text (traced) when no such folder
// can be had: the tiles then keep their default picture.
QString PrepareScreenshotFolder();
