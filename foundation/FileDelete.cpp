/*
 * Deletes one named file or folder, or every entry of a folder whose name matches a wildcard,
 * without moving anything to a bin.
 */
#include "foundation/FileDelete.h"

#include "foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool RemovePath(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself, never what it points to.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        const QFileInfo after(path);
        // The result of QFile::remove is not used. Success is judged by the path being gone
        // afterwards, including a dangling link, which exists() alone would miss.
        return !after.exists() && !after.isSymLink();
    }
    return QDir(path).removeRecursively();
}

}  // namespace

bool ShellDelete(const QString& path, TDeleteMode mode)
{
    if (path.isEmpty())
        return false;
    const QString target = WithoutSlash(path);
    const QFileInfo info(target);
    if (mode == TDeleteMode::Exact) {
        // Something already gone counts as deleted.
        if (!info.exists() && !info.isSymLink())
            return true;
        return RemovePath(target);
    }
    const QString dir = info.path();
    // A folder that does not exist holds nothing to match, so the call counts as done.
    if (!QFileInfo(dir).isDir())
        return true;
    bool ok = true;
    const QStringList entries = QDir(dir).entryList(
        {NormalizedMask(info.fileName())}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        ok = RemovePath(dir + QLatin1Char('/') + entry) && ok;
    return ok;
}
