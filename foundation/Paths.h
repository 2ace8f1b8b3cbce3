#pragma once
// Paths and folders: the closing slash, the well-known folders, a folder's files,
// a path's last name, a file's size. Safe on any thread.
#include <QString>
#include <QStringList>

// path with one closing '/' (folder names here end in one, so file names are
// appended directly); an empty path stays empty rather than naming the root.
QString WithSlash(QString path);
// path without its closing slashes; "/" stays the root.
QString WithoutSlash(QString path);

// A listing mask as the folder listings read it: "*.*" (and an empty mask) names
// every entry, those without a dot included, as it does on Windows.
QString NormalizedMask(const QString& mask);

// Appends directory/name of every file below directory whose name matches mask
// (wildcards without case, "*" or "*.*" for all), descending into each matching
// subfolder where the listing meets it. Hidden files are included; sockets, pipes and
// device nodes are not. Links are followed, but a folder reached a second time (a link
// back to a parent) is not listed again. A missing directory or list adds nothing.
void ListFilesRecursive(const QString& directory, const QString& mask, QStringList* list);

// Well-known folders, each ending in '/'.
QString GetTempDir();
QString GetLocalAppDataDir();

// Size in bytes; 0 when there is no such file.
qint64 GetFileSizeOf(const QString& fileName);
// Last piece of path (a trailing separator ignored): "/a/b/" -> "b".
QString GetLastPathName(const QString& path);
