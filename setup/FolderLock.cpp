/*
 * Serializes work on one installation folder through a QLockFile named after a hash of the
 * folder's resolved path, so two spellings of one folder share a lock. TryLock makes a fresh
 * QLockFile per attempt and keeps it only on success; Unlock and the destructor release it.
 */
#include "setup/FolderLock.h"

#include "setup/FolderPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString LockFileFor(const QString& folder)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // The name uses the first 24 hex characters of the SHA-256, that is 96 bits.
    const QByteArray key =
        QCryptographicHash::hash(ResolvedFolder(folder).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return dir + QStringLiteral("/kestro-folder-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

}  // namespace

TFolderLock::TFolderLock(const QString& folder) : m_File(LockFileFor(folder)) {}

TFolderLock::~TFolderLock()
{
    Unlock();
}

bool TFolderLock::TryLock()
{
    if (m_Locked)
        return true;
    m_Lock = std::make_unique<QLockFile>(m_File);
    // A lock whose process is gone is stale at once; a live holder keeps it however long it works.
    m_Lock->setStaleLockTime(0);
    // A timeout of 0 returns at once instead of waiting for the holder.
    m_Locked = m_Lock->tryLock(0);
    if (!m_Locked)
        m_Lock.reset();
    return m_Locked;
}

void TFolderLock::Unlock()
{
    if (m_Lock)
        m_Lock->unlock();
    m_Lock.reset();
    m_Locked = false;
}

bool TFolderLock::IsHeld(const QString& folder)
{
    TFolderLock probe(folder);
    // When the probe does get the lock, its destructor releases it again before this returns.
    return !probe.TryLock();
}
