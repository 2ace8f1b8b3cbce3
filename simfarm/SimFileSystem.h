#pragma once
// The file tree a virtual tablet shows to adb: /sdcard (and its aliases) and
// /data/local/tmp map onto folders of the host; a few read-only folders exist
// only by name so that listings and error texts look like a tablet's.
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

class TSimFileSystem
{
public:
    enum class TKind { None, Dir, File, Null };
    struct TNode
    {
        TKind Kind = TKind::None;
        QString HostPath;  // empty for nodes that exist only by name
        bool Writable = false;
    };

    explicit TSimFileSystem(const QString& strHostRoot);

    // Absolute tablet path with "." and ".." resolved lexically, so no path
    // can leave the mapped folders.
    static QString Normalize(const QString& strCwd, const QString& strPath);

    TNode Lookup(const QString& strAbsPath) const;
    // Host path where an entry at strAbsPath lives or would be created;
    // empty when the place is not writable for the tablet's shell user.
    QString WritableHostPath(const QString& strAbsPath) const;
    // Host path of strAbsPath inside the mapped folders, writable or not (for tests
    // that lay out a tablet's files); empty outside them.
    QString HostPathOf(const QString& strAbsPath) const { return Mapped(strAbsPath); }
    // strerror text for a failed write at strAbsPath outside the writable folders.
    QString DeniedReason(const QString& strAbsPath) const;

    // Storage the shell user may not change: writes and removals at or below
    // absPath fail with reason ("Permission denied", "Read-only file system", as a
    // folder of another user or storage mounted read-only); an empty reason lifts
    // it. Thread-safe.
    void SetFault(const QString& absPath, const QString& reason);
    // The reason of the fault at or above absPath, or empty.
    QString FaultAt(const QString& absPath) const;
    // The reason of a fault at, above or below absPath (a folder that cannot go
    // whole), or empty.
    QString FaultWithin(const QString& absPath) const;
    // Names inside a folder (without "." and ".."), sorted.
    QStringList List(const QString& strAbsPath) const;

    QString HostRoot() const { return m_strRoot; }
    // Host folder behind /sdcard and behind /data/local/tmp.
    QString SdcardHostPath() const;
    QString TmpHostPath() const;
    // Host folder for files a tablet keeps out of the shell's reach (install staging).
    QString PrivateHostPath() const;

    static QString ParentOf(const QString& strAbsPath);
    static QString BaseName(const QString& strAbsPath);

private:
    // Host path for a path inside a mapped folder, or empty.
    QString Mapped(const QString& strAbsPath) const;

    QString m_strRoot;
    mutable QMutex m_FaultMutex;
    QMap<QString, QString> m_Faults;  // tablet path -> reason
};
