#pragma once
// Config.ini beside the program: language, resource folder name, USB port mapping.
// Every call opens, reads or writes, and closes the file (foundation/IniFile.h):
// an edit by another program or by hand is seen by the next read.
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

    // [SYSTEM] PATH_NAME trimmed; "syncfile" when missing or blank.
    QString PathName() const;
    // [SYSTEM] DEFAULT_PASSWORD: the text pre-filled in the password boxes; empty means none.
    QString DefaultPassword() const;

    const QString& FileName() const { return m_strCfgFileName; }

private:
    QString m_strCfgFileName;
};

extern TConfig* g_Config;
