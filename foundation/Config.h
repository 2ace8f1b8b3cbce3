#pragma once
// Config.ini beside the program: language, resource folder name, USB port mapping.
#include <QString>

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

    const QString& FileName() const { return m_strCfgFileName; }

private:
    QString m_strCfgFileName;
};

extern TConfig* g_Config;
