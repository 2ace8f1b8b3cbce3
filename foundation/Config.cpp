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
