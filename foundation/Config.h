#pragma once
// Config.ini beside the program: the settings SettingKeys.h places there (language,
// resource folder name, the main window, USB port mapping, ...).
// Every call opens, reads or writes, and closes the file (foundation/IniFile.h):
// an edit by another program or by hand is seen by the next read.
#include <QRect>
#include <QString>

#include "foundation/SettingKeys.h"

// Where a window was when it closed: its normal (not maximised) geometry and
// whether it was maximised.
struct TWindowPlacement
{
    QRect Geometry;  // frame position and client size; invalid: never stored
    bool Maximized = false;
};

class TConfig
{
public:
    // strPath: the program folder, ending in a separator; the file is strPath + "Config.ini".
    explicit TConfig(const QString& strPath);

    QString GetConfigValue(const QString& section, const QString& ident, const QString& def) const;
    // False (and the diagnostic "Unable to write to <file>" in the trace) when the write is refused.
    bool SetConfigValue(const QString& section, const QString& ident, const QString& value);

    // A setting of the file (SettingKeys.h): its text, or its number within its range;
    // the key's default when missing. index numbers a numbered key (UsbPort: 1 to 5).
    QString Text(TSettingKey key, int index = 0) const;
    int Number(TSettingKey key) const;
    bool Set(TSettingKey key, const QString& value, int index = 0);
    bool Set(TSettingKey key, int value);

    // [SYSTEM] LANGUAGE, default "CN" (Text(TSettingKey::Language)).
    QString Language() const;
    bool SetLanguage(const QString& code);

    // The main window as it was closed ([WINDOW] MAIN_LEFT, MAIN_TOP, MAIN_WIDTH,
    // MAIN_HEIGHT, MAIN_MAXIMIZED). A missing or damaged value gives an invalid geometry.
    TWindowPlacement MainWindowPlacement() const;
    bool SetMainWindowPlacement(const TWindowPlacement& placement);

    const QString& FileName() const { return m_strCfgFileName; }

private:
    // The file's entry of key (null when missing).
    QString Stored(TSettingKey key, const QString& def, int index = 0) const;

    QString m_strCfgFileName;
};

extern TConfig* g_Config;
