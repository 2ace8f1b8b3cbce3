/*
 * Builds the program's one table of setting definitions and turns stored text into a setting's
 * value. Text and Number fill TSettingDef rows. SettingDefs builds a static list once. SettingDef
 * indexes that list by the key's enum value, so the rows must stay in TSettingKey order.
 * SettingName, SettingText and SettingNumber all look their key up through SettingDef.
 */
#include "foundation/SettingKeys.h"

namespace {

using enum TSettingKey;
constexpr TSettingStore kFile = TSettingStore::ConfigFile;
constexpr TSettingStore kDb = TSettingStore::Database;

TSettingDef Text(TSettingKey key, TSettingStore store, const char* section, const char* name, const char* def,
                 bool trimmed = false)
{
    return TSettingDef{
        .Key = key, .Store = store, .Section = section, .Name = name, .Default = def, .Trimmed = trimmed};
}

TSettingDef Number(TSettingKey key, TSettingStore store, const char* section, const char* name, const char* def,
                   int min, int max, TOutOfRange outOfRange = TOutOfRange::Default)
{
    return TSettingDef{.Key = key,
                       .Store = store,
                       .Section = section,
                       .Name = name,
                       .Default = def,
                       .Number = true,
                       .Min = min,
                       .Max = max,
                       .OutOfRange = outOfRange};
}

// With -kAnyNumber as the minimum, every int but the lowest one is in range, so window numbers
// read as stored; the lowest int falls back to the default "0".
constexpr int kAnyNumber = 0x7fffffff;

}  // namespace

const QList<TSettingDef>& SettingDefs()
{
    // In the order of TSettingKey.
    static const QList<TSettingDef> table = {
        Text(Language, kFile, "SYSTEM", "LANGUAGE", "CN"),
        Text(PathName, kFile, "SYSTEM", "PATH_NAME", "syncfile", true),
        Text(DefaultPassword, kFile, "SYSTEM", "DEFAULT_PASSWORD", ""),
        Number(LowBatteryPercent, kFile, "SYSTEM", "LOW_BATTERY_PERCENT", "15", 0, 100),
        Number(InstallLimitMinutes, kFile, "SYSTEM", "INSTALL_LIMIT_MINUTES", "10", kMinInstallLimitMinutes,
               kMaxInstallLimitMinutes),
        Number(ScreenshotBudgetPerLink, kFile, "SYSTEM", "SCREENSHOT_KB_PER_HUB", "4000", kMinScreenshotKbPerLink,
               kMaxScreenshotKbPerLink, TOutOfRange::Nearest),
        Number(TransfersPerLink, kFile, "SYSTEM", "TRANSFERS_PER_HUB", "3", kMinTransfersPerLink, kMaxTransfersPerLink,
               TOutOfRange::Nearest),
        Number(MainLeft, kFile, "WINDOW", "MAIN_LEFT", "0", -kAnyNumber, kAnyNumber),
        Number(MainTop, kFile, "WINDOW", "MAIN_TOP", "0", -kAnyNumber, kAnyNumber),
        Number(MainWidth, kFile, "WINDOW", "MAIN_WIDTH", "0", -kAnyNumber, kAnyNumber),
        Number(MainHeight, kFile, "WINDOW", "MAIN_HEIGHT", "0", -kAnyNumber, kAnyNumber),
        Number(MainMaximized, kFile, "WINDOW", "MAIN_MAXIMIZED", "0", -kAnyNumber, kAnyNumber),
        Number(TileSize, kFile, "WINDOW", "TILE_SIZE", "0", 0, 2),
        Text(UsbPort, kFile, "USB", "usb%1", "", true),
        Text(PasswordDigest, kDb, "", "1", ""),
        // Delivered as 100; a value that is no number counts as 10.
        Number(ThreadCount, kDb, "", "2", "10", kMinThreadCount, kMaxThreadCount, TOutOfRange::Nearest),
    };
    return table;
}

const TSettingDef& SettingDef(TSettingKey key)
{
    // Relies on the table order alone: a row missing or out of place makes every later key read
    // another key's definition.
    return SettingDefs().at(int(key));
}

QString SettingName(TSettingKey key, int index)
{
    const QString name = QString::fromLatin1(SettingDef(key).Name);
    // UsbPort with index 3 gives "usb3"; a name without "%1" ignores index.
    return name.contains(QLatin1String("%1")) ? name.arg(index) : name;
}

QString SettingText(TSettingKey key, const QString& stored)
{
    const TSettingDef& setting = SettingDef(key);
    // A null string means the setting is missing; an empty but non-null one is kept as empty text
    // unless the key is Trimmed.
    if (stored.isNull())
        return QString::fromLatin1(setting.Default);
    if (!setting.Trimmed)
        return stored;
    const QString trimmed = stored.trimmed();
    // PathName stored as "  " trims to empty and so reads as "syncfile".
    return trimmed.isEmpty() ? QString::fromLatin1(setting.Default) : trimmed;
}

int SettingNumber(TSettingKey key, const QString& stored)
{
    const TSettingDef& setting = SettingDef(key);
    const int def = QString::fromLatin1(setting.Default).toInt();
    bool ok = false;
    // For ThreadCount, "abc" fails toInt and gives 10, while " 200 " parses and is then bounded to
    // 100 as Nearest. LowBatteryPercent "150" falls back to its default of 15.
    const int value = stored.trimmed().toInt(&ok);
    if (!ok)
        return def;
    if (value >= setting.Min && value <= setting.Max)
        return value;
    return setting.OutOfRange == TOutOfRange::Nearest ? qBound(setting.Min, value, setting.Max) : def;
}
