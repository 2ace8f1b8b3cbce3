#pragma once
// The program's settings, one table for both stores: each key with where it is kept
// (Config.ini beside the program, or the database's srs_config table), its name there,
// its default and, for numbers, its range. Config.ini is read and written through
// TConfig (Config.h); the program reads and writes every setting through TSettings
// (data/Settings.h), which also says when one changed.
//
// A new setting is a key here and a row in SettingKeys.cpp; Config.ini holds it under
// its section and name, so no file needs changing for it to work with its default.
#include <QList>
#include <QString>

enum class TSettingKey {
    // Config.ini [SYSTEM]
    Language,             // LANGUAGE: the catalogue's code, "CN" or "EN"
    PathName,             // PATH_NAME: the resource folder's name (trimmed; blank: "syncfile")
    DefaultPassword,      // DEFAULT_PASSWORD: pre-filled in the password boxes; empty: none
    LowBatteryPercent,    // LOW_BATTERY_PERCENT: below it a tablet is flagged; 0 turns it off
    InstallLimitMinutes,  // INSTALL_LIMIT_MINUTES: how long a tablet may install a received APK
    // SCREENSHOT_KB_PER_HUB: the screenshots' share of each link, in KB/s (a far smaller
    // part of it while transfers run on the link)
    ScreenshotBudgetPerLink,
    TransfersPerLink,  // TRANSFERS_PER_HUB: installs and sends at once on the tablets of one hub
    // Config.ini [WINDOW]: the main window as it was closed, and how tablets are shown
    MainLeft,
    MainTop,
    MainWidth,
    MainHeight,
    MainMaximized,  // 1: maximised
    TileSize,       // 0 large tiles, 1 compact tiles, 2 a list
    // Config.ini [USB]: usb1 ... usb5, the root-hub port at positions 1 to 5 (edited by hand)
    UsbPort,
    // data.db, srs_config: cfg_type 1 and 2
    PasswordDigest,  // Md5Hex of the login password
    ThreadCount,     // tablets a batch works on at once
};

enum class TSettingStore { ConfigFile, Database };

// What a stored number outside its range stands for.
enum class TOutOfRange { Default, Nearest };

struct TSettingDef
{
    TSettingKey Key;
    TSettingStore Store;
    const char* Section;  // Config.ini section; empty for the database
    const char* Name;     // Config.ini key ("usb%1": numbered from 1), or srs_config's cfg_type
    const char* Default;  // the value of a missing setting (and of an unusable number)
    bool Number = false;
    int Min = 0;
    int Max = 0;
    TOutOfRange OutOfRange = TOutOfRange::Default;
    bool Trimmed = false;  // text read without the blanks around it; blank means the default
};

inline constexpr int kMinInstallLimitMinutes = 1;
inline constexpr int kMaxInstallLimitMinutes = 120;
inline constexpr int kDefaultInstallLimitMinutes = 10;
// A USB 2.0 link carries about 35 MB/s of adb data: by default screenshots take a
// tenth of it, four 1 MB pictures a second shared by the link's tablets.
inline constexpr int kMinScreenshotKbPerLink = 64;
inline constexpr int kMaxScreenshotKbPerLink = 40000;
inline constexpr int kDefaultScreenshotKbPerLink = 4000;
// Three transfers keep a USB 2.0 link full (one alone leaves it idle while the tablet
// writes and verifies); more only share the same bandwidth and stretch each step.
inline constexpr int kMinTransfersPerLink = 1;
inline constexpr int kMaxTransfersPerLink = 16;
inline constexpr int kDefaultTransfersPerLink = 3;
inline constexpr int kMinThreadCount = 3;
inline constexpr int kMaxThreadCount = 100;

const TSettingDef& SettingDef(TSettingKey key);
// Every key, in the order above.
const QList<TSettingDef>& SettingDefs();

// The name of a setting in its store; index numbers a numbered key ("usb%1").
QString SettingName(TSettingKey key, int index = 0);
// What a stored text stands for (stored is null when the setting is missing): the
// text itself, trimmed where the key says so, or the default.
QString SettingText(TSettingKey key, const QString& stored);
// What a stored text stands for as a number: the default when it is missing or no
// whole number; outside the range, the default or the nearest bound as the key says.
int SettingNumber(TSettingKey key, const QString& stored);
