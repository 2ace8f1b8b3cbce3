#pragma once
// One installer or uninstaller at a time per installation folder and user: Setup
// holds it while it installs, UnInstall while it removes. The lock file lies in the
// user's runtime folder (else the temporary folder), named after the folder; a lock
// whose holder has died is taken over.
#include <QString>

#include <memory>

class QLockFile;

class TFolderLock
{
public:
    explicit TFolderLock(const QString& folder);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the lock without waiting; false when another live process holds it.
    bool TryLock();
    bool IsLocked() const { return m_Locked; }
    void Unlock();

    // Whether another process holds the folder's lock now.
    static bool IsHeld(const QString& folder);

private:
    QString m_File;
    std::unique_ptr<QLockFile> m_Lock;
    bool m_Locked = false;
};
