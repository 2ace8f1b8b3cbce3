#pragma once
// File-system faults for tests, undone when the object goes: a file or folder this
// process cannot write (root included), and a small disk mounted on a folder. Each
// tells whether the machine allowed it; a test skips its case when not.
//
//   testsupport::TReadOnlyPath lock(folder);
//   if (!lock.Ok())
//       GTEST_SKIP() << lock.Why().toStdString();
#include <QFile>
#include <QString>

namespace testsupport {

// Makes path (a file or a folder) unwritable: its permission bits first; where they do
// not stop this process (root), the file system's immutable attribute as well. Ok()
// when a write probe is refused afterwards. Everything is restored at the end.
class TReadOnlyPath
{
public:
    explicit TReadOnlyPath(const QString& path);
    ~TReadOnlyPath();
    TReadOnlyPath(const TReadOnlyPath&) = delete;
    TReadOnlyPath& operator=(const TReadOnlyPath&) = delete;

    bool Ok() const { return m_strWhy.isEmpty(); }
    QString Why() const { return m_strWhy; }

    // Whether this process can write path now (a folder: create a file in it).
    static bool Writable(const QString& path);

private:
    QString m_strPath;
    QFile::Permissions m_Permissions;
    bool m_bImmutable = false;
    QString m_strWhy;
};

// A tmpfs of nBytes mounted on folder (which must exist and be empty) for the object's
// lifetime. Needs the right to mount (root outside a restricting container); Ok() is
// false, with the reason, where the machine does not allow it.
class TSmallDisk
{
public:
    TSmallDisk(const QString& folder, qint64 nBytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Ok() const { return m_bMounted; }
    QString Why() const { return m_strWhy; }
    // Mounts it read-only (remount); false when refused.
    bool MakeReadOnly();

private:
    QString m_strFolder;
    bool m_bMounted = false;
    QString m_strWhy;
};

}  // namespace testsupport
