#include "TaskList.h"

#include "SrsLanguage.h"

#include <QMutexLocker>

QMutex& TTaskList::Lock()
{
    static QMutex* mutex = new QMutex;  // never destroyed, like g_TaskList
    return *mutex;
}

TTaskInfo TTaskHandle::Info() const
{
    if (!m_Record)
        return {};
    QMutexLocker lock(&TTaskList::Lock());
    return *m_Record;
}

TTaskHandle TTaskList::AddTask(int nBatchId)
{
    auto record = std::make_shared<TTaskInfo>();
    record->StartTime = QDateTime::currentDateTime();
    record->BatchId = nBatchId;
    TTaskHandle handle;
    handle.m_Record = record;
    QMutexLocker lock(&Lock());
    record->State = m_strStateExecute;
    m_Tasks.append(std::move(record));
    return handle;
}

void TTaskList::SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName)
{
    if (!task.m_Record)
        return;
    QMutexLocker lock(&Lock());
    task.m_Record->FileName = FileName;
    task.m_Record->TaskName = TaskName;
}

void TTaskList::Finish(const TTaskHandle& task, TEnd end, const QString& detail)
{
    if (!task.m_Record)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    QMutexLocker lock(&Lock());
    TTaskInfo& record = *task.m_Record;
    if (record.Finished)
        return;
    record.Finished = true;
    record.Succeeded = end == TEnd::Succeeded;
    record.Cancelled = end == TEnd::Cancelled;
    record.State = m_strStateFinished;
    record.Result = end == TEnd::Succeeded ? m_strResultSuccessed
                    : end == TEnd::Failed  ? m_strResultFailed
                                           : m_strResultCancelled;
    record.EndTime = now;
    if (end != TEnd::Succeeded)
        record.FailureDetail = detail;
}

void TTaskList::FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail)
{
    Finish(task, success ? TEnd::Succeeded : TEnd::Failed, failureDetail);
}

void TTaskList::CancelTask(const TTaskHandle& task, const QString& reason)
{
    Finish(task, TEnd::Cancelled, reason);
}

int TTaskList::ClearFinishedTasks()
{
    QMutexLocker lock(&Lock());
    int removed = 0;
    for (qsizetype i = m_Tasks.size() - 1; i >= 0; --i) {
        if (m_Tasks[i]->Finished) {
            m_Tasks.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

QList<TTaskInfo> TTaskList::TaskRows() const
{
    QList<TTaskInfo> rows;
    QMutexLocker lock(&Lock());
    rows.reserve(m_Tasks.size());
    for (const auto& record : m_Tasks)
        rows.append(*record);
    return rows;
}

int TTaskList::Count() const
{
    QMutexLocker lock(&Lock());
    return int(m_Tasks.size());
}

int TTaskList::ExecutingCount() const
{
    QMutexLocker lock(&Lock());
    int executing = 0;
    for (const auto& record : m_Tasks)
        executing += record->Finished ? 0 : 1;
    return executing;
}

void TTaskList::Clear()
{
    QMutexLocker lock(&Lock());
    m_Tasks.clear();
}

void TTaskList::SetTaskTexts(const QString& execute, const QString& finished, const QString& successed,
                             const QString& failed)
{
    QMutexLocker lock(&Lock());
    m_strStateExecute = execute;
    m_strStateFinished = finished;
    m_strResultSuccessed = successed;
    m_strResultFailed = failed;
}

void TTaskList::SetCancelledText(const QString& cancelled)
{
    QMutexLocker lock(&Lock());
    m_strResultCancelled = cancelled;
}

// Never destroyed: a batch step still finishing while the program exits must not
// meet a destroyed list.
TTaskList& g_TaskList = *new TTaskList;

const QString& g_strTaskStateExecute = g_TaskList.StateExecuteText();
const QString& g_strTaskStateFinished = g_TaskList.StateFinishedText();
const QString& g_strTaskResultSuccessed = g_TaskList.ResultSuccessedText();
const QString& g_strTaskResultFailed = g_TaskList.ResultFailedText();
const QString& g_strTaskResultCancelled = g_TaskList.ResultCancelledText();

void ApplyTaskTexts(const TSrsLanguage* language)
{
    if (!language)
        language = g_SrsLanguage;
    if (!language)
        return;
    // Read before taking the lock: the catalogue reads a file.
    g_TaskList.SetTaskTexts(language->SystemTaskStateExecute(), language->SystemTaskStateFinished(),
                            language->SystemTaskResultSuccessed(), language->SystemTaskResultFailed());
    g_TaskList.SetCancelledText(OptionalText("SYSTEM", "TASK_RESULT_CANCELLED", u"已取消", "Cancelled", language));
}

TTaskHandle AddTask(int nBatchId)
{
    return g_TaskList.AddTask(nBatchId);
}

void SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName)
{
    g_TaskList.SetTaskNames(task, FileName, TaskName);
}

void FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail)
{
    g_TaskList.FinishTask(task, success, failureDetail);
}

void CancelTask(const TTaskHandle& task, const QString& reason)
{
    g_TaskList.CancelTask(task, reason);
}

int ClearFinishedTasks()
{
    return g_TaskList.ClearFinishedTasks();
}

QList<TTaskInfo> TaskRows()
{
    return g_TaskList.TaskRows();
}
