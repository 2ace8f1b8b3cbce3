#pragma once
// Paths and entries of an installation folder as the installer and the uninstaller
// see them: resolved the way the system resolves them, typed without following
// links, and removed without ever leaving the folder (no link followed, no other
// mounted file system entered).
#include <QString>
#include <QStringList>

#include <optional>

// The path as the system would resolve it: its existing part with links resolved,
// the rest appended; cleaned and absolute, without a final '/' (except "/").
QString ResolvedPath(const QString& path);
// The same for a folder, ending in '/'.
QString ResolvedFolder(const QString& path);

// What is at a path, the entry itself (a link is not followed).
enum class TEntryType { None, File, Link, Folder, Other };
TEntryType EntryTypeOf(const QString& path);

// Whether every folder on the way from folder (ending in '/') to its entry rel is a real
// folder, never a link: only then does the entry lie inside folder.
bool LiesInside(const QString& folder, const QString& rel);

// Whether a folder holds nothing, hidden entries included.
bool IsEmptyFolder(const QString& path);

// What a removal could not take away.
struct TRemoval
{
    QStringList Failed;  // entries the system refused to remove
    QStringList Kept;    // other file systems mounted inside, left as they are
    bool Gone() const { return Failed.isEmpty() && Kept.isEmpty(); }
};

// Removes the entry at path with everything below it. Links are removed, never
// followed; a folder on another file system than device (something mounted there) is
// kept with all it holds. Adds what stayed to removal.
void RemoveTree(const QString& path, quint64 device, TRemoval& removal);
// Renames an entry (a file, a link or a folder) within one file system, never
// copying. False with the reason in error.
bool MoveEntry(const QString& from, const QString& to, QString* error);
// Removes one file or link (never a folder). False with the reason in error; an entry
// that is not there counts as removed.
bool RemoveEntry(const QString& path, QString* error);
