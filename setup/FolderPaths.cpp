/*
 * Resolves paths the way the system does, types entries without following links, and moves or
 * removes them through std::filesystem with error codes rather than exceptions. Qt strings cross
 * to std::filesystem and back through the local file-name encoding. RemoveTree walks depth first,
 * collecting a folder's children before it descends, and compares each entry's file-system id with
 * the given device so that it stays on one file system. LiesInside and IsEmptyFolder build on
 * EntryTypeOf, so a link to a folder is never taken for a folder.
 */
#include "setup/FolderPaths.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Goes through the encoded bytes so the std::filesystem path names the same entry the system would
// open for the QString.
fs::path FsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString FromFsPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The system's message for the error code, read in the local 8-bit encoding.
QString Reason(const std::error_code& code)
{
    return QString::fromLocal8Bit(code.message().c_str());
}

}  // namespace

// Walks up until it reaches an existing ancestor, resolves that ancestor's links, and appends the
// missing tail. For example, for "/opt/k/bin" where only "/opt" exists and links to "/data/opt",
// rest becomes "/k/bin" and the result is "/data/opt/k/bin".
QString ResolvedPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    QFileInfo info(absolute);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // At the root the parent equals the entry itself; if even that does not exist, the cleaned
        // absolute path is returned unresolved.
        if (parent == info.absoluteFilePath())
            return absolute;
        rest = QLatin1Char('/') + info.fileName() + rest;
        info = QFileInfo(parent);
    }
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? info.absoluteFilePath() : canonical) + rest);
}

QString ResolvedFolder(const QString& path)
{
    QString folder = ResolvedPath(path);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TEntryType EntryTypeOf(const QString& path)
{
    std::error_code code;
    const fs::file_status status = fs::symlink_status(FsPath(path), code);
    if (code)
        return TEntryType::None;
    switch (status.type()) {
    case fs::file_type::not_found:
        return TEntryType::None;
    case fs::file_type::regular:
        return TEntryType::File;
    case fs::file_type::symlink:
        return TEntryType::Link;
    case fs::file_type::directory:
        return TEntryType::Folder;
    default:
        return TEntryType::Other;
    }
}

bool LiesInside(const QString& folder, const QString& rel)
{
    // Only the folders before the last part are checked, so the entry itself may be a link. For
    // folder "/opt/k/" and rel "bin/tool", only "/opt/k/bin" must be a real folder.
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        if (EntryTypeOf(path) != TEntryType::Folder)
            return false;
        path += QLatin1Char('/');
    }
    return true;
}

bool IsEmptyFolder(const QString& path)
{
    std::error_code code;
    // A link to an empty folder is not a Folder, and a listing error counts as not empty.
    return EntryTypeOf(path) == TEntryType::Folder && fs::is_empty(FsPath(path), code) && !code;
}

void RemoveTree(const QString& path, quint64 device, TRemoval& removal)
{
    const TEntryType type = EntryTypeOf(path);
    if (type == TEntryType::None)
        return;
    const std::optional<quint64> id = platform::FileSystemIdOf(path);
    if (id && *id != device) {
        removal.Kept.append(path);
        return;
    }
    std::error_code code;
    if (type != TEntryType::Folder) {
        if (!fs::remove(FsPath(path), code) || code)
            removal.Failed.append(path);
        return;
    }
    // Counts what was already reported, so it can tell whether this folder's children added
    // anything.
    const qsizetype before = removal.Failed.size() + removal.Kept.size();
    QStringList children;
    // Children are listed in full before any is removed, so removing entries cannot disturb the
    // iteration.
    for (fs::directory_iterator it(FsPath(path), code), end; !code && it != end; it.increment(code))
        children.append(FromFsPath(it->path()));
    if (code) {
        removal.Failed.append(path);
        return;
    }
    for (const QString& child : children)
        RemoveTree(child, device, removal);
    // A folder that still holds something stays because of it; only that is reported.
    if (removal.Failed.size() + removal.Kept.size() != before)
        return;
    if (!fs::remove(FsPath(path), code) || code)
        removal.Failed.append(path);
}

bool MoveEntry(const QString& from, const QString& to, QString* error)
{
    std::error_code code;
    fs::rename(FsPath(from), FsPath(to), code);
    if (code && error)
        *error = QStringLiteral("cannot move %1 to %2: %3").arg(from, to, Reason(code));
    return !code;
}

bool RemoveEntry(const QString& path, QString* error)
{
    const TEntryType type = EntryTypeOf(path);
    if (type == TEntryType::None)
        return true;
    std::error_code code;
    if (type == TEntryType::Folder) {
        // A folder is refused with an error code of its own, so the caller gets the same kind of
        // message as for a failed removal.
        code = std::make_error_code(std::errc::is_a_directory);
    } else {
        fs::remove(FsPath(path), code);
    }
    if (code && error)
        *error = QStringLiteral("cannot remove %1: %2").arg(path, Reason(code));
    return !code;
}
