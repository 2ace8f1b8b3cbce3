/*
 * Maps setting keys onto entries of Config.ini, reading or writing the file through IniReadValue
 * and IniWriteValue on every call. Each typed getter goes through Stored, which takes the key's
 * section from SettingDef and its entry name from SettingName. Text supplies the key's own
 * default, while Number hands SettingNumber a null string when the entry is missing. The main
 * window's placement is kept as four numbers plus a maximised flag, written one entry at a time.
 */
#include "foundation/Config.h"

#include "foundation/IniFile.h"
#include "foundation/Log.h"

#include <optional>

TConfig* g_Config = nullptr;

TConfig::TConfig(const QString& strPath) : m_strCfgFileName(strPath + QStringLiteral("Config.ini")) {}

QString TConfig::GetConfigValue(const QString& section, const QString& ident, const QString& def) const
{
    return IniReadValue(m_strCfgFileName, section, ident, def);
}

bool TConfig::SetConfigValue(const QString& section, const QString& ident, const QString& value)
{
    QString error;
    if (IniWriteValue(m_strCfgFileName, section, ident, value, &error))
        return true;
    // The caller sees only false; the reason IniWriteValue gave goes to the trace.
    KestroTrace(error);
    return false;
}

QString TConfig::Stored(TSettingKey key, const QString& def, int index) const
{
    const TSettingDef& setting = SettingDef(key);
    // Debug builds stop here for a key that belongs to another store.
    Q_ASSERT(setting.Store == TSettingStore::ConfigFile);
    return GetConfigValue(QString::fromLatin1(setting.Section), SettingName(key, index), def);
}

QString TConfig::Text(TSettingKey key, int index) const
{
    return SettingText(key, Stored(key, QString::fromLatin1(SettingDef(key).Default), index));
}

int TConfig::Number(TSettingKey key) const
{
    // A missing entry reaches SettingNumber as a null string, not as the key's default text.
    return SettingNumber(key, Stored(key, QString()));
}

bool TConfig::Set(TSettingKey key, const QString& value, int index)
{
    const TSettingDef& setting = SettingDef(key);
    Q_ASSERT(setting.Store == TSettingStore::ConfigFile);
    return SetConfigValue(QString::fromLatin1(setting.Section), SettingName(key, index), value);
}

bool TConfig::Set(TSettingKey key, int value)
{
    return Set(key, QString::number(value));
}

QString TConfig::Language() const
{
    return Text(TSettingKey::Language);
}

bool TConfig::SetLanguage(const QString& code)
{
    return Set(TSettingKey::Language, code);
}

TWindowPlacement TConfig::MainWindowPlacement() const
{
    // All four numbers or no geometry: a window is never placed from half a record.
    const auto stored = [this](TSettingKey key) -> std::optional<int> {
        bool ok = false;
        // Blanks around the number are accepted (" 120 " gives 120); "12px" or an empty entry
        // fails and gives nullopt.
        const int value = Stored(key, QString()).trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    TWindowPlacement placement;
    const auto left = stored(TSettingKey::MainLeft);
    const auto top = stored(TSettingKey::MainTop);
    const auto width = stored(TSettingKey::MainWidth);
    const auto height = stored(TSettingKey::MainHeight);
    // With left=10, top=20, width=0, the geometry is rejected and stays the default, invalid
    // QRect.
    if (left && top && width && height && *width > 0 && *height > 0)
        placement.Geometry = QRect(*left, *top, *width, *height);
    // Only exactly 1 means maximised; a missing or other value gives false.
    placement.Maximized = Number(TSettingKey::MainMaximized) == 1;
    return placement;
}

bool TConfig::SetMainWindowPlacement(const TWindowPlacement& placement)
{
    const QRect& g = placement.Geometry;
    // A default QRect stores 0, 0, 0, 0, and the zero width makes the next read give no geometry.
    bool ok = Set(TSettingKey::MainLeft, g.left());
    // The call comes before `&& ok`, so every entry is written even after a failed one; the result
    // is false if any write failed.
    ok = Set(TSettingKey::MainTop, g.top()) && ok;
    ok = Set(TSettingKey::MainWidth, g.width()) && ok;
    ok = Set(TSettingKey::MainHeight, g.height()) && ok;
    return Set(TSettingKey::MainMaximized, placement.Maximized ? 1 : 0) && ok;
}
