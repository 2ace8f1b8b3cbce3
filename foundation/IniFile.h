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

// Stores value (trimmed) under key of section, creating the file, section and key as
// needed and keeping every other line byte for byte: an existing key keeps its spelling
// and its line break, a new key goes after the last non-blank line of its section, a new
// section goes to the end; new lines end in CR LF. The file is replaced atomically
// (temporary file + rename, permissions kept), so a crash never leaves half a file.
// Returns false, with the file unchanged, when
//  - the system refuses the write, or the file has no write permission (refused for
//    root too): *error (when given) = "Unable to write to <file>";
//  - the entry cannot be stored as given: a line break anywhere, '=' in the key, ']' in
//    the section, an empty key or section, or a value GBK cannot hold (it would read
//    back with '?' in place of those characters): *error names the problem.
// Writers in one process are serialised, so concurrent writes lose no key.
bool IniWriteValue(const QString& fileName, const QString& section, const QString& key, const QString& value,
                   QString* error = nullptr);
