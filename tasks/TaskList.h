#pragma once
// The program-wide task list: one record per step of a batch, in the order the
// steps began. It is the operator's only record of a batch: the task view
// copies all rows about once a second.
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
#include <QString>

#include <memory>

class TSrsLanguage;

struct TTaskInfo
{
    QString FileName;   // what the step works on (APK, file, package, folder, shutdown text)
    QString TaskName;   // the sentence the operator reads, "[No] ..." for tablet steps
    QString State;      // executing or finished text, in the language of that moment
    QString Result;     // empty while executing; then the success or failure text
    QDateTime StartTime;    // when the step began (AddTask)
    QDateTime EndTime;      // when it finished; invalid while executing
    QString FailureDetail;  // failed or cancelled steps: why (a reason, then the tool's first lines)
    int BatchId = 0;        // the batch the step belongs to (TBatchControl); 0: none
    // Kept beside the texts, which change with the language: deleting completed
    // tasks goes by this flag, so tasks finished before a language switch go too.
    bool Finished = false;
    bool Succeeded = false;
    bool Cancelled = false;  // finished because its batch was cancelled (not succeeded)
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
    // Fills the names of a task (the step says what it works on).
    void SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName);
    // Executing -> finished with the success or failure text; EndTime now. A
    // failed task keeps failureDetail (ignored on success). A task finishes only
    // once: later calls change nothing.
    void FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail = QString());
    // Executing -> finished as cancelled (not succeeded), with the cancelled text as
    // its result and the reason as its detail; like FinishTask only once.
    void CancelTask(const TTaskHandle& task, const QString& reason);
    // Removes every finished task, whatever language its texts are in; executing
    // tasks stay. Returns how many were removed.
    int ClearFinishedTasks();
    // Copies of all rows, in list order, taken under the lock.
    QList<TTaskInfo> TaskRows() const;
    int Count() const;
    // How many tasks are executing now.
    int ExecutingCount() const;
    // Drops every record (tests; handles held by batches stay valid).
    void Clear();

    // The four state and result texts (see ApplyTaskTexts).
    void SetTaskTexts(const QString& execute, const QString& finished, const QString& successed,
                      const QString& failed);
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
    // Executing -> finished, once.
    void Finish(const TTaskHandle& task, TEnd end, const QString& detail);
    // One lock for every list and record (the program has one list; tests may make more).
    static QMutex& Lock();

    QList<std::shared_ptr<TTaskInfo>> m_Tasks;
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
extern const QString& g_strTaskStateExecute;
extern const QString& g_strTaskStateFinished;
extern const QString& g_strTaskResultSuccessed;
extern const QString& g_strTaskResultFailed;
extern const QString& g_strTaskResultCancelled;

// Reads the four texts from the catalogue ([SYSTEM] TASK_STATE_EXECUTE,
// TASK_STATE_FINISHED, TASK_RESULT_SUCCESSED, TASK_RESULT_FAILED), and the result of a
// cancelled task ([SYSTEM] TASK_RESULT_CANCELLED, built in when missing). The main window
// calls it at start-up and after every language switch; tasks keep the texts
// they were given. Without a catalogue (language null and no g_SrsLanguage)
// nothing changes.
void ApplyTaskTexts(const TSrsLanguage* language = nullptr);

// The task helpers on g_TaskList.
TTaskHandle AddTask(int nBatchId = 0);
void SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName);
void FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail = QString());
void CancelTask(const TTaskHandle& task, const QString& reason);
int ClearFinishedTasks();
QList<TTaskInfo> TaskRows();
