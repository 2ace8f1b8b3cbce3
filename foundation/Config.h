#pragma once
// Config.ini beside the program: language, resource folder name, USB port mapping.
// Every call opens, reads or writes, and closes the file (foundation/IniFile.h):
// an edit by another program or by hand is seen by the next read.
#include <QRect>
#include <QString>

// Where a window was when it closed: its normal (not maximised) geometry and
// whether it was maximised.
struct TWindowPlacement
{
    QRect Geometry;  // frame position and client size; invalid: never stored
    bool Maximized = false;
};

inline constexpr int kMinInstallLimitMinutes = 1;
inline constexpr int kMaxInstallLimitMinutes = 120;
inline constexpr int kDefaultInstallLimitMinutes = 10;

class TConfig
{
public:
    // strPath: the program folder, ending in a separator; the file is strPath + "Config.ini".
    explicit TConfig(const QString& strPath);

    QString GetConfigValue(const QString& section, const QString& ident, const QString& def) const;
    // False (and the diagnostic "Unable to write to <file>" in the trace) when the write is refused.
    bool SetConfigValue(const QString& section, const QString& ident, const QString& value);

    // [SYSTEM] LANGUAGE, default "CN".
    QString Language() const;
    bool SetLanguage(const QString& code);

    // [SYSTEM] PATH_NAME trimmed; "syncfile" when missing or blank.
    QString PathName() const;
    // [SYSTEM] DEFAULT_PASSWORD: the text pre-filled in the password boxes; empty means none.
    QString DefaultPassword() const;

    // [WINDOW] MAIN_LEFT, MAIN_TOP, MAIN_WIDTH, MAIN_HEIGHT, MAIN_MAXIMIZED: the main
    // window as it was closed. A missing or damaged value gives an invalid geometry.
    TWindowPlacement MainWindowPlacement() const;
    bool SetMainWindowPlacement(const TWindowPlacement& placement);
    // [WINDOW] TILE_SIZE: how the tablets are shown (0 large tiles, 1 compact tiles,
    // 2 a list); 0 when missing or out of range.
    int TileSize() const;
    bool SetTileSize(int size);
    // [SYSTEM] LOW_BATTERY_PERCENT: below this level a tablet is flagged before an
    // install or a send, and its tile says so; 0 to 100, default 15; 0 turns it off.
    int LowBatteryPercent() const;
    bool SetLowBatteryPercent(int percent);
    // [SYSTEM] INSTALL_LIMIT_MINUTES: how long a tablet may take to install an APK
    // once it has received it all; kMinInstallLimitMinutes to kMaxInstallLimitMinutes,
    // kDefaultInstallLimitMinutes when missing or out of range.
    int InstallLimitMinutes() const;
    bool SetInstallLimitMinutes(int minutes);

    const QString& FileName() const { return m_strCfgFileName; }

private:
    QString m_strCfgFileName;
};

extern TConfig* g_Config;
