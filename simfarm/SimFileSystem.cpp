/*
 * Translates a tablet's absolute paths into places under a host root folder and reports how each
 * one behaves. Normalize first turns any path into a clean absolute one, and every other method
 * expects that form. Mapped turns paths under the mount aliases into host paths. Lookup and List
 * then treat a path as either a host-backed entry, /dev/null or a folder that exists by name only.
 * Faults sit in a mutex-guarded map from tablet path to reason, and WritableHostPath and
 * DeniedReason consult them before allowing or refusing a write.
 */
#include "simfarm/SimFileSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Pairs a tablet mount path with the subfolder of the host root that backs it.
struct TMount
{
    const char* TabletPath;
    const char* HostSub;
};
// Every alias Android gives the shared storage points at the same folder.
const TMount kMounts[] = {
    {"/sdcard", "sdcard"},     {"/storage/emulated/0", "sdcard"}, {"/storage/self/primary", "sdcard"},
    {"/mnt/sdcard", "sdcard"}, {"/data/local/tmp", "tmp"},
};

// Folders that exist only by name: Lookup reports them as Dir with no host path, and List derives
// their children from this table and kMounts.
const char* const kVirtualDirs[] = {
    "/",       "/acct", "/cache",   "/config",           "/data",         "/data/local", "/dev",    "/etc",
    "/mnt",    "/proc", "/storage", "/storage/emulated", "/storage/self", "/sys",        "/system", "/system/bin",
    "/vendor",
};

bool IsVirtualDir(const QString& p)
{
    for (const char* d : kVirtualDirs)
        if (p == QLatin1String(d))
            return true;
    return false;
}

}  // namespace

TSimFileSystem::TSimFileSystem(const QString& strHostRoot) : m_strRoot(strHostRoot)
{
    // Creating the three backing folders up front lets Lookup find /sdcard and /data/local/tmp as
    // directories before anything is written; mkpath also succeeds when a folder already exists.
    QDir().mkpath(SdcardHostPath());
    QDir().mkpath(TmpHostPath());
    QDir().mkpath(PrivateHostPath());
}

QString TSimFileSystem::SdcardHostPath() const
{
    return m_strRoot + QStringLiteral("/sdcard");
}
QString TSimFileSystem::TmpHostPath() const
{
    return m_strRoot + QStringLiteral("/tmp");
}
QString TSimFileSystem::PrivateHostPath() const
{
    return m_strRoot + QStringLiteral("/private");
}

// Works on text only and never touches the disk. For example, cwd "/sdcard" with "../data/./x"
// gives "/data/x". Doubled slashes collapse, and ".." above the root stays at the root, so
// "/../.." gives "/". An empty strPath yields the normalized cwd.
QString TSimFileSystem::Normalize(const QString& strCwd, const QString& strPath)
{
    const QString full = strPath.startsWith(QLatin1Char('/')) ? strPath : strCwd + QLatin1Char('/') + strPath;
    QStringList parts;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// For example, "/a/b" gives "/a". "/sdcard" (slash at 0), "/" and a string with no slash (index
// -1) all give "/".
QString TSimFileSystem::ParentOf(const QString& strAbsPath)
{
    const int slash = strAbsPath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : strAbsPath.left(slash);
}

// For example, "/a/b" gives "b", and "/" gives an empty string.
QString TSimFileSystem::BaseName(const QString& strAbsPath)
{
    return strAbsPath.mid(strAbsPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Expects a normalized path, and the first matching alias wins. For example,
// "/storage/emulated/0/Download/a" gives root + "/sdcard/Download/a". "/sdcardx" matches nothing,
// because the character after the alias must be '/'.
QString TSimFileSystem::Mapped(const QString& strAbsPath) const
{
    for (const TMount& m : kMounts) {
        const QLatin1String mount(m.TabletPath);
        if (strAbsPath == mount)
            return m_strRoot + QLatin1Char('/') + QLatin1String(m.HostSub);
        if (strAbsPath.startsWith(mount) && strAbsPath.at(mount.size()) == QLatin1Char('/'))
            return m_strRoot + QLatin1Char('/') + QLatin1String(m.HostSub) + strAbsPath.mid(mount.size());
    }
    return {};
}

// A mapped path is reported as Writable, with its HostPath, even when nothing exists there yet
// (Kind None), so callers can create it; faults are not consulted here.
TSimFileSystem::TNode TSimFileSystem::Lookup(const QString& strAbsPath) const
{
    TNode node;
    const QString host = Mapped(strAbsPath);
    if (!host.isEmpty()) {
        const QFileInfo fi(host);
        if (fi.isDir())
            node.Kind = TKind::Dir;
        else if (fi.exists())
            node.Kind = TKind::File;
        node.HostPath = host;
        node.Writable = true;
        return node;
    }
    if (strAbsPath == QLatin1String("/dev/null"))
        node.Kind = TKind::Null;
    else if (IsVirtualDir(strAbsPath))
        node.Kind = TKind::Dir;
    return node;
}

// An empty result comes from either a fault at or above the path or a path outside every mount,
// and callers cannot tell which from this value alone.
QString TSimFileSystem::WritableHostPath(const QString& strAbsPath) const
{
    if (!FaultAt(strAbsPath).isEmpty())
        return {};
    return Mapped(strAbsPath);
}

// A set fault's own text takes precedence. Otherwise entries directly under "/" and anything under
// /system or /vendor get the read-only text, for example "/foo". Everything else gets "Permission
// denied", for example "/data/x".
QString TSimFileSystem::DeniedReason(const QString& strAbsPath) const
{
    const QString fault = FaultAt(strAbsPath);
    if (!fault.isEmpty())
        return fault;
    const QString parent = ParentOf(strAbsPath);
    if (parent == QLatin1String("/") || strAbsPath.startsWith(QLatin1String("/system"))
        || strAbsPath.startsWith(QLatin1String("/vendor")))
        return QStringLiteral("Read-only file system");
    return QStringLiteral("Permission denied");
}

namespace {

// A folder of "/" covers every path; "/sdcard/a" is below "/sdcard", but "/sdcardx" is not.
bool IsAtOrBelow(const QString& path, const QString& folder)
{
    return path == folder || folder == QLatin1String("/")
           || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

}  // namespace

void TSimFileSystem::SetFault(const QString& absPath, const QString& reason)
{
    // Normalizing against "/" makes "/sdcard/" and "/sdcard/./" the same key, so an empty reason
    // removes a fault however its path was spelled.
    const QString path = Normalize(QStringLiteral("/"), absPath);
    QMutexLocker lock(&m_FaultMutex);
    if (reason.isEmpty())
        m_Faults.remove(path);
    else
        m_Faults.insert(path, reason);
}

QString TSimFileSystem::FaultAt(const QString& absPath) const
{
    QMutexLocker lock(&m_FaultMutex);
    // QMap walks keys in sorted order, and the faults that match a path are its ancestors, which
    // sort shortest first, so the outermost fault's reason is returned.
    for (auto it = m_Faults.cbegin(); it != m_Faults.cend(); ++it) {
        if (IsAtOrBelow(absPath, it.key()))
            return it.value();
    }
    return {};
}

QString TSimFileSystem::FaultWithin(const QString& absPath) const
{
    QMutexLocker lock(&m_FaultMutex);
    for (auto it = m_Faults.cbegin(); it != m_Faults.cend(); ++it) {
        // The second test also catches faults below absPath; a fault on "/sdcard/locked" is
        // therefore reported for "/sdcard" itself.
        if (IsAtOrBelow(absPath, it.key()) || IsAtOrBelow(it.key(), absPath))
            return it.value();
    }
    return {};
}

QStringList TSimFileSystem::List(const QString& strAbsPath) const
{
    const TNode node = Lookup(strAbsPath);
    // Missing entries, files and /dev/null all give an empty list.
    if (node.Kind != TKind::Dir)
        return {};
    QStringList names;
    if (!node.HostPath.isEmpty()) {
        // Hidden and system entries are included so the listing shows everything in the host
        // folder, sorted by name.
        names = QDir(node.HostPath)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        return names;
    }
    // The trailing slash keeps "/storage" from matching "/storageX"; the root is already its own
    // prefix.
    const QString prefix = strAbsPath == QLatin1String("/") ? QStringLiteral("/") : strAbsPath + QLatin1Char('/');
    auto addChild = [&](const QString& p) {
        // Takes only direct children and skips duplicates. For "/storage", the table entries
        // "/storage/emulated" and "/storage/self" give "emulated" and "self", while
        // "/storage/emulated/0" adds nothing because its rest still contains a '/'.
        if (p.size() > prefix.size() && p.startsWith(prefix)) {
            const QString rest = p.mid(prefix.size());
            if (!rest.contains(QLatin1Char('/')) && !names.contains(rest))
                names.append(rest);
        }
    };
    for (const char* d : kVirtualDirs)
        addChild(QLatin1String(d));
    for (const TMount& m : kMounts)
        addChild(QLatin1String(m.TabletPath));
    if (strAbsPath == QLatin1String("/dev"))
        names.append(QStringLiteral("null"));
    names.sort();
    return names;
}
