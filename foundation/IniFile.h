#pragma once
// Classic initialisation files as the programs keep them: GBK, CR LF, no BOM,
// "[Section]" lines and "key=value" lines, section and key names compared without
// regard to case, the value being the text after the first "=" with blanks trimmed.
// Readers and writers end a line at CR LF, at a lone LF and at a lone CR alike.
// Every call opens, reads or writes, and closes the file: nothing is cached.
#include <QString>
#include <QStringList>

// Value of key in section, or def when the file, the section or the key is missing,
// or when the value's line holds bytes that are no GBK (traced; the other lines read
// as usual).
QString IniReadValue(const QString& fileName, const QString& section, const QString& key, const QString& def);

// Every "key=value" of a section, in file order, as (key, trimmed value); empty when
// missing. A line holding bytes that are no GBK is left out (traced).
QList<std::pair<QString, QString>> IniReadSection(const QString& fileName, const QString& section);

// Stores value (trimmed) under key of section, creating the file, section and key as
// needed and keeping every other line byte for byte: an existing key keeps its spelling
// and its line break, a new key goes after the last non-blank line of its section, a new
// section goes to the end; new lines end as the file's first line does (CR LF in a file
// without one). The file is replaced atomically (temporary file + rename, permissions
// kept), so a crash never leaves half a file. Where no file can be made in its folder
// but the file itself may be written, it is changed in place, so that a failed write
// leaves the old content (see WriteInPlace).
// Returns false, with the file unchanged, when
//  - the system refuses the write, or the file has no write permission (refused for
//    root too): *error (when given) = "Unable to write to <file>";
//  - the entry cannot be stored as given: a line break anywhere, '=' in the key, ']' in
//    the section, an empty key or section, or a value GBK cannot hold (it would read
//    back with '?' in place of those characters): *error names the problem.
// Writers in one process are serialised, so concurrent writes lose no key. A value
// already stored as asked leaves the file untouched (no rename that could undo another
// program's edit made meanwhile).
bool IniWriteValue(const QString& fileName, const QString& section, const QString& key, const QString& value,
                   QString* error = nullptr);
