#pragma once
// Classic initialisation files as the programs keep them: GBK, CR LF, no BOM,
// "[Section]" lines and "key=value" lines, section and key names compared without
// regard to case, the value being the text after the first "=" with blanks trimmed.
// Every call opens, reads or writes, and closes the file: nothing is cached.
#include <QString>
#include <QStringList>

// Value of key in section, or def when the file, the section or the key is missing.
QString IniReadValue(const QString& fileName, const QString& section, const QString& key, const QString& def);

// Every "key=value" of a section, in file order, as (key, trimmed value); empty when missing.
QList<std::pair<QString, QString>> IniReadSection(const QString& fileName, const QString& section);

// Stores value under key of section, creating the file, section and key as needed and
// keeping every other line byte for byte. The file is replaced atomically (temporary
// file + rename), so a crash never leaves half a file. Returns false when the system
// refuses the write; *error (when given) then holds "Unable to write to <file>" and the
// file is unchanged.
bool IniWriteValue(const QString& fileName, const QString& section, const QString& key, const QString& value,
                   QString* error = nullptr);
