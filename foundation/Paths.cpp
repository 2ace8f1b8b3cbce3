#include "foundation/Paths.h"

#include "foundation/Format.h"
#include "platform/Platform.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

QString WithSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString WithoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString NormalizedMask(const QString& mask)
{
    return (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
}

namespace {

void ListFilesInto(const QString& directory, const QString& mask, QStringList* list, QSet<QString>* visited)
{
    // A folder reached twice (a link back to a parent) is listed once; without this a
    // link loop would recurse until the stack runs out.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (canonical.isEmpty() || visited->contains(canonical))
        return;
    visited->insert(canonical);

    const QString dir = WithSlash(directory);
    // Regular files and folders, hidden ones included; sockets, pipes and device
    // nodes are no files to distribute.
    QDirIterator it(dir, {mask}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = dir + info.fileName();
        if (info.isDir())
            ListFilesInto(path, mask, list, visited);
        else
            list->append(path);
    }
}

}  // namespace

void ListFilesRecursive(const QString& directory, const QString& mask, QStringList* list)
{
    if (!list)
        return;
    QSet<QString> visited;
    ListFilesInto(directory, NormalizedMask(mask), list, &visited);
}

QString GetTempDir()
{
    return platform::TempDir();
}

QString GetLocalAppDataDir()
{
    return platform::LocalAppDataDir();
}

qint64 GetFileSizeOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

QString GetLastPathName(const QString& path)
{
    const QStringList pieces = SplitText(path, QStringLiteral("/"));
    if (pieces.isEmpty())
        return QString();
    if (!pieces.last().isEmpty() || pieces.size() == 1)
        return pieces.last();
    return pieces.at(pieces.size() - 2);
}
