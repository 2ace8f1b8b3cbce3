#pragma once
// The program-wide task list: one record per step of a batch. A batch plans its
// steps on each tablet when it starts (they wait for a free place, then run and
// finish), so the records stand in the order the batches planned them. It is the
// operator's only record of a batch: the task view copies all rows about once a
// second. Beside the records the list keeps each tablet's progress in the batches
// that worked on it since it was last idle (which step of how many runs, how many
// failed and why), which the tiles show.
//
// Threads: batch threads add and finish tasks while the user-interface thread
// copies the rows and deletes finished ones. Every access to the list and to
// the fields of its records goes through one lock, held only for the moment of
// the access (never while a tool runs, never while drawing).
//
// Ownership: the list owns its records. A batch keeps a TTaskHandle to each task
// it started; the handle keeps the record valid even if the record left the list
// (only finished records ever leave it, so a running step never loses its task).
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QHash>
#include <QString>

#include <memory>

#include "tasks/TaskReason.h"

// A record keeps what the step is and why it ended as data (kind, item, tablet, reason
// code, the tool's words); the sentences the operator reads are rendered from them in
// the language of the moment (the *Text functions), so a language switch changes every
// row. The stored texts (TaskName, State, Result, Reason) are those of the moment they
// were written; displays use them only where the data cannot say more (a step of the
// batch as a whole, words a batch gave itself).
struct TTaskInfo
{
    quint64 Id = 0;         // unique for the life of the program; follows the record through refreshes
    QString FileName;       // what the step works on (APK, file, package, folder, shutdown text)
    QString TaskName;       // the sentence as given, "[No] ..." (or "[serial] ...") for tablet steps
    QString State;          // waiting, executing or finished text, in the language of that moment
    QString Result;         // empty until finished; then the success, failure or cancelled text
    QDateTime StartTime;    // when the step began; invalid while it waits
    QDateTime EndTime;      // when it finished; invalid before
    QString Reason;         // failed or cancelled steps: why, in the words of that moment
    QString FailureDetail;  // failed or cancelled steps: adb's own words (its first lines), further facts
    TFailureReason ReasonCode = TFailureReason::None;
    QList<TFailureReason> AlsoReasons;  // further reasons that held beside ReasonCode
    QString ReasonWords;                // words the batch gave for the reason instead of a code; empty: the code's
    int LimitMs = 0;                    // InstallTooLong: the limit that applied
    QString DeviceName;                 // the tablet's name when the step was planned (the sentences name it)
    bool ItemIsFolder = false;          // a push of a folder rather than a file
    // Transfers (install, push): bytes to send, bytes sent, and the rate while it ran; 0: unknown.
    qint64 Bytes = 0;
    qint64 BytesDone = 0;
    double BytesPerSecond = 0;
    int BatchId = 0;  // the batch the step belongs to (TBatchControl); 0: none
    // The tablet the step works on; empty for a step of the batch as a whole.
    QString DeviceId;
    int DeviceNo = 0;  // its number when the step was named; 0 without one
    TStepKind Kind = TStepKind::Other;
    int StepNo = 0;     // which of the tablet's steps in its batch, from 1; 0 for no tablet
    int StepCount = 0;  // how many steps the batch has for the tablet (known when planned)
    // Planned and not begun: the tablet waits for a free place in its batch.
    bool Waiting = false;
    // Kept beside the texts, which change with the language: deleting completed
    // tasks goes by this flag, so tasks finished before a language switch go too.
    bool Finished = false;
    bool Succeeded = false;
    bool Cancelled = false;  // finished because its batch was cancelled (not succeeded)

    bool Failed() const { return Finished && !Succeeded && !Cancelled; }
    bool Running() const { return !Finished && !Waiting; }
    // How the task view names the tablet: its number, else its serial.
    QString DeviceLabel() const;

    // The texts the operator reads, in the current language (Tr).
    QString SentenceText() const;  // "[3] Install Notes.apk on Tab-03"
    QString ItemText() const;      // FileName; the action's name for a shutdown
    QString StateText() const;
    QString ResultText() const;  // empty until finished
    QString ReasonText() const;  // empty without a reason
    // The further reasons, one a line, then FailureDetail; empty without either.
    QString DetailText() const;
    // A transfer's size and rate, "12.0 MB / 40.0 MB · 3.1 MB/s" while it runs,
    // "40.0 MB · 3.1 MB/s" once done; empty for other steps.
    QString TransferText() const;
};

// One step a batch intends to run on a tablet.
struct TStepPlan
{
    QString FileName;
    QString TaskName;  // the sentence for steps of the batch as a whole (Kind Other); tablet steps' is rendered
    QString DeviceId;
    int DeviceNo = 0;
    TStepKind Kind = TStepKind::Other;
    QString DeviceName;
    bool ItemIsFolder = false;
    qint64 Bytes = 0;  // a transfer's size, when known
};

// How a step ended when it did not succeed.
struct TTaskEnd
{
    TTaskEnd() = default;
    explicit TTaskEnd(TFailureReason code, const QString& detail = QString(), const QString& reason = QString())
        : Code(code), Reason(reason), Detail(detail)
    {
    }

    TFailureReason Code = TFailureReason::None;
    QString Reason;   // the operator's words; ReasonText(Code, kind) when empty
    QString Detail;   // adb's words and further facts
    int LimitMs = 0;  // InstallTooLong: the limit that applied (the words are rendered for it)
    // Further reasons that held beside Code, the most telling first (rendered before Detail).
    QList<TFailureReason> Also;
};

// What the batches are doing to one tablet. Several batches may have steps there at
// once; the counts and the running step are those of one of them, the batch shown:
// the one whose step runs now, else the earliest with steps left, else the latest.
struct TDeviceProgress
{
    int BatchId = 0;
    int StepCount = 0;      // the batch's steps for the tablet
    int Finished = 0;       // of them finished (succeeded, failed or cancelled)
    int Failed = 0;         // failed steps of every batch since the tablet was last idle
    int RunningStepNo = 0;  // the step running now, from 1; 0: none
    QString RunningItem;    // what it works on (FileName)
    TStepKind RunningKind = TStepKind::Other;
    QString LastFailure;  // the reason of its latest failed step, in the words of that moment
    QString LastFailureDetail;
    // The same reason as data, rendered by LastFailureText in the current language.
    TFailureReason LastFailureCode = TFailureReason::None;
    TStepKind LastFailureKind = TStepKind::Other;
    int LastFailureLimitMs = 0;
    QString LastFailureWords;
    QList<TFailureReason> LastFailureAlso;
    QString LastFailureText() const;
    // Its further reasons and adb's words, as TTaskInfo::DetailText.
    QString LastFailureDetailText() const;
    int Pending = 0;  // steps of every batch on the tablet not finished yet

    // Steps not finished yet: the tablet is running or waiting.
    bool IsBusy() const { return Pending > 0 || Finished < StepCount; }
    bool IsRunning() const { return RunningStepNo > 0; }
    bool HasFailed() const { return Failed > 0; }
};

// Counts of the records by state.
struct TTaskTotals
{
    int Waiting = 0;
    int Running = 0;
    int Succeeded = 0;
    int Failed = 0;
    int Cancelled = 0;
    int All() const { return Waiting + Running + Succeeded + Failed + Cancelled; }
};

// How far a set of batches has come: steps finished of all their steps.
struct TBatchesProgress
{
    int Steps = 0;
    int Done = 0;
    int Failed = 0;
    QDateTime Started;  // the earliest step start among them; invalid before any began

    // The time left at the pace so far (steps done in the time since the first began);
    // -1 while nothing is done yet, 0 when every step is.
    qint64 RemainingMs(const QDateTime& now) const;
};

// A batch's reference to one of its tasks.
class TTaskHandle
{
public:
    TTaskHandle() = default;
    bool IsNull() const { return !m_Record; }
    // A consistent copy of the record, taken under the task-list lock.
    TTaskInfo Info() const;

private:
    friend class TTaskList;
    std::shared_ptr<TTaskInfo> m_Record;
};

class TTaskList
{
public:
    // A new record in the executing state with StartTime now and empty names,
    // appended to the list: visible from the moment this returns.
    TTaskHandle AddTask(int nBatchId = 0);
    // A step on a tablet that begins now without having been planned: executing,
    // counted as one more step of the batch for that tablet.
    TTaskHandle AddTask(int nBatchId, const TStepPlan& step);
    // The steps a batch will run on one tablet, in their order: waiting records,
    // numbered 1 to n of n, appended to the list. A tablet's progress starts again
    // with the first steps of a new batch on it when no other batch has steps left
    // there.
    QList<TTaskHandle> PlanSteps(int nBatchId, const QList<TStepPlan>& steps);
    // Waiting -> executing with StartTime now; names as they are now (empty: kept).
    void StartTask(const TTaskHandle& task, const QString& FileName = QString(), const QString& TaskName = QString());
    // Fills the names of a task (the step says what it works on).
    void SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName);
    // A transfer's progress: bytes sent of its size and the rate now (any thread).
    void SetTransfer(const TTaskHandle& task, qint64 bytesDone, qint64 bytes, double bytesPerSecond);
    // Executing (or waiting) -> finished with the success or failure text; EndTime
    // now. A failed task keeps failureDetail (ignored on success). A task finishes
    // only once: later calls change nothing.
    void FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail = QString());
    // -> finished as succeeded with a note (AlreadyInstalled: it did not need to act).
    void SucceedTask(const TTaskHandle& task, const TTaskEnd& note);
    // -> finished as failed, with its reason and adb's words.
    void FailTask(const TTaskHandle& task, const TTaskEnd& end);
    // -> finished as cancelled (not succeeded), with the cancelled text as its
    // result; like FinishTask only once.
    void CancelTask(const TTaskHandle& task, const QString& reason);
    void CancelTask(const TTaskHandle& task, const TTaskEnd& end);
    // Removes every finished task, whatever language its texts are in; executing
    // and waiting tasks stay. Tablets whose batch has finished lose their progress
    // (the marks of failed steps go with the rows). Returns how many were removed.
    int ClearFinishedTasks();
    // Copies of all rows, in list order, taken under the lock.
    QList<TTaskInfo> TaskRows() const;
    int Count() const;
    // How many tasks are executing now (waiting ones not counted).
    int ExecutingCount() const;
    TTaskTotals Totals() const;
    // The progress of every tablet a batch worked on since its progress was last
    // cleared, by serial; one tablet's. A tablet is busy while any batch has steps
    // left on it.
    QHash<QString, TDeviceProgress> DeviceProgress() const;
    TDeviceProgress DeviceProgressOf(const QString& deviceId) const;
    // Steps of these batches, finished and failed.
    TBatchesProgress ProgressOf(const QList<int>& batchIds) const;
    // Drops every record (tests; handles held by batches stay valid).
    void Clear();

    // The four state and result texts (see ApplyTaskTexts).
    void SetTaskTexts(const QString& execute, const QString& finished, const QString& successed, const QString& failed);
    // The state of a planned step that has not begun.
    void SetWaitingText(const QString& waiting);
    const QString& StateWaitingText() const { return m_strStateWaiting; }
    // Read without the lock: for the thread that sets the texts (user-interface thread).
    const QString& StateExecuteText() const { return m_strStateExecute; }
    const QString& StateFinishedText() const { return m_strStateFinished; }
    const QString& ResultSuccessedText() const { return m_strResultSuccessed; }
    const QString& ResultFailedText() const { return m_strResultFailed; }
    // The result of a cancelled task (set by ApplyTaskTexts like the other four).
    void SetCancelledText(const QString& cancelled);
    const QString& ResultCancelledText() const { return m_strResultCancelled; }

private:
    friend class TTaskHandle;
    enum class TEnd { Succeeded, Failed, Cancelled };
    // One batch's steps on one tablet.
    struct TBatchOnTablet
    {
        TDeviceProgress Progress;
        quint64 FailureOrder = 0;  // when its latest failure came (m_FailureOrder)
    };
    using TTabletBatches = QList<TBatchOnTablet>;
    // The batch's entry on the tablet, made for its first step (locked).
    TBatchOnTablet& PlanOnTabletLocked(const QString& deviceId, int nBatchId);
    TBatchOnTablet* FindOnTabletLocked(const QString& deviceId, int nBatchId);
    static TDeviceProgress SummaryOf(const TTabletBatches& batches);
    // Executing -> finished, once.
    void Finish(const TTaskHandle& task, TEnd end, const TTaskEnd& why);
    // Appends a record (under the lock).
    std::shared_ptr<TTaskInfo> AppendLocked(int nBatchId, const TStepPlan* step, bool waiting);
    void StartLocked(TTaskInfo& record);
    // One lock for every list and record (the program has one list; tests may make more).
    static QMutex& Lock();

    QList<std::shared_ptr<TTaskInfo>> m_Tasks;
    // Per tablet, the batches since it was last idle, in the order they planned there.
    QHash<QString, TTabletBatches> m_Progress;
    quint64 m_FailureOrder = 0;
    quint64 m_nNextId = 1;
    QString m_strStateWaiting;
    QString m_strStateExecute;
    QString m_strStateFinished;
    QString m_strResultSuccessed;
    QString m_strResultFailed;
    QString m_strResultCancelled;
};

// The program's task list. It is never destroyed, so a batch step that is still
// finishing while the program exits never writes into a destroyed list.
extern TTaskList& g_TaskList;

// The texts given to new and finishing tasks. Written only by ApplyTaskTexts on
// the user-interface thread (under the task-list lock); that thread may read
// them directly, other threads see them only through the task functions.
extern const QString& g_strTaskStateWaiting;
extern const QString& g_strTaskStateExecute;
extern const QString& g_strTaskStateFinished;
extern const QString& g_strTaskResultSuccessed;
extern const QString& g_strTaskResultFailed;
extern const QString& g_strTaskResultCancelled;

// Reads the four texts from the catalogue ([SYSTEM] TASK_STATE_EXECUTE,
// TASK_STATE_FINISHED, TASK_RESULT_SUCCESSED, TASK_RESULT_FAILED), and the result of a
// cancelled task ([SYSTEM] TASK_RESULT_CANCELLED) and the state of a waiting one ([SYSTEM]
// TASK_STATE_WAITING), built in when missing (Tr, Texts.h). The main window
// calls it at start-up and after every language switch; tasks keep the texts
// they were given.
void ApplyTaskTexts();

// The task helpers on g_TaskList.
TTaskHandle AddTask(int nBatchId = 0);
void SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName);
void FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail = QString());
void CancelTask(const TTaskHandle& task, const QString& reason);
void FailTask(const TTaskHandle& task, const TTaskEnd& end);
int ClearFinishedTasks();
QList<TTaskInfo> TaskRows();
