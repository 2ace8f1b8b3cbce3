#include "data/LibraryService.h"

#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "foundation/FileDelete.h"
#include "foundation/Format.h"
#include "foundation/LibraryNames.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/RunCommand.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QUuid>
#include <QWaitCondition>

#include <sqlite3.h>

#include <functional>

const QString TLibraryJob::kWorkFolderName = QStringLiteral(".kestro-work");

namespace {

constexpr qint64 kCopyChunk = 1 << 20;
constexpr int kDatabaseRetryPauseMs = 100;

std::atomic_int s_nDatabaseWaitMs{30000};
// Jobs running now: the work folders are swept only when none other runs.
std::atomic_int s_nRunningJobs{0};

// A name that can stand in a library folder: not empty, no separator, not "." or
// "..", not the work folder.
bool NameAllowed(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != TLibraryJob::kWorkFolderName;
}

bool Exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removes a file, a link or a whole folder; true when it is gone.
bool RemoveEntry(const QString& path)
{
    return ShellDelete(path, TDeleteMode::Exact);
}

// Renames a file or a folder within one file system; never copies, never replaces.
bool MoveEntry(const QString& from, const QString& to)
{
    return QDir().rename(from, to);
}

// Whether a write to file failed for want of room: Qt reports a full disk as a plain
// write error, so the room left decides.
bool DiskFull(const QFile& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return true;
    QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    storage.refresh();
    return storage.isValid() && storage.bytesAvailable() < kCopyChunk;
}

// FileRecordId that fails (false) when the query failed rather than found nothing.
bool LookUpFileRecord(const QString& name, QString* id)
{
    *id = FileRecordId(name);
    return !id->isEmpty() || TDb::LastErrorCode() == SQLITE_OK;
}

bool IsInside(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty()
           && (path == folder || path.startsWith(folder + QLatin1Char('/')) || folder == QLatin1String("/"));
}

// The first line of a tool's output that says something, for a failure's detail.
QString FirstLine(const QString& output)
{
    for (const QString& line : SplitText(output, QStringLiteral("\n"))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("no output");
}

// One file of an import, relative to the entry (a file: its own name).
struct TFilePlan
{
    QString Source;
    QString Relative;
    qint64 Size = 0;
    bool Keep = false;  // the library's file stays (the operator said No)
};

// One entry, as the scan found it.
struct TEntryPlan
{
    TLibraryEntry Entry;
    QString Name;    // the library name
    QString Target;  // where it lies (or will) in the library
    bool bTargetExists = false;
    QList<TFilePlan> Files;  // imports: what to copy; deletes: what goes (for the count)
    QStringList Dirs;        // folder import: every subfolder, so empty ones arrive too
    QList<TApkInfo> GroupApps;
    qint64 Bytes = 0;
    TLibraryFault Fault = TLibraryFault::None;
    QString Detail;
};

}  // namespace

// What the worker and the user-interface thread share. The counters are atomic, so
// that the window reads them without a lock: the worker runs at the lowest priority,
// and on a busy machine a lock it held while waiting for the processor would hold up
// the window for as long.
struct TLibraryJobState
{
    TLibraryPaths Paths;
    QList<TLibraryEntry> Entries;

    std::atomic_int Phase{TLibraryProgress::Scanning};
    std::atomic_int FilesDone{0};
    std::atomic_int FilesTotal{0};
    std::atomic<qint64> BytesDone{0};
    std::atomic<qint64> BytesTotal{0};
    std::atomic_int EntriesDone{0};
    std::atomic_int EntriesTotal{0};
    std::atomic_bool WaitingForDatabase{false};
    std::atomic_bool Cancelling{false};
    std::atomic_bool bStarted{false};
    std::atomic_bool bFinished{false};

    // The rest, under the lock; the window only tries it (see TLibraryJob::Progress).
    mutable QMutex Mutex;
    QWaitCondition Answered;
    QString Current;
    QList<TLibraryConflict> Conflicts;
    QList<bool> Answers;
    bool bHasAnswers = false;
    QList<TLibraryStepResult> Results;

    void SetCurrent(const QString& name)
    {
        QMutexLocker lock(&Mutex);
        Current = name;
    }
};

namespace {

// The work of one job on its worker: everything below runs there.
class TJobRunner
{
public:
    TJobRunner(TLibraryJobKind kind, TLibraryJobState& state, const std::atomic_bool& cancel)
        : m_Kind(kind), m_State(state), m_bCancel(cancel)
    {
    }

    void Run();

private:
    bool Cancelled() const { return m_bCancel.load() || g_bClosing.load(); }
    QString LibraryDir() const
    {
        const bool apps = m_Kind == TLibraryJobKind::ImportApps || m_Kind == TLibraryJobKind::DeleteApps
                          || m_Kind == TLibraryJobKind::DeleteGroup;
        return WithSlash(apps ? m_State.Paths.AppDir : m_State.Paths.FileDir);
    }

    // Scanning.
    // The common start of importing one chosen file: its name and whether it is there.
    TEntryPlan ScanChosenFile(const TLibraryEntry& entry);
    TEntryPlan ScanImportApp(const TLibraryEntry& entry);
    TEntryPlan ScanImportFile(const TLibraryEntry& entry);
    TEntryPlan ScanImportFolder(const TLibraryEntry& entry);
    TEntryPlan ScanDelete(const TLibraryEntry& entry);
    TEntryPlan ScanDeleteGroup(const TLibraryEntry& entry);
    void CountTree(const QString& path, TEntryPlan& plan);
    bool ListTree(const QString& root, const QString& relative, TEntryPlan& plan, QSet<QString>& visited);
    bool AskConflicts(QList<TEntryPlan>& plans);

    // Working.
    void Work(TEntryPlan& plan, int index);
    void ImportApp(TEntryPlan& plan, const QString& work);
    void ImportFile(TEntryPlan& plan, const QString& work);
    void ImportFolder(TEntryPlan& plan, const QString& work);
    void DeleteEntry(TEntryPlan& plan, const QString& work);
    void DeleteGroup(TEntryPlan& plan, const QString& work);

    // Pieces.
    // Puts the staged copy of a single file at plan.Target and stores its row with
    // store; when the row cannot be stored the library's own file is back in place.
    void PlaceAndStore(TEntryPlan& plan, const QString& staged, const QString& work,
                       const std::function<bool()>& store);
    TLibraryFault CopyFile(const QString& source, const QString& target, QString* detail);
    bool RunDb(const std::function<bool()>& statement, TLibraryFault* fault, QString* detail);
    void RemoveMoved(const QString& path, const TEntryPlan& plan);
    void AddResult(const TEntryPlan& plan, bool skipped = false);
    void AddResult(const QString& name, TLibraryFault fault, const QString& detail);
    void FinishEntry();

    const TLibraryJobKind m_Kind;
    TLibraryJobState& m_State;
    const std::atomic_bool& m_bCancel;
    QString m_strWork;  // this job's folder inside the work folder
};

// ---- scanning ---------------------------------------------------------------------

TEntryPlan TJobRunner::ScanChosenFile(const TLibraryEntry& entry)
{
    TEntryPlan plan;
    plan.Entry = entry;
    const QFileInfo source(entry.Path);
    plan.Name = source.fileName();
    if (!NameAllowed(plan.Name)) {
        plan.Fault = TLibraryFault::NameNotAllowed;
        return plan;
    }
    if (!source.isFile()) {
        plan.Fault = TLibraryFault::SourceMissing;
        return plan;
    }
    plan.Files.append({source.absoluteFilePath(), plan.Name, source.size(), false});
    plan.Bytes = source.size();
    return plan;
}

TEntryPlan TJobRunner::ScanImportApp(const TLibraryEntry& entry)
{
    TEntryPlan plan = ScanChosenFile(entry);
    if (plan.Fault != TLibraryFault::None)
        return plan;
    plan.Target = LibraryDir() + MakeStoreFileName(plan.Name);
    // Names that differ can share a stored name ("a.apk" and "a.apk.apk" are both
    // kept as "[a].apk"): the second would overwrite the first one's file.
    const QString stored = MakeStoreFileName(plan.Name);
    for (const TApkInfo& app : GetLibraryAppList(QStringLiteral("0"))) {
        if (app.ApkName == plan.Name || MakeStoreFileName(app.ApkName) == stored) {
            plan.Fault = TLibraryFault::AlreadyInLibrary;
            plan.Detail = app.ApkName;
            return plan;
        }
    }
    return plan;
}

TEntryPlan TJobRunner::ScanImportFile(const TLibraryEntry& entry)
{
    TEntryPlan plan = ScanChosenFile(entry);
    if (plan.Fault != TLibraryFault::None)
        return plan;
    plan.Target = LibraryDir() + plan.Name;
    const QFileInfo target(plan.Target);
    plan.bTargetExists = Exists(plan.Target);
    if (plan.bTargetExists && target.isDir() && !target.isSymLink()) {
        plan.Fault = TLibraryFault::KindClash;
        return plan;
    }
    return plan;
}

bool TJobRunner::ListTree(const QString& root, const QString& relative, TEntryPlan& plan, QSet<QString>& visited)
{
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    // A folder reached twice (a link back to a parent) is copied once.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return true;
    visited.insert(canonical);
    // Regular files and folders, hidden ones included; links followed; sockets, pipes
    // and device nodes are no files to distribute.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (Cancelled())
            return false;
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = relative.isEmpty() ? info.fileName() : relative + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            plan.Dirs.append(rel);
            if (!ListTree(root, rel, plan, visited))
                return false;
        } else {
            plan.Files.append({info.absoluteFilePath(), rel, info.size(), false});
            plan.Bytes += info.size();
        }
    }
    return true;
}

TEntryPlan TJobRunner::ScanImportFolder(const TLibraryEntry& entry)
{
    TEntryPlan plan;
    plan.Entry = entry;
    plan.Name = GetLastPathName(entry.Path);
    if (!NameAllowed(plan.Name)) {
        plan.Fault = TLibraryFault::NameNotAllowed;
        return plan;
    }
    const QFileInfo source(entry.Path);
    if (!source.isDir()) {
        plan.Fault = TLibraryFault::SourceMissing;
        return plan;
    }
    // The library inside the folder, or the folder inside the library: the copy would
    // copy itself.
    const QString from = source.canonicalFilePath();
    const QString library = QFileInfo(LibraryDir()).canonicalFilePath();
    if (IsInside(library, from) || IsInside(from, library)) {
        plan.Fault = TLibraryFault::InsideLibrary;
        return plan;
    }
    plan.Target = LibraryDir() + plan.Name;
    plan.bTargetExists = Exists(plan.Target);
    const QFileInfo target(plan.Target);
    if (plan.bTargetExists && (!target.isDir() || target.isSymLink())) {
        plan.Fault = TLibraryFault::KindClash;
        return plan;
    }
    QSet<QString> visited;
    if (!ListTree(from, QString(), plan, visited)) {
        plan.Fault = TLibraryFault::Cancelled;
        return plan;
    }
    if (plan.bTargetExists) {
        // Merged into the library's folder: a file there is replaced only when the
        // operator says so; a folder where a file would go cannot be.
        for (const TFilePlan& file : std::as_const(plan.Files)) {
            const QFileInfo existing(plan.Target + QLatin1Char('/') + file.Relative);
            if (existing.isDir() && !existing.isSymLink()) {
                plan.Fault = TLibraryFault::KindClash;
                plan.Detail = file.Relative;
                return plan;
            }
        }
    }
    return plan;
}

void TJobRunner::CountTree(const QString& path, TEntryPlan& plan)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) {
        if (Exists(path)) {
            plan.Files.append({path, info.fileName(), info.isSymLink() ? 0 : info.size(), false});
            plan.Bytes += info.isSymLink() ? 0 : info.size();
        }
        return;
    }
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        const qint64 size = file.isSymLink() ? 0 : file.size();
        plan.Files.append({file.filePath(), QString(), size, false});
        plan.Bytes += size;
    }
}

TEntryPlan TJobRunner::ScanDelete(const TLibraryEntry& entry)
{
    TEntryPlan plan;
    plan.Entry = entry;
    plan.Name = entry.Name;
    const bool app = m_Kind == TLibraryJobKind::DeleteApps;
    const QString name = app ? MakeStoreFileName(entry.Name) : entry.Name;
    // A name that could reach outside the library touches nothing on disk: only the
    // row goes.
    if (NameAllowed(name)) {
        plan.Target = LibraryDir() + name;
        plan.bTargetExists = Exists(plan.Target);
        if (plan.bTargetExists)
            CountTree(plan.Target, plan);
    }
    return plan;
}

TEntryPlan TJobRunner::ScanDeleteGroup(const TLibraryEntry& entry)
{
    TEntryPlan plan;
    plan.Entry = entry;
    plan.Name = entry.Name.isEmpty() ? entry.Id : entry.Name;
    // Group 0 stands for "every app" in the app list query.
    const QString id = entry.Id.trimmed();
    if (id.isEmpty() || id == QLatin1String("0")) {
        plan.Fault = TLibraryFault::NameNotAllowed;
        return plan;
    }
    plan.GroupApps = GetLibraryAppList(id);
    for (const TApkInfo& app : std::as_const(plan.GroupApps)) {
        const QString stored = MakeStoreFileName(app.ApkName);
        if (NameAllowed(stored))
            CountTree(LibraryDir() + stored, plan);
    }
    return plan;
}

bool TJobRunner::AskConflicts(QList<TEntryPlan>& plans)
{
    struct TRef
    {
        int Plan;
        int File;  // -1: the entry itself (a file import)
    };
    QList<TRef> refs;
    QList<TLibraryConflict> conflicts;
    for (int p = 0; p < plans.size(); ++p) {
        TEntryPlan& plan = plans[p];
        if (plan.Fault != TLibraryFault::None || !plan.bTargetExists)
            continue;
        if (m_Kind == TLibraryJobKind::ImportFiles) {
            refs.append({p, -1});
            conflicts.append({plan.Target, plan.Entry.Path});
        } else if (m_Kind == TLibraryJobKind::ImportFolder) {
            for (int f = 0; f < plan.Files.size(); ++f) {
                const QString existing = plan.Target + QLatin1Char('/') + plan.Files[f].Relative;
                if (Exists(existing)) {
                    refs.append({p, f});
                    conflicts.append({existing, plan.Files[f].Source});
                }
            }
        }
    }
    if (conflicts.isEmpty())
        return true;

    QList<bool> answers;
    {
        QMutexLocker lock(&m_State.Mutex);
        m_State.Conflicts = conflicts;
        m_State.Phase = TLibraryProgress::Asking;
        while (!m_State.bHasAnswers && !Cancelled())
            m_State.Answered.wait(&m_State.Mutex, 200);
        answers = m_State.Answers;
        m_State.Conflicts.clear();
        m_State.Phase = TLibraryProgress::Scanning;
    }
    if (Cancelled())
        return false;
    for (int i = 0; i < refs.size(); ++i) {
        if (i < answers.size() && answers[i])
            continue;
        TEntryPlan& plan = plans[refs[i].Plan];
        if (refs[i].File < 0) {
            plan.Files[0].Keep = true;
        } else {
            plan.Files[refs[i].File].Keep = true;
        }
        plan.Bytes -= refs[i].File < 0 ? plan.Files[0].Size : plan.Files[refs[i].File].Size;
    }
    return true;
}

// ---- pieces -----------------------------------------------------------------------

TLibraryFault TJobRunner::CopyFile(const QString& source, const QString& target, QString* detail)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *detail = in.errorString();
        return TLibraryFault::ReadFailed;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *detail = out.errorString();
        return DiskFull(out) ? TLibraryFault::DiskFull : TLibraryFault::WriteFailed;
    }
    auto writeFault = [&] {
        *detail = out.errorString();
        return DiskFull(out) ? TLibraryFault::DiskFull : TLibraryFault::WriteFailed;
    };
    for (;;) {
        if (Cancelled())
            return TLibraryFault::Cancelled;
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                *detail = in.errorString();
                return TLibraryFault::ReadFailed;
            }
            break;
        }
        if (out.write(chunk) != chunk.size() || !out.flush())
            return writeFault();
        m_State.BytesDone += chunk.size();
    }
    if (!out.flush())
        return writeFault();
    out.close();
    if (out.error() != QFileDevice::NoError)
        return writeFault();
    QFile::setPermissions(target, in.permissions());
    ++m_State.FilesDone;
    return TLibraryFault::None;
}

bool TJobRunner::RunDb(const std::function<bool()>& statement, TLibraryFault* fault, QString* detail)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (statement()) {
            m_State.WaitingForDatabase = false;
            return true;
        }
        const int code = TDb::LastErrorCode();
        const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        if (busy && !Cancelled() && waited.elapsed() < TLibraryJob::DatabaseWaitMs()) {
            // Another program holds the database: wait here, on the worker.
            m_State.WaitingForDatabase = true;
            QThread::msleep(kDatabaseRetryPauseMs);
            continue;
        }
        m_State.WaitingForDatabase = false;
        *detail = TDb::LastErrorText();
        if (busy && Cancelled())
            *fault = TLibraryFault::Cancelled;
        else if (busy)
            *fault = TLibraryFault::DatabaseBusy;
        else if (code == SQLITE_READONLY || g_Db.IsReadOnly())
            *fault = TLibraryFault::DatabaseReadOnly;
        else if (code == SQLITE_CONSTRAINT)
            *fault = TLibraryFault::AlreadyInLibrary;
        else
            *fault = TLibraryFault::DatabaseFailed;
        return false;
    }
}

void TJobRunner::RemoveMoved(const QString& path, const TEntryPlan& plan)
{
    // Whatever is left of a moved entry is swept with the work folder at the end.
    RemoveEntry(path);
    m_State.FilesDone += int(plan.Files.size());
    m_State.BytesDone += plan.Bytes;
}

void TJobRunner::AddResult(const TEntryPlan& plan, bool skipped)
{
    TLibraryStepResult result;
    // An entry without a name of its own (the file system's root) is named by its path.
    result.Name = plan.Name.isEmpty() ? plan.Entry.Path : plan.Name;
    result.Fault = plan.Fault;
    result.Detail = plan.Detail;
    result.Skipped = skipped;
    if (!result.Ok() && result.Fault != TLibraryFault::Cancelled)
        KestroTrace(QStringLiteral("Library: %1 failed (%2) %3").arg(plan.Name).arg(int(plan.Fault)).arg(plan.Detail));
    QMutexLocker lock(&m_State.Mutex);
    m_State.Results.append(result);
}

void TJobRunner::AddResult(const QString& name, TLibraryFault fault, const QString& detail)
{
    TEntryPlan plan;
    plan.Name = name;
    plan.Fault = fault;
    plan.Detail = detail;
    AddResult(plan);
}

void TJobRunner::FinishEntry()
{
    ++m_State.EntriesDone;
}

// ---- working ----------------------------------------------------------------------

void TJobRunner::PlaceAndStore(TEntryPlan& plan, const QString& staged, const QString& work,
                               const std::function<bool()>& store)
{
    // What lies at the target waits aside until the row is stored.
    const QString backup = work + QStringLiteral(".old");
    const bool replacing = Exists(plan.Target);
    if (replacing && !MoveEntry(plan.Target, backup)) {
        plan.Fault = TLibraryFault::MoveFailed;
        plan.Detail = plan.Target;
        return;
    }
    if (!MoveEntry(staged, plan.Target)) {
        if (replacing)
            MoveEntry(backup, plan.Target);
        plan.Fault = TLibraryFault::MoveFailed;
        plan.Detail = plan.Target;
        return;
    }
    if (!RunDb(store, &plan.Fault, &plan.Detail)) {
        QFile::remove(plan.Target);
        if (replacing)
            MoveEntry(backup, plan.Target);
    }
}

void TJobRunner::ImportApp(TEntryPlan& plan, const QString& work)
{
    const QString staged = work + plan.Name;
    plan.Fault = CopyFile(plan.Files[0].Source, staged, &plan.Detail);
    if (plan.Fault != TLibraryFault::None)
        return;
    QString report;
    const TAppInfo info = GetApkInfo(staged, m_State.Paths.IconDir, &report);
    if (Cancelled()) {
        plan.Fault = TLibraryFault::Cancelled;
        return;
    }
    // Without a package name the app could never be installed or found again.
    if (info.PackageName.isEmpty()) {
        plan.Fault = TLibraryFault::NotAnApk;
        plan.Detail = FirstLine(report);
        return;
    }
    // A file under the stored name without a row is left from an earlier run: an
    // install must not send it.
    PlaceAndStore(plan, staged, work, [&] { return InsertAppRecord(QStringLiteral("0"), plan.Name, info); });
}

void TJobRunner::ImportFile(TEntryPlan& plan, const QString& work)
{
    const TFilePlan& file = plan.Files[0];
    if (file.Keep) {
        // The library's file stays; it gets its row when it had none.
        const QString size = FormatFileSize(GetFileSizeOf(plan.Target));
        RunDb(
            [&] {
                QString id;
                return LookUpFileRecord(plan.Name, &id) && (!id.isEmpty() || AddFileRecord(plan.Name, size));
            },
            &plan.Fault, &plan.Detail);
        return;
    }
    const QString staged = work + plan.Name;
    plan.Fault = CopyFile(file.Source, staged, &plan.Detail);
    if (plan.Fault != TLibraryFault::None)
        return;
    if (Cancelled()) {
        plan.Fault = TLibraryFault::Cancelled;
        return;
    }
    const QString size = FormatFileSize(file.Size);
    PlaceAndStore(plan, staged, work, [&] {
        QString id;
        if (!LookUpFileRecord(plan.Name, &id))
            return false;
        return id.isEmpty() ? AddFileRecord(plan.Name, size) : UpdateFileRecordSize(id, size);
    });
}

void TJobRunner::ImportFolder(TEntryPlan& plan, const QString& work)
{
    const QString staged = work + plan.Name;
    if (!QDir().mkpath(staged)) {
        plan.Fault = TLibraryFault::WriteFailed;
        plan.Detail = staged;
        return;
    }
    for (const QString& dir : std::as_const(plan.Dirs)) {
        if (!QDir().mkpath(staged + QLatin1Char('/') + dir)) {
            plan.Fault = TLibraryFault::WriteFailed;
            plan.Detail = dir;
            return;
        }
    }
    for (const TFilePlan& file : std::as_const(plan.Files)) {
        if (file.Keep)
            continue;
        plan.Fault = CopyFile(file.Source, staged + QLatin1Char('/') + file.Relative, &plan.Detail);
        if (plan.Fault != TLibraryFault::None) {
            if (plan.Fault != TLibraryFault::Cancelled)
                plan.Detail = file.Relative + QStringLiteral(": ") + plan.Detail;
            return;
        }
    }
    if (Cancelled()) {
        plan.Fault = TLibraryFault::Cancelled;
        return;
    }

    // Into place: a new folder in one rename; into the library's folder file by file,
    // each replaced file kept aside until the row is stored.
    struct TReplaced
    {
        QString Target;
        QString Backup;  // empty: the file is new there
    };
    QList<TReplaced> moved;
    const bool merging = Exists(plan.Target);
    auto undo = [&] {
        if (!merging) {
            RemoveEntry(plan.Target);
            return;
        }
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            QFile::remove(it->Target);
            if (!it->Backup.isEmpty())
                MoveEntry(it->Backup, it->Target);
        }
    };
    if (!merging) {
        if (!MoveEntry(staged, plan.Target)) {
            plan.Fault = TLibraryFault::MoveFailed;
            plan.Detail = plan.Target;
            return;
        }
    } else {
        const QString backups = work + QStringLiteral(".old/");
        for (const QString& dir : std::as_const(plan.Dirs))
            QDir().mkpath(plan.Target + QLatin1Char('/') + dir);
        for (const TFilePlan& file : std::as_const(plan.Files)) {
            if (file.Keep)
                continue;
            const QString target = plan.Target + QLatin1Char('/') + file.Relative;
            QString backup;
            if (Exists(target)) {
                backup = backups + file.Relative;
                QDir().mkpath(QFileInfo(backup).absolutePath());
                if (!MoveEntry(target, backup)) {
                    plan.Fault = TLibraryFault::MoveFailed;
                    plan.Detail = target;
                    undo();
                    return;
                }
            }
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!MoveEntry(staged + QLatin1Char('/') + file.Relative, target)) {
                if (!backup.isEmpty())
                    MoveEntry(backup, target);
                plan.Fault = TLibraryFault::MoveFailed;
                plan.Detail = target;
                undo();
                return;
            }
            moved.append({target, backup});
        }
    }
    const bool stored = RunDb(
        [&] {
            QString id;
            return LookUpFileRecord(plan.Name, &id) && (!id.isEmpty() || AddFileRecord(plan.Name, QStringLiteral("0")));
        },
        &plan.Fault, &plan.Detail);
    if (!stored)
        undo();
}

void TJobRunner::DeleteEntry(TEntryPlan& plan, const QString& work)
{
    // Out of the library first, so that a refused delete of the row can put it back.
    const QString trash = work + QStringLiteral("trash");
    const bool moved = plan.bTargetExists && !plan.Target.isEmpty();
    if (moved && !MoveEntry(plan.Target, trash)) {
        plan.Fault = TLibraryFault::MoveFailed;
        plan.Detail = plan.Target;
        return;
    }
    const bool app = m_Kind == TLibraryJobKind::DeleteApps;
    const bool deleted = RunDb([&] { return app ? DeleteApp(plan.Entry.Id) : DeleteFileRecord(plan.Entry.Id); },
                               &plan.Fault, &plan.Detail);
    if (!deleted) {
        if (moved)
            MoveEntry(trash, plan.Target);
        return;
    }
    if (moved)
        RemoveMoved(trash, plan);
}

void TJobRunner::DeleteGroup(TEntryPlan& plan, const QString& work)
{
    if (!RunDb([&] { return ::DeleteGroup(plan.Entry.Id); }, &plan.Fault, &plan.Detail)) {
        AddResult(plan);
        for (const TApkInfo& app : std::as_const(plan.GroupApps))
            AddResult(app.ApkName, TLibraryFault::Cancelled, QString());
        return;
    }
    AddResult(plan);
    // The apps' files leave first; they come back when their rows cannot go.
    struct TMoved
    {
        QString Target;
        QString Trash;
    };
    QList<TMoved> moved;
    int n = 0;
    TLibraryFault fault = TLibraryFault::None;
    QString detail;
    for (const TApkInfo& app : std::as_const(plan.GroupApps)) {
        const QString stored = MakeStoreFileName(app.ApkName);
        if (!NameAllowed(stored))
            continue;
        const QString target = LibraryDir() + stored;
        if (!Exists(target))
            continue;
        const QString trash = work + QStringLiteral("trash-%1").arg(n++);
        if (!MoveEntry(target, trash)) {
            fault = TLibraryFault::MoveFailed;
            detail = target;
            break;
        }
        moved.append({target, trash});
    }
    if (fault == TLibraryFault::None)
        RunDb([&] { return DeleteGroupApps(plan.Entry.Id); }, &fault, &detail);
    if (fault != TLibraryFault::None) {
        for (const TMoved& m : std::as_const(moved))
            MoveEntry(m.Trash, m.Target);
    } else {
        for (const TMoved& m : std::as_const(moved))
            QFile::remove(m.Trash);
        m_State.FilesDone += int(plan.Files.size());
        m_State.BytesDone += plan.Bytes;
    }
    for (const TApkInfo& app : std::as_const(plan.GroupApps))
        AddResult(app.ApkName, fault, detail);
}

void TJobRunner::Work(TEntryPlan& plan, int index)
{
    m_State.SetCurrent(plan.Name);
    if (plan.Fault == TLibraryFault::None && Cancelled())
        plan.Fault = TLibraryFault::Cancelled;
    if (plan.Fault != TLibraryFault::None) {
        AddResult(plan);
        FinishEntry();
        return;
    }
    const QString work = m_strWork + QString::number(index) + QLatin1Char('/');
    if (!QDir().mkpath(work)) {
        plan.Fault = TLibraryFault::WriteFailed;
        plan.Detail = work;
        AddResult(plan);
        FinishEntry();
        return;
    }
    bool skipped = false;
    switch (m_Kind) {
    case TLibraryJobKind::ImportApps:
        ImportApp(plan, work);
        break;
    case TLibraryJobKind::ImportFiles:
        skipped = plan.Files[0].Keep;
        ImportFile(plan, work);
        break;
    case TLibraryJobKind::ImportFolder:
        ImportFolder(plan, work);
        break;
    case TLibraryJobKind::DeleteApps:
    case TLibraryJobKind::DeleteFiles:
        DeleteEntry(plan, work);
        break;
    case TLibraryJobKind::DeleteGroup:
        DeleteGroup(plan, work);
        break;
    }
    // What is left of this entry's work (a partial copy, a kept-aside file) goes now:
    // the disk gets its room back before the next entry.
    RemoveEntry(work);
    if (m_Kind != TLibraryJobKind::DeleteGroup)
        AddResult(plan, skipped && plan.Fault == TLibraryFault::None);
    FinishEntry();
}

void TJobRunner::Run()
{
    const QString workRoot = LibraryDir() + TLibraryJob::kWorkFolderName;
    // Left by a run that ended without cleaning up (a crash, a power cut).
    if (s_nRunningJobs.fetch_add(1) == 0) {
        RemoveEntry(WithSlash(m_State.Paths.AppDir) + TLibraryJob::kWorkFolderName);
        RemoveEntry(WithSlash(m_State.Paths.FileDir) + TLibraryJob::kWorkFolderName);
    }
    m_strWork = workRoot + QStringLiteral("/job-") + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');

    QList<TEntryPlan> plans;
    for (const TLibraryEntry& entry : std::as_const(m_State.Entries)) {
        if (Cancelled())
            break;
        m_State.SetCurrent(entry.Path.isEmpty() ? entry.Name : entry.Path);
        switch (m_Kind) {
        case TLibraryJobKind::ImportApps:
            plans.append(ScanImportApp(entry));
            break;
        case TLibraryJobKind::ImportFiles:
            plans.append(ScanImportFile(entry));
            break;
        case TLibraryJobKind::ImportFolder:
            plans.append(ScanImportFolder(entry));
            break;
        case TLibraryJobKind::DeleteApps:
        case TLibraryJobKind::DeleteFiles:
            plans.append(ScanDelete(entry));
            break;
        case TLibraryJobKind::DeleteGroup:
            plans.append(ScanDeleteGroup(entry));
            break;
        }
    }
    const bool answered = !Cancelled() && AskConflicts(plans);
    if (answered && !Cancelled()) {
        int files = 0;
        qint64 bytes = 0;
        for (const TEntryPlan& plan : std::as_const(plans)) {
            if (plan.Fault != TLibraryFault::None)
                continue;
            for (const TFilePlan& file : plan.Files)
                files += file.Keep ? 0 : 1;
            bytes += plan.Bytes;
        }
        m_State.EntriesTotal = int(plans.size());
        m_State.FilesTotal = files;
        m_State.BytesTotal = bytes;
        m_State.Phase = TLibraryProgress::Working;
        if (QDir().mkpath(m_strWork)) {
            for (int i = 0; i < plans.size(); ++i)
                Work(plans[i], i);
        } else {
            for (TEntryPlan& plan : plans) {
                if (plan.Fault == TLibraryFault::None) {
                    plan.Fault = TLibraryFault::WriteFailed;
                    plan.Detail = m_strWork;
                }
                AddResult(plan);
            }
        }
    }
    // Entries never reached (stopped while scanning or asking) are reported as such.
    {
        QMutexLocker lock(&m_State.Mutex);
        if (m_State.Results.isEmpty()) {
            for (const TLibraryEntry& entry : std::as_const(m_State.Entries)) {
                TLibraryStepResult result;
                result.Name = entry.Name.isEmpty() ? QFileInfo(entry.Path).fileName() : entry.Name;
                result.Fault = TLibraryFault::Cancelled;
                m_State.Results.append(result);
            }
        }
    }
    RemoveEntry(m_strWork);
    if (QDir(workRoot).isEmpty())
        QDir().rmdir(workRoot);
    s_nRunningJobs.fetch_sub(1);
}

}  // namespace

// ---- TLibraryJob ------------------------------------------------------------------

TLibraryJob::TLibraryJob(TLibraryJobKind kind, const TLibraryPaths& paths, const QList<TLibraryEntry>& entries,
                         QObject* parent)
    : QObject(parent), m_Kind(kind), m_State(std::make_shared<TLibraryJobState>())
{
    m_State->Paths = paths;
    m_State->Entries = entries;
    m_State->EntriesTotal = int(entries.size());
}

TLibraryJob::~TLibraryJob()
{
    if (m_Thread) {
        Cancel();
        m_Thread->wait();
        delete m_Thread;
    }
}

bool TLibraryJob::Start()
{
    if (m_State->bStarted.exchange(true))
        return false;
    m_Thread = QThread::create([this] {
        TWorkerRunScope scope(m_bRegistered);
        Run();
    });
    connect(m_Thread, &QThread::finished, this, &TLibraryJob::Finished, Qt::QueuedConnection);
    if (!StartRegisteredWorker(*m_Thread, m_bRegistered)) {
        delete m_Thread;
        m_Thread = nullptr;
        m_State->Phase = TLibraryProgress::Finished;
        m_State->bFinished = true;
        return false;
    }
    return true;
}

void TLibraryJob::Run()
{
    TJobRunner runner(m_Kind, *m_State, m_bCancel);
    runner.Run();
    m_State->WaitingForDatabase = false;
    m_State->Phase = TLibraryProgress::Finished;
    m_State->bFinished = true;
}

void TLibraryJob::Cancel()
{
    if (m_bCancel.exchange(true))
        return;
    m_State->Cancelling = !m_State->bFinished && m_State->bStarted;
    {
        QMutexLocker lock(&m_State->Mutex);
        EndAskingLocked();
        m_State->Answered.wakeAll();
    }
    // An APK being read: its tools end now rather than at their time limit.
    if (m_Kind == TLibraryJobKind::ImportApps && IsRunning()) {
        KillRunningChildren(ToolPath(QStringLiteral("aapt")));
        KillRunningChildren(ToolPath(QStringLiteral("7z")));
    }
}

bool TLibraryJob::IsRunning() const
{
    return m_State->bStarted && !m_State->bFinished;
}

bool TLibraryJob::IsFinished() const
{
    return m_State->bFinished;
}

bool TLibraryJob::Wait(int timeoutMs)
{
    if (!m_Thread)
        return IsFinished();
    return m_Thread->wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}

TLibraryProgress TLibraryJob::Progress() const
{
    TLibraryProgress p;
    p.Phase = TLibraryProgress::TPhase(m_State->Phase.load());
    p.FilesDone = m_State->FilesDone;
    p.FilesTotal = m_State->FilesTotal;
    p.BytesDone = m_State->BytesDone;
    p.BytesTotal = m_State->BytesTotal;
    p.EntriesDone = m_State->EntriesDone;
    p.EntriesTotal = m_State->EntriesTotal;
    p.WaitingForDatabase = m_State->WaitingForDatabase;
    p.Cancelling = m_State->Cancelling && !m_State->bFinished;
    // The name only when the lock is free at once; else the one read last time.
    QMutexLocker cache(&m_CurrentMutex);
    if (m_State->Mutex.tryLock()) {
        m_strCurrent = m_State->Current;
        m_State->Mutex.unlock();
    }
    p.Current = m_strCurrent;
    return p;
}

QList<TLibraryConflict> TLibraryJob::Conflicts() const
{
    if (m_State->Phase != TLibraryProgress::Asking || m_bCancel.load())
        return {};
    QMutexLocker lock(&m_State->Mutex);
    return m_State->Phase == TLibraryProgress::Asking ? m_State->Conflicts : QList<TLibraryConflict>();
}

void TLibraryJob::Answer(const QList<bool>& replace)
{
    QMutexLocker lock(&m_State->Mutex);
    m_State->Answers = replace;
    m_State->bHasAnswers = true;
    // The questions end here, not when the worker wakes: whoever polls meanwhile
    // (the progress dialog's timer) must not put them to the operator again.
    EndAskingLocked();
    m_State->Answered.wakeAll();
}

void TLibraryJob::EndAskingLocked()
{
    if (m_State->Phase != TLibraryProgress::Asking)
        return;
    m_State->Conflicts.clear();
    m_State->Phase = TLibraryProgress::Scanning;
}

QList<TLibraryStepResult> TLibraryJob::Results() const
{
    QMutexLocker lock(&m_State->Mutex);
    return m_State->Results;
}

void TLibraryJob::SetDatabaseWaitMs(int ms)
{
    s_nDatabaseWaitMs = ms;
}

int TLibraryJob::DatabaseWaitMs()
{
    return s_nDatabaseWaitMs;
}
