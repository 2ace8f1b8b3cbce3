#pragma once
// An installation that can be taken back: every entry Setup puts into the
// installation folder is first prepared beside it in a work folder on the same file
// system, and whatever it replaces is moved into that work folder instead of being
// overwritten. Rollback() removes what was put in, moves the replaced entries back and
// removes the folders made, so a failed or stopped installation leaves the folder as
// it found it; Commit() keeps the new state and deletes the replaced entries.
#include <QString>
#include <QStringList>

class QIODevice;

class TInstallJournal
{
public:
    // installDir: absolute, ending in '/'.
    explicit TInstallJournal(const QString& installDir);
    // Rolls back unless committed.
    ~TInstallJournal();
    TInstallJournal(const TInstallJournal&) = delete;
    TInstallJournal& operator=(const TInstallJournal&) = delete;

    // Creates the installation folder and its missing parents, remembering each one made.
    bool CreateInstallFolder(QString* error);
    bool MadeInstallFolder() const { return m_MadeInstallFolder; }
    // Opens the work folder inside the installation folder; work folders that an
    // installation which never ended left behind are removed first.
    bool Begin(QString* error);
    // A fresh path inside the work folder for an entry to prepare (not created).
    QString StagePath(const QString& hint);

    // Makes the folder rel (relative to the installation folder) with its missing
    // parents; every existing part must be a real folder, never a link.
    bool EnsureFolder(const QString& rel, QString* error);
    // Puts the prepared entry staged at rel, moving what is there aside.
    bool Place(const QString& rel, const QString& staged, QString* error);
    // Writes everything source yields to rel (complete before anything is replaced).
    bool WriteFile(const QString& rel, QIODevice& source, bool executable, QString* error);
    bool CopyFile(const QString& rel, const QString& sourceFile, bool executable, QString* error);
    // Moves the file or link at rel aside (it is gone unless rolled back).
    bool Remove(const QString& rel, QString* error);

    // What was put in and which folders inside the installation folder were made, relative.
    QStringList PlacedPaths() const;
    QStringList MadeFolders() const;

    void Commit();
    void Rollback();

    // The name the work folders start with.
    static QString WorkFolderPrefix();

private:
    struct TStep
    {
        enum class TKind { MadeFolder, Placed, MovedAside } Kind;
        QString Target;  // absolute
        QString Backup;  // MovedAside: where the earlier entry is now
    };
    bool MoveAside(const QString& target, QString* error);
    void RemoveWorkFolder();

    const QString m_InstallDir;
    QString m_WorkDir;
    QList<TStep> m_Steps;
    QStringList m_MadeParents;  // the installation folder and parents it needed, outermost first
    bool m_MadeInstallFolder = false;
    bool m_Done = false;
    int m_Counter = 0;
};
