#include "Config.h"

#include "IniFile.h"
#include "Log.h"

TConfig* g_Config = nullptr;

TConfig::TConfig(const QString& strPath)
    : m_strCfgFileName(strPath + QStringLiteral("Config.ini"))
{
}

QString TConfig::GetConfigValue(const QString& section, const QString& ident, const QString& def) const
{
    return IniReadValue(m_strCfgFileName, section, ident, def);
}

bool TConfig::SetConfigValue(const QString& section, const QString& ident, const QString& value)
{
    QString error;
    if (IniWriteValue(m_strCfgFileName, section, ident, value, &error))
        return true;
    KestroTrace(error);
    return false;
}

QString TConfig::Language() const
{
    return GetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("LANGUAGE"), QStringLiteral("CN"));
}

bool TConfig::SetLanguage(const QString& code)
{
    return SetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("LANGUAGE"), code);
}

QString TConfig::PathName() const
{
    const QString name = GetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("syncfile") : name;
}

QString TConfig::DefaultPassword() const
{
    return GetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("DEFAULT_PASSWORD"), QString());
}

namespace {

const QString kWindow = QStringLiteral("WINDOW");

// A whole number of the file, or def when the value is missing or no number.
int IntValue(const TConfig& config, const QString& section, const QString& ident, int def, bool* found = nullptr)
{
    bool ok = false;
    const int value = config.GetConfigValue(section, ident, QString()).trimmed().toInt(&ok);
    if (found)
        *found = ok;
    return ok ? value : def;
}

} // namespace

TWindowPlacement TConfig::MainWindowPlacement() const
{
    TWindowPlacement placement;
    bool ok[4] = {};
    const int left = IntValue(*this, kWindow, QStringLiteral("MAIN_LEFT"), 0, &ok[0]);
    const int top = IntValue(*this, kWindow, QStringLiteral("MAIN_TOP"), 0, &ok[1]);
    const int width = IntValue(*this, kWindow, QStringLiteral("MAIN_WIDTH"), 0, &ok[2]);
    const int height = IntValue(*this, kWindow, QStringLiteral("MAIN_HEIGHT"), 0, &ok[3]);
    if (ok[0] && ok[1] && ok[2] && ok[3] && width > 0 && height > 0)
        placement.Geometry = QRect(left, top, width, height);
    placement.Maximized = IntValue(*this, kWindow, QStringLiteral("MAIN_MAXIMIZED"), 0) == 1;
    return placement;
}

bool TConfig::SetMainWindowPlacement(const TWindowPlacement& placement)
{
    const QRect& g = placement.Geometry;
    bool ok = SetConfigValue(kWindow, QStringLiteral("MAIN_LEFT"), QString::number(g.left()));
    ok = SetConfigValue(kWindow, QStringLiteral("MAIN_TOP"), QString::number(g.top())) && ok;
    ok = SetConfigValue(kWindow, QStringLiteral("MAIN_WIDTH"), QString::number(g.width())) && ok;
    ok = SetConfigValue(kWindow, QStringLiteral("MAIN_HEIGHT"), QString::number(g.height())) && ok;
    return SetConfigValue(kWindow, QStringLiteral("MAIN_MAXIMIZED"), placement.Maximized ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"))
           && ok;
}

int TConfig::TileSize() const
{
    const int size = IntValue(*this, kWindow, QStringLiteral("TILE_SIZE"), 0);
    return size >= 0 && size <= 2 ? size : 0;
}

bool TConfig::SetTileSize(int size)
{
    return SetConfigValue(kWindow, QStringLiteral("TILE_SIZE"), QString::number(size));
}

int TConfig::LowBatteryPercent() const
{
    const int percent = IntValue(*this, QStringLiteral("SYSTEM"), QStringLiteral("LOW_BATTERY_PERCENT"), 15);
    return percent >= 0 && percent <= 100 ? percent : 15;
}

bool TConfig::SetLowBatteryPercent(int percent)
{
    return SetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("LOW_BATTERY_PERCENT"), QString::number(percent));
}

int TConfig::InstallLimitMinutes() const
{
    const int minutes = IntValue(*this, QStringLiteral("SYSTEM"), QStringLiteral("INSTALL_LIMIT_MINUTES"),
                                 kDefaultInstallLimitMinutes);
    return minutes >= kMinInstallLimitMinutes && minutes <= kMaxInstallLimitMinutes ? minutes
                                                                                    : kDefaultInstallLimitMinutes;
}

bool TConfig::SetInstallLimitMinutes(int minutes)
{
    return SetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("INSTALL_LIMIT_MINUTES"), QString::number(minutes));
}
