#pragma once
// Changes to the libraries that touch files as well as rows, run on a worker thread
// so that the window stays responsive however large the files: importing APKs, files
// and whole folders into the library folders, deleting apps, files, folders and whole
// groups with their files.
//
// Every entry either ends up in the library with its row, or leaves nothing behind:
//  - an import copies into a work folder inside the library folder first (the slow
//    part, cancellable between chunks), stores the row, then moves the copy into
//    place by renames; when the move fails the row is taken back;
//  - a delete moves the entry into the work folder, deletes the row (moving the entry
//    back when that fails) and then removes what it moved.
// A busy database (another program holding it) is waited for, up to a limit; every
// entry that fails says why (TLibraryFault, plus the system's own words).
//
// Use, from the user-interface thread:
//
//   TLibraryJob job(TLibraryJobKind::ImportFiles, paths, {{"/media/a.mp4"}, {"/media/b.pdf"}});
//   job.Start();
//   ... poll job.Progress(); when its phase is Asking, ask about job.Conflicts() and
//       call job.Answer(...) (or Cancel()); Finished() is emitted at the end ...
//   for (const TLibraryStepResult& r : job.Results()) ...
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
struct TLibraryJobState;

enum class TLibraryJobKind {
    ImportApps,    // entries: chosen APK files
    ImportFiles,   // entries: chosen files
    ImportFolder,  // one entry: the chosen folder, with all it holds
    DeleteApps,    // entries: Id = app id, Name = its APK name
    DeleteFiles,   // entries: Id = file id, Name = the library's file or folder name
    DeleteGroup,   // one entry: Id = group id; its apps and their files go too
};

// Why an entry was not done.
enum class TLibraryFault {
    None,
    Cancelled,         // the job was stopped before this entry was done
    NameNotAllowed,    // no name of its own, or the work folder's name
    SourceMissing,     // the chosen file or folder is gone, or cannot be read
    AlreadyInLibrary,  // an app of that APK name is in the library
    KindClash,         // a folder where a file would go, or the reverse
    InsideLibrary,     // a folder that holds the library, or lies in it
    NotAnApk,          // aapt could not read it (not an APK, tool missing or too slow)
    DiskFull,          // no room left for the copy
    WriteFailed,       // the copy could not be written
    ReadFailed,        // a file of the source could not be read
    DatabaseBusy,      // another program held the database past the wait
    DatabaseReadOnly,  // the database can only be read
    DatabaseFailed,    // the row could not be stored or deleted
    MoveFailed,        // the entry could not be moved into or out of its place
};

// What a job works on; which fields count depends on its kind.
struct TLibraryEntry
{
    TLibraryEntry() = default;
    // An import's chosen file or folder.
    TLibraryEntry(const QString& path) : Path(path) {}
    // A delete's row.
    TLibraryEntry(const QString& id, const QString& name) : Id(id), Name(name) {}

    QString Path;  // imports: the chosen file or folder
    QString Id;    // deletes: the row id (app, file or group)
    QString Name;  // deletes: the APK name or the library file name; a group: its name
};

// How one entry ended.
struct TLibraryStepResult
{
    QString Name;  // the library name of the entry (a group: its id)
    TLibraryFault Fault = TLibraryFault::None;
    QString Detail;        // the system's or the tool's own words (English), when there are any
    bool Skipped = false;  // an import kept the library's own file, as the operator chose
    bool Ok() const { return Fault == TLibraryFault::None; }
};

// A file of the library that an import would replace.
struct TLibraryConflict
{
    QString Target;  // the library's file
    QString Source;  // the file that would take its place
};

struct TLibraryProgress
{
    enum TPhase { Scanning, Asking, Working, Finished };
    TPhase Phase = Scanning;
    int FilesDone = 0;  // files copied or removed so far
    int FilesTotal = 0;
    qint64 BytesDone = 0;
    qint64 BytesTotal = 0;
    int EntriesDone = 0;  // entries finished (done or failed)
    int EntriesTotal = 0;
    QString Current;                  // name of the entry being worked on
    bool WaitingForDatabase = false;  // another program holds the database
    bool Cancelling = false;          // stop asked, the worker is ending
};

// The folders a job works in, each ending in '/'.
struct TLibraryPaths
{
    QString AppDir;   // the app library
    QString FileDir;  // the file library
    QString IconDir;  // the icon cache
};

class TLibraryJob : public QObject
{
    Q_OBJECT
public:
    // Name of the work folder inside each library folder; no entry may bear it.
    static const QString kWorkFolderName;

    TLibraryJob(TLibraryJobKind kind, const TLibraryPaths& paths, const QList<TLibraryEntry>& entries,
                QObject* parent = nullptr);
    // Stops a running job and waits for its worker.
    ~TLibraryJob() override;
    TLibraryJob(const TLibraryJob&) = delete;
    TLibraryJob& operator=(const TLibraryJob&) = delete;

    TLibraryJobKind Kind() const { return m_Kind; }

    // Starts the worker; false when it could not (or was started already).
    bool Start();
    // Stops after the piece of work in hand (a copy chunk, a tool run, which is
    // ended, or the move of one entry); the entries not done are undone or untouched.
    void Cancel();
    bool IsRunning() const;
    bool IsFinished() const;
    bool WasCancelled() const { return m_bCancel.load(); }
    // Waits for the worker to end (timeoutMs < 0: without limit); true when it has.
    bool Wait(int timeoutMs = -1);

    // Any thread.
    TLibraryProgress Progress() const;

    // While the phase is Asking: the library files the import would replace, in the
    // order met; Answer gives one flag per conflict (true: replace it, false: keep the
    // library's file). Fewer flags than conflicts keep the rest. Once answered or
    // cancelled there are none: the questions are put once.
    QList<TLibraryConflict> Conflicts() const;
    void Answer(const QList<bool>& replace);

    // One result per entry, in order; complete once finished.
    QList<TLibraryStepResult> Results() const;

    // How long a busy database is waited for before an entry fails (tests shorten it).
    static void SetDatabaseWaitMs(int ms);
    static int DatabaseWaitMs();

signals:
    // The worker has ended (emitted on the thread that owns the job).
    void Finished();

private:
    void Run();
    // Leaves the Asking phase; m_State->Mutex is held.
    void EndAskingLocked();

    const TLibraryJobKind m_Kind;
    std::shared_ptr<TLibraryJobState> m_State;
    mutable QMutex m_CurrentMutex;  // readers of Progress() only; never taken by the worker
    mutable QString m_strCurrent;
    std::atomic_bool m_bCancel{false};
    std::atomic_bool m_bRegistered{false};
    QThread* m_Thread = nullptr;
};
