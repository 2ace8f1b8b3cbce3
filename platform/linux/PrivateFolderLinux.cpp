// Linux implementation of the private folders: every step works on open folder
// descriptors (mkdirat, openat with O_NOFOLLOW, fstat, fchmod, unlinkat), so a
// link put in the way between two steps is never followed.
#include "platform/PrivateFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kProgramFolder = "Kestro";
// Left in every folder PreparePrivateFolder makes: only such a folder is ever emptied.
constexpr const char* kMarkFile = ".kestro-private";

QString SystemError(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A descriptor that closes itself.
class TFd
{
public:
    explicit TFd(int fd = -1) : m_nFd(fd) {}
    ~TFd()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : m_nFd(other.m_nFd) { other.m_nFd = -1; }
    TFd& operator=(TFd&& other) noexcept
    {
        std::swap(m_nFd, other.m_nFd);
        return *this;
    }
    int Get() const { return m_nFd; }
    bool IsOpen() const { return m_nFd >= 0; }

private:
    int m_nFd;
};

// A folder that only this user may enter: owned by the user, no rights for group or others.
bool IsPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The session's runtime folder when it is private, else empty.
QString RuntimeBase()
{
    const QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !base.startsWith('/'))
        return {};
    struct stat st
    {
    };
    if (::stat(base.constData(), &st) != 0 || !IsPrivateFolder(st))
        return {};
    return QFile::decodeName(base);
}

// The user's cache folder (~/.cache), created when missing.
QString CacheBase()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(base);
    return base;
}

// Opens (creating when missing) the folder name inside parent, readable by this user
// alone. *pCreated tells whether it was made now. A link in its place is removed.
TFd OpenPrivateChild(int parent, const QByteArray& name, const QString& shownPath, bool* pCreated, QString* pError)
{
    *pCreated = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::mkdirat(parent, name.constData(), 0700) == 0) {
            *pCreated = true;
        } else if (errno != EEXIST) {
            *pError = SystemError("cannot create", shownPath);
            return TFd();
        }
        struct stat st
        {
        };
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *pError = SystemError("cannot examine", shownPath);
            return TFd();
        }
        if (S_ISLNK(st.st_mode)) {
            // Removing a link leaves what it points to alone; then make a real folder.
            *pCreated = false;
            if (::unlinkat(parent, name.constData(), 0) != 0 && errno != ENOENT) {
                *pError = SystemError("cannot remove the link", shownPath);
                return TFd();
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            *pError = QStringLiteral("%1 is not a folder").arg(shownPath);
            return TFd();
        }
        TFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsOpen()) {
            if (errno == ELOOP || errno == ENOTDIR)
                continue;  // replaced by a link meanwhile: look again
            *pError = SystemError("cannot open", shownPath);
            return TFd();
        }
        if (::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid()) {
            *pError = QStringLiteral("%1 belongs to another user").arg(shownPath);
            return TFd();
        }
        if ((st.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) {
            *pError = SystemError("cannot restrict", shownPath);
            return TFd();
        }
        return fd;
    }
    *pError = QStringLiteral("%1 keeps changing").arg(shownPath);
    return TFd();
}

bool HasMark(int folder)
{
    struct stat st
    {
    };
    return ::fstatat(folder, kMarkFile, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool LeaveMark(int folder)
{
    const int fd = ::openat(folder, kMarkFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Every entry of the folder but "." and ".." (and, with skipMark, the mark); false
// when it cannot be read.
bool ForEachEntry(int folder, bool skipMark, const std::function<void(const char*)>& visit)
{
    const int fd = ::dup(folder);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (skipMark && std::strcmp(name, kMarkFile) == 0)
            continue;
        visit(name);
    }
    ::closedir(dir);
    return true;
}

bool IsEmptyFolder(int folder)
{
    bool empty = true;
    return ForEachEntry(folder, false, [&](const char*) { empty = false; }) && empty;
}

// Deletes the files and links of the folder; folders inside it stay.
void RemoveFiles(int folder)
{
    QList<QByteArray> names;
    ForEachEntry(folder, true, [&](const char* name) { names.append(QByteArray(name)); });
    for (const QByteArray& name : std::as_const(names)) {
        struct stat st
        {
        };
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            ::unlinkat(folder, name.constData(), 0);
    }
}

bool IsSingleName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

QString PrepareBelow(const QString& base, const QString& name, bool empty, QString* pError)
{
    const TFd baseFd(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd.IsOpen()) {
        *pError = SystemError("cannot open", base);
        return {};
    }
    const QString programPath = base + QLatin1Char('/') + QLatin1String(kProgramFolder);
    bool created = false;
    const TFd programFd = OpenPrivateChild(baseFd.Get(), QByteArray(kProgramFolder), programPath, &created, pError);
    if (!programFd.IsOpen())
        return {};
    const QString path = programPath + QLatin1Char('/') + name;
    const TFd folderFd = OpenPrivateChild(programFd.Get(), QFile::encodeName(name), path, &created, pError);
    if (!folderFd.IsOpen())
        return {};
    bool ours = HasMark(folderFd.Get());
    if (!ours && (created || IsEmptyFolder(folderFd.Get())))
        ours = LeaveMark(folderFd.Get());
    if (empty && ours)
        RemoveFiles(folderFd.Get());
    return path + QLatin1Char('/');
}

}  // namespace

QString PreparePrivateFolder(const QString& name, bool empty, QString* pError)
{
    QString error;
    if (!IsSingleName(name)) {
        error = QStringLiteral("not a folder name: ") + name;
    } else {
        // The runtime folder first; when it is missing, shared or unusable, the cache folder.
        for (const QString& base : {RuntimeBase(), CacheBase()}) {
            if (base.isEmpty())
                continue;
            QString baseError;
            const QString path = PrepareBelow(QDir::cleanPath(base), name, empty, &baseError);
            if (!path.isEmpty())
                return path;
            error = baseError;
        }
    }
    if (pError)
        *pError = error;
    return {};
}

}  // namespace platform
