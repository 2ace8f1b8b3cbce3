/*
 * Records each change made to the installation folder as a step, so that the changes can be undone
 * in reverse order. CreateInstallFolder makes the missing ancestors of the folder. Begin clears
 * leftover work folders and opens a fresh one inside the installation folder. WriteFile and
 * CopyFile stage content there, and Place moves it into position after MoveAside has parked any
 * existing entry in the work folder. Commit drops the steps and the work folder; Rollback, which
 * the destructor also runs when neither was called, replays the steps backwards. Begin must come
 * before staging, since StagePath and MoveAside build their paths from the work folder.
 */
#include "setup/InstallJournal.h"

#include "setup/FolderPaths.h"
#include "platform/Platform.h"
#include "setup/SetupFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TInstallJournal::TInstallJournal(const QString& installDir) : m_InstallDir(installDir) {}

TInstallJournal::~TInstallJournal()
{
    // Commit and Rollback both set m_Done, so after an explicit call to either, the destructor
    // does not undo anything again.
    if (!m_Done)
        Rollback();
}

QString TInstallJournal::WorkFolderPrefix()
{
    return QStringLiteral(".kestro-setup-");
}

bool TInstallJournal::CreateInstallFolder(QString* error)
{
    // The parts that are missing, outermost first, so a rollback can take them away again.
    QStringList missing;
    // Walks upward while nothing exists at the path; prepend keeps the list outermost first. For
    // example, /opt/a/b with only /opt present gives [/opt/a, /opt/a/b].
    QString path = QDir::cleanPath(m_InstallDir);
    while (EntryTypeOf(path) == TEntryType::None) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        // absolutePath of the root is the root itself, so the walk ends there.
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& dir : missing) {
        // Each level is made on its own and appended only on success, so after a failure
        // m_MadeParents holds exactly the folders made, which Rollback removes.
        if (!QDir().mkdir(dir)) {
            if (error)
                *error = QStringLiteral("cannot create the folder %1").arg(dir);
            return false;
        }
        m_MadeParents.append(dir);
    }
    // True only when the installation folder itself was absent beforehand.
    m_MadeInstallFolder = !missing.isEmpty();
    if (EntryTypeOf(QDir::cleanPath(m_InstallDir)) != TEntryType::Folder && !QFileInfo(m_InstallDir).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder").arg(m_InstallDir);
        return false;
    }
    return true;
}

bool TInstallJournal::Begin(QString* error)
{
    const QDir dir(m_InstallDir);
    // Hidden is needed because the prefix starts with a dot.
    const QStringList stale =
        dir.entryList({WorkFolderPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    const std::optional<quint64> device = platform::FileSystemIdOf(m_InstallDir);
    for (const QString& name : stale) {
        TRemoval removal;
        // A leftover is removed only when it is a real folder and the file system id of the
        // installation folder, which RemoveTree takes, could be read.
        if (device && EntryTypeOf(dir.filePath(name)) == TEntryType::Folder)
            RemoveTree(dir.filePath(name), *device, removal);
    }
    // m_InstallDir ends in '/', so this gives <dir>.kestro-setup-XXXXXX inside the folder, on the
    // same file system as the targets.
    QTemporaryDir work(m_InstallDir + WorkFolderPrefix() + QStringLiteral("XXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("cannot write into %1: %2").arg(m_InstallDir, work.errorString());
        return false;
    }
    // Without this, the QTemporaryDir destructor would delete the folder on return;
    // RemoveWorkFolder deletes it instead.
    work.setAutoRemove(false);
    // The trailing '/' lets callers append names directly; RemoveWorkFolder chops it off again.
    m_WorkDir = work.path() + QLatin1Char('/');
    return true;
}

QString TInstallJournal::StagePath(const QString& hint)
{
    // The counter is shared with the backup names, so every name is unique, and only the last part
    // of the hint is kept. For example, hint "tools/adb" on the third call gives <work>/new-3-adb.
    return m_WorkDir + QStringLiteral("new-%1-").arg(++m_Counter) + QFileInfo(hint).fileName();
}

bool TInstallJournal::EnsureFolder(const QString& rel, QString* error)
{
    QString path = QDir::cleanPath(m_InstallDir);
    // Checks each part from the installation folder downward, so rel "a/b" checks <dir>/a, then
    // <dir>/a/b. Each folder made is recorded, and the reverse replay removes inner folders first.
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        switch (EntryTypeOf(path)) {
        case TEntryType::Folder:
            continue;
        case TEntryType::None:
            if (!QDir().mkdir(path)) {
                if (error)
                    *error = QStringLiteral("cannot create the folder %1").arg(path);
                return false;
            }
            m_Steps.append({TStep::TKind::MadeFolder, path, QString()});
            continue;
        default:
            // A link or a file where a folder belongs: nothing is written through it.
            if (error)
                *error = QStringLiteral("%1 is not a folder").arg(path);
            return false;
        }
    }
    return true;
}

bool TInstallJournal::MoveAside(const QString& target, QString* error)
{
    // An absent target needs no backup and records no step.
    if (EntryTypeOf(target) == TEntryType::None)
        return true;
    // The displaced entry keeps a numbered name in the work folder. Rollback moves it back; Commit
    // deletes it along with the work folder.
    const QString backup = m_WorkDir + QStringLiteral("old-%1").arg(++m_Counter);
    if (!MoveEntry(target, backup, error))
        return false;
    m_Steps.append({TStep::TKind::MovedAside, target, backup});
    return true;
}

bool TInstallJournal::Place(const QString& rel, const QString& staged, QString* error)
{
    // For a bare name, path() is ".": the entry lies directly in the installation folder and needs
    // no folders.
    const QString parent = QFileInfo(rel).path();
    if (parent != QLatin1String(".") && !EnsureFolder(parent, error))
        return false;
    // No separator is added because m_InstallDir ends in '/'.
    const QString target = m_InstallDir + rel;
    if (!MoveAside(target, error))
        return false;
    // If this move fails, the MovedAside step is already recorded, so a rollback restores the old
    // entry.
    if (!MoveEntry(staged, target, error))
        return false;
    // Recorded only after the move succeeded, so Rollback removes only entries that were really
    // placed.
    m_Steps.append({TStep::TKind::Placed, target, QString()});
    return true;
}

bool TInstallJournal::WriteFile(const QString& rel, QIODevice& source, bool executable, QString* error)
{
    // Written whole into the work folder first: a full disk stops here, before anything
    // of the installation folder was touched.
    const QString staged = StagePath(rel);
    if (!WriteFileAtomically(source, staged, executable, error)) {
        // The message then names the file being installed rather than its work-folder name.
        if (error)
            error->replace(staged, m_InstallDir + rel);
        QFile::remove(staged);
        return false;
    }
    return Place(rel, staged, error);
}

bool TInstallJournal::CopyFile(const QString& rel, const QString& sourceFile, bool executable, QString* error)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(sourceFile, source.errorString());
        return false;
    }
    return WriteFile(rel, source, executable, error);
}

bool TInstallJournal::Remove(const QString& rel, QString* error)
{
    if (!LiesInside(m_InstallDir, rel)) {
        if (error)
            *error = QStringLiteral("%1 does not lie inside %2").arg(rel, m_InstallDir);
        return false;
    }
    // The entry only moves into the work folder: Commit deletes it for good, and Rollback returns
    // it.
    return MoveAside(m_InstallDir + rel, error);
}

QStringList TInstallJournal::PlacedPaths() const
{
    QStringList paths;
    for (const TStep& step : m_Steps) {
        // Cutting the folder prefix gives the relative path; a path placed twice is listed once.
        if (step.Kind == TStep::TKind::Placed && !paths.contains(step.Target.mid(m_InstallDir.size())))
            paths.append(step.Target.mid(m_InstallDir.size()));
    }
    return paths;
}

QStringList TInstallJournal::MadeFolders() const
{
    QStringList paths;
    for (const TStep& step : m_Steps) {
        if (step.Kind == TStep::TKind::MadeFolder)
            paths.append(step.Target.mid(m_InstallDir.size()));
    }
    return paths;
}

void TInstallJournal::RemoveWorkFolder()
{
    // Empty before Begin and after a Commit or Rollback, so repeated calls do nothing.
    if (m_WorkDir.isEmpty())
        return;
    if (const std::optional<quint64> device = platform::FileSystemIdOf(m_InstallDir)) {
        TRemoval removal;
        // When the file system id cannot be read, the folder stays on disk.
        RemoveTree(m_WorkDir.chopped(1), *device, removal);
    }
    m_WorkDir.clear();
}

void TInstallJournal::Commit()
{
    m_Done = true;
    // The steps are dropped first, so the new entries stay while the backups inside the work
    // folder are deleted with it.
    m_Steps.clear();
    RemoveWorkFolder();
}

void TInstallJournal::Rollback()
{
    m_Done = true;
    // Undoes the latest change first, so a placed entry is gone before the backup it displaced
    // moves back, and a folder's contents go before the folder. Errors are ignored so the rollback
    // goes on.
    for (auto it = m_Steps.crbegin(); it != m_Steps.crend(); ++it) {
        switch (it->Kind) {
        case TStep::TKind::Placed:
            // A placed folder is removed only if it is empty.
            if (EntryTypeOf(it->Target) == TEntryType::Folder)
                QDir().rmdir(it->Target);
            else
                RemoveEntry(it->Target, nullptr);
            break;
        case TStep::TKind::MovedAside:
            MoveEntry(it->Backup, it->Target, nullptr);
            break;
        case TStep::TKind::MadeFolder:
            QDir().rmdir(it->Target);  // only when empty
            break;
        }
    }
    m_Steps.clear();
    RemoveWorkFolder();
    // The outermost-first list walked backwards removes the innermost folder first; rmdir leaves
    // any folder that has gained other content.
    for (auto it = m_MadeParents.crbegin(); it != m_MadeParents.crend(); ++it)
        QDir().rmdir(*it);
    m_MadeParents.clear();
}
