/*
 * Puts a file or folder out of this process's reach for a test and undoes it afterwards, running
 * chattr, mount and umount through RunTool. TReadOnlyPath clears the write bits and checks them
 * with a real write probe. It adds the immutable attribute when the probe still succeeds or the
 * process runs as root, and its destructor removes the attribute before restoring the bits.
 * TSmallDisk mounts a tmpfs of the given size for its lifetime.
 */
#include "FileSystemFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <unistd.h>

namespace testsupport {

namespace {

// Runs a system tool with its arguments; its output when it fails.
bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        if (output)
            *output = program + QStringLiteral(" could not be started");
        return false;
    }
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool TReadOnlyPath::Writable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        // The probe's name is unique, so it cannot clash with an existing file, and it is removed
        // at once. A file is opened in append mode, which tests writing without truncating it.
        QFile probe(QDir(path).filePath(QStringLiteral(".probe-") + QUuid::createUuid().toString(QUuid::Id128)));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

// The permissions are read before any change, so the destructor can put back exactly what was
// there.
TReadOnlyPath::TReadOnlyPath(const QString& path) : m_strPath(path), m_Permissions(QFileInfo(path).permissions())
{
    if (!QFileInfo::exists(path)) {
        m_strWhy = path + QStringLiteral(" does not exist");
        return;
    }
    // A folder keeps its read and execute bits, so it can still be listed and entered.
    const QFile::Permissions readOnly = QFileInfo(path).isDir()
                                            ? (QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther)
                                            : (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(path, readOnly);
    // The bits do not bind root. Nor is a refused write proof for root: a program that
    // is still ending keeps its file busy for a moment (ETXTBSY), which then passes.
    if (!Writable(path) && ::geteuid() != 0)
        return;
    QString output;
    m_bImmutable = RunTool(QStringLiteral("chattr"), {QStringLiteral("+i"), path}, &output);
    if (!m_bImmutable) {
        m_strWhy = QStringLiteral("cannot make %1 read-only here: %2").arg(path, output);
        return;
    }
    if (Writable(path))
        m_strWhy = QStringLiteral("%1 stays writable even when immutable").arg(path);
}

TReadOnlyPath::~TReadOnlyPath()
{
    // The immutable attribute is removed first because, while it is set, the permission change
    // below would be refused.
    if (m_bImmutable)
        RunTool(QStringLiteral("chattr"), {QStringLiteral("-i"), m_strPath});
    QFile::setPermissions(m_strPath, m_Permissions);
}

TSmallDisk::TSmallDisk(const QString& folder, qint64 nBytes) : m_strFolder(QDir(folder).absolutePath())
{
    QString output;
    m_bMounted = RunTool(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                          QStringLiteral("size=%1,mode=0755").arg(nBytes), QStringLiteral("tmpfs"), m_strFolder},
                         &output);
    if (!m_bMounted)
        m_strWhy = QStringLiteral("mounting a small disk is not allowed here: ") + output;
}

TSmallDisk::~TSmallDisk()
{
    if (!m_bMounted)
        return;
    // Lazily, so that a file a failed test left open does not keep the disk mounted.
    if (!RunTool(QStringLiteral("umount"), {m_strFolder}))
        RunTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_strFolder});
}

bool TSmallDisk::MakeReadOnly()
{
    return m_bMounted
           && RunTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_strFolder});
}

}  // namespace testsupport
