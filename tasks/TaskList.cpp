/*
 * Keeps the program-wide task list: one shared record per step, plus, per tablet, one progress
 * entry per batch, all guarded by one process-wide mutex. Batches plan steps (PlanSteps or
 * AddTask), start them (StartTask) and end each one once (Finish and its wrappers). Each of these
 * calls updates both the record and its tablet's batch entry. TTaskHandle shares its record, so a
 * batch can still end a step whose row was cleared. Readers get copies: rows, totals, per-tablet
 * summaries built by SummaryOf, and progress across batches.
 */
#include "tasks/TaskList.h"

#include "foundation/Texts.h"

#include <QLocale>
#include <QMutexLocker>

// A function-local static is built on first use, so it is ready whenever g_TaskList or a handle
// first needs it; it is never deleted.
QMutex& TTaskList::Lock()
{
    static QMutex* mutex = new QMutex;  // never destroyed, like g_TaskList
    return *mutex;
}

TTaskInfo TTaskHandle::Info() const
{
    if (!m_Record)
        return {};
    // The copy is taken under the list's lock, so it never shows a record that Finish or
    // SetTransfer has only half updated.
    QMutexLocker lock(&TTaskList::Lock());
    return *m_Record;
}

QString TTaskInfo::DeviceLabel() const
{
    // The tablet's number is used when it is above zero; otherwise the serial.
    return DeviceNo > 0 ? QString::number(DeviceNo) : DeviceId;
}

QString TTaskInfo::SentenceText() const
{
    // Steps of the batch as a whole: an item missing from its library is rendered;
    // others (and records made without a kind) keep the sentence they were given.
    if (DeviceId.isEmpty() && Kind == TStepKind::Install)
        return FormatText(Tr(TTextId::SystemPromptDetectApkExists), FileName);
    if (DeviceId.isEmpty() && Kind == TStepKind::Push)
        return FormatText(Tr(TTextId::SystemPromptDetectFileExists), FileName);
    if (DeviceId.isEmpty() || Kind == TStepKind::Other)
        return TaskName;
    QString sentence;
    switch (Kind) {
    case TStepKind::Install:
        sentence = FormatText(Tr(TTextId::SystemPromptInstallAppToDevice), FileName, DeviceName);
        break;
    case TStepKind::Uninstall:
        sentence = FormatText(Tr(TTextId::SystemPromptUninstallAppFromDevice), FileName, DeviceName);
        break;
    case TStepKind::CreateFolder:
        sentence = FormatText(Tr(TTextId::SystemPromptCreatePathToDevice), DeviceName);
        break;
    case TStepKind::Push:
        sentence =
            FormatText(Tr(ItemIsFolder ? TTextId::SystemPromptPushPathToDevice : TTextId::SystemPromptPushFileToDevice),
                       FileName, DeviceName);
        break;
    case TStepKind::Recycle:
        sentence = FormatText(Tr(TTextId::SystemPromptDeleteFileFromDevice), DeviceName);
        break;
    case TStepKind::Shutdown:
        sentence = FormatText(Tr(TTextId::SystemPromptShutdownDevice), DeviceName);
        break;
    case TStepKind::Other:
        break;
    }
    // Tablet steps read as the label in brackets followed by the sentence, for example "[3] " and
    // the sentence for tablet number 3.
    return QLatin1Char('[') + DeviceLabel() + QStringLiteral("] ") + sentence;
}

QString TTaskInfo::ItemText() const
{
    // A shutdown works on no item: the column names the action.
    if (Kind == TStepKind::Shutdown && !DeviceId.isEmpty())
        return Tr(TTextId::SystemPromptShutdown);
    return FileName;
}

QString TTaskInfo::StateText() const
{
    if (Finished)
        return Tr(TTextId::SystemTaskStateFinished);
    // An unfinished record is either waiting or at work; StartLocked clears Waiting.
    return Tr(Waiting ? TTextId::SystemTaskStateWaiting : TTextId::SystemTaskStateExecute);
}

QString TTaskInfo::ResultText() const
{
    if (!Finished)
        return QString();
    if (Succeeded)
        return Tr(TTextId::SystemTaskResultSuccessed);
    // Succeeded is tested before Cancelled; a finished record that is neither counts as failed.
    return Tr(Cancelled ? TTextId::SystemTaskResultCancelled : TTextId::SystemTaskResultFailed);
}

QString TTaskInfo::ReasonText() const
{
    // A success shows a reason only when it came with a code, such as a note passed to
    // SucceedTask.
    if (!Finished || (Succeeded && ReasonCode == TFailureReason::None))
        return QString();
    return RecordedReasonText(ReasonCode, Kind, LimitMs, ReasonWords);
}

namespace {

QString DetailWith(const QList<TFailureReason>& also, TStepKind kind, int limitMs, const QString& detail)
{
    // Each extra reason is rendered without words of its own and the trimmed detail follows; lines
    // are joined by \n, which the CSV export later turns into " | ".
    QStringList lines;
    for (const TFailureReason reason : also)
        lines.append(RecordedReasonText(reason, kind, limitMs, QString()));
    if (!detail.trimmed().isEmpty())
        lines.append(detail.trimmed());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString TTaskInfo::DetailText() const
{
    return DetailWith(AlsoReasons, Kind, LimitMs, FailureDetail);
}

QString TTaskInfo::TransferText() const
{
    // Nothing is shown until a size is known or some bytes have moved.
    if (Bytes <= 0 && BytesDone <= 0)
        return QString();
    // Units and digits the same in both languages.
    const QLocale c(QLocale::C);
    const auto size = [&c](qint64 bytes) { return c.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); };
    // A running step with both sizes known shows done / total, for example "1.2 MB / 5.0 MB". A
    // finished step, or one with either size unknown, shows only the larger of the two.
    QString text = Finished || Bytes <= 0 || BytesDone <= 0 ? size(qMax(Bytes, BytesDone))
                                                            : size(BytesDone) + QStringLiteral(" / ") + size(Bytes);
    if (BytesPerSecond > 0)
        text += QStringLiteral(" \u00B7 ") + size(qint64(BytesPerSecond)) + QStringLiteral("/s");
    return text;
}

QString TDeviceProgress::LastFailureDetailText() const
{
    return DetailWith(LastFailureAlso, LastFailureKind, LastFailureLimitMs, LastFailureDetail);
}

QString TDeviceProgress::LastFailureText() const
{
    if (Failed <= 0)
        return QString();
    return RecordedReasonText(LastFailureCode, LastFailureKind, LastFailureLimitMs, LastFailureWords);
}

// Runs with the lock held. Ids rise by one per record, Clear does not reset them, and none is
// reused. A tablet step gets its StepNo from its batch entry's StepCount, which is raised here:
// the third step planned for a tablet in one batch gets StepNo 3.
std::shared_ptr<TTaskInfo> TTaskList::AppendLocked(int nBatchId, const TStepPlan* step, bool waiting)
{
    auto record = std::make_shared<TTaskInfo>();
    record->Id = m_nNextId++;
    record->BatchId = nBatchId;
    record->Waiting = waiting;
    record->State = waiting ? m_strStateWaiting : m_strStateExecute;
    if (step) {
        record->FileName = step->FileName;
        record->TaskName = step->TaskName;
        record->DeviceId = step->DeviceId;
        record->DeviceNo = step->DeviceNo;
        record->Kind = step->Kind;
        record->DeviceName = step->DeviceName;
        record->ItemIsFolder = step->ItemIsFolder;
        record->Bytes = step->Bytes;
        if (!step->DeviceId.isEmpty())
            record->StepNo = ++PlanOnTabletLocked(step->DeviceId, nBatchId).Progress.StepCount;
    }
    m_Tasks.append(record);
    return record;
}

// Finds the tablet's entry for this batch or appends one. Before the first entry of a batch is
// appended, an idle tablet's earlier entries are discarded, so counts and the last failure start
// from nothing.
TTaskList::TBatchOnTablet& TTaskList::PlanOnTabletLocked(const QString& deviceId, int nBatchId)
{
    if (TBatchOnTablet* known = FindOnTabletLocked(deviceId, nBatchId))
        return *known;
    TTabletBatches& batches = m_Progress[deviceId];
    // A tablet nobody works on starts afresh: the marks of earlier batches go.
    if (!SummaryOf(batches).IsBusy())
        batches.clear();
    TBatchOnTablet entry;
    entry.Progress.BatchId = nBatchId;
    batches.append(entry);
    return batches.last();
}

TTaskList::TBatchOnTablet* TTaskList::FindOnTabletLocked(const QString& deviceId, int nBatchId)
{
    // Steps of the batch as a whole have no tablet, so they have no per-tablet progress.
    if (deviceId.isEmpty())
        return nullptr;
    const auto it = m_Progress.find(deviceId);
    if (it == m_Progress.end())
        return nullptr;
    for (TBatchOnTablet& entry : *it) {
        if (entry.Progress.BatchId == nBatchId)
            return &entry;
    }
    return nullptr;
}

// Merges a tablet's batch entries into one. Pending and Failed are summed over all entries, and
// the last failure comes from the entry with the highest FailureOrder. The step number and running
// item come from the one batch chosen below. Example: A has 5 steps, 5 finished and 1 failed; B
// has 3 steps, 1 finished, and is running. The result is Pending 2, Failed 1, with B's step
// fields.
TDeviceProgress TTaskList::SummaryOf(const TTabletBatches& batches)
{
    if (batches.isEmpty())
        return {};
    int pending = 0;
    int failed = 0;
    const TBatchOnTablet* failure = nullptr;
    for (const TBatchOnTablet& entry : batches) {
        const TDeviceProgress& p = entry.Progress;
        // qMax keeps an entry with more finished than planned steps from lowering the sum.
        pending += qMax(0, p.StepCount - p.Finished);
        failed += p.Failed;
        if (p.Failed > 0 && (!failure || entry.FailureOrder > failure->FailureOrder))
            failure = &entry;
    }
    // The batch at work on the tablet, else the one that came first and has steps
    // left (its turn is likely next), else the latest.
    const TBatchOnTablet* shown = nullptr;
    for (const TBatchOnTablet& entry : batches) {
        if (entry.Progress.IsRunning()) {
            shown = &entry;
            break;
        }
    }
    for (qsizetype i = 0; !shown && i < batches.size(); ++i) {
        if (batches.at(i).Progress.Finished < batches.at(i).Progress.StepCount)
            shown = &batches.at(i);
    }
    if (!shown)
        shown = &batches.last();
    TDeviceProgress summary = shown->Progress;
    summary.Pending = pending;
    summary.Failed = failed;
    summary.LastFailure = failure ? failure->Progress.LastFailure : QString();
    summary.LastFailureDetail = failure ? failure->Progress.LastFailureDetail : QString();
    if (failure) {
        summary.LastFailureCode = failure->Progress.LastFailureCode;
        summary.LastFailureKind = failure->Progress.LastFailureKind;
        summary.LastFailureLimitMs = failure->Progress.LastFailureLimitMs;
        summary.LastFailureWords = failure->Progress.LastFailureWords;
    }
    return summary;
}

// Runs with the lock held. It marks the record running and, when the record has a batch entry,
// makes it that entry's running step, item and kind.
void TTaskList::StartLocked(TTaskInfo& record)
{
    record.Waiting = false;
    record.State = m_strStateExecute;
    record.StartTime = QDateTime::currentDateTime();
    TBatchOnTablet* entry = FindOnTabletLocked(record.DeviceId, record.BatchId);
    if (!entry)
        return;
    entry->Progress.RunningStepNo = record.StepNo;
    entry->Progress.RunningItem = record.FileName;
    entry->Progress.RunningKind = record.Kind;
}

// A record with no plan has no tablet, no step number and no batch entry; it is at work from the
// moment it is added.
TTaskHandle TTaskList::AddTask(int nBatchId)
{
    TTaskHandle handle;
    QMutexLocker lock(&Lock());
    handle.m_Record = AppendLocked(nBatchId, nullptr, false);
    handle.m_Record->StartTime = QDateTime::currentDateTime();
    return handle;
}

TTaskHandle TTaskList::AddTask(int nBatchId, const TStepPlan& step)
{
    TTaskHandle handle;
    QMutexLocker lock(&Lock());
    // The step is appended as waiting and then started at once, so it takes the same path as a
    // planned step.
    handle.m_Record = AppendLocked(nBatchId, &step, true);
    // A step planned and begun at once: its tablet has this many steps so far.
    TTaskInfo& record = *handle.m_Record;
    StartLocked(record);
    // Steps planned later on the tablet raise the entry's count but not this record's StepCount.
    if (const TBatchOnTablet* entry = FindOnTabletLocked(record.DeviceId, nBatchId))
        record.StepCount = entry->Progress.StepCount;
    return handle;
}

QList<TTaskHandle> TTaskList::PlanSteps(int nBatchId, const QList<TStepPlan>& steps)
{
    QList<TTaskHandle> handles;
    handles.reserve(steps.size());
    // All steps are appended under one lock, so no other batch's steps and no Finish come between
    // them; each record starts waiting, with no start time.
    QMutexLocker lock(&Lock());
    for (const TStepPlan& step : steps) {
        TTaskHandle handle;
        handle.m_Record = AppendLocked(nBatchId, &step, true);
        handles.append(handle);
    }
    // "n of how many": each tablet's count is known once all its steps are planned.
    for (const TTaskHandle& handle : std::as_const(handles)) {
        TTaskInfo& record = *handle.m_Record;
        // Example: three steps for one tablet give records 1/3, 2/3 and 3/3.
        if (const TBatchOnTablet* entry = FindOnTabletLocked(record.DeviceId, nBatchId))
            record.StepCount = entry->Progress.StepCount;
    }
    return handles;
}

void TTaskList::StartTask(const TTaskHandle& task, const QString& FileName, const QString& TaskName)
{
    if (!task.m_Record)
        return;
    QMutexLocker lock(&Lock());
    TTaskInfo& record = *task.m_Record;
    // An empty name keeps the planned one. A finished or already started record only takes the
    // names, so its StartTime and its entry's running step are not reset.
    if (!FileName.isEmpty())
        record.FileName = FileName;
    if (!TaskName.isEmpty())
        record.TaskName = TaskName;
    if (record.Finished || !record.Waiting)
        return;
    StartLocked(record);
}

void TTaskList::SetTaskNames(const TTaskHandle& task, const QString& FileName, const QString& TaskName)
{
    if (!task.m_Record)
        return;
    QMutexLocker lock(&Lock());
    // Unlike StartTask, empty names overwrite here.
    task.m_Record->FileName = FileName;
    task.m_Record->TaskName = TaskName;
}

void TTaskList::SetTransfer(const TTaskHandle& task, qint64 bytesDone, qint64 bytes, double bytesPerSecond)
{
    if (!task.m_Record)
        return;
    QMutexLocker lock(&Lock());
    TTaskInfo& record = *task.m_Record;
    record.BytesDone = bytesDone;
    // A total of zero or less keeps the one known before, such as the planned size; the done count
    // and the rate are always replaced.
    if (bytes > 0)
        record.Bytes = bytes;
    record.BytesPerSecond = bytesPerSecond;
}

// Ends a record only once: any later call returns without a change, so a cancel after a failure
// keeps the failure. The record is updated first, then its tablet's batch entry.
void TTaskList::Finish(const TTaskHandle& task, TEnd end, const TTaskEnd& why)
{
    if (!task.m_Record)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The reason's words are read before the lock: the catalogue reads a file.
    QString reason = why.Reason;
    // A code without words gets its rendered text in Reason; why.Reason itself is stored as
    // ReasonWords, so empty words stay empty there.
    if (reason.isEmpty() && why.Code != TFailureReason::None)
        reason = ReasonText(why.Code, task.m_Record->Kind);
    QMutexLocker lock(&Lock());
    TTaskInfo& record = *task.m_Record;
    if (record.Finished)
        return;
    record.Finished = true;
    record.Waiting = false;
    record.Succeeded = end == TEnd::Succeeded;
    record.Cancelled = end == TEnd::Cancelled;
    record.State = m_strStateFinished;
    record.Result = end == TEnd::Succeeded ? m_strResultSuccessed
                    : end == TEnd::Failed  ? m_strResultFailed
                                           : m_strResultCancelled;
    record.EndTime = now;
    // A plain success without a code leaves the reason fields at their defaults.
    if (end != TEnd::Succeeded || why.Code != TFailureReason::None) {
        record.ReasonCode = why.Code;
        record.Reason = reason;
        record.ReasonWords = why.Reason;
        record.LimitMs = why.LimitMs;
        record.FailureDetail = why.Detail;
        record.AlsoReasons = why.Also;
    }
    TBatchOnTablet* entry = FindOnTabletLocked(record.DeviceId, record.BatchId);
    if (!entry)
        return;
    TDeviceProgress& progress = entry->Progress;
    ++progress.Finished;
    // The running step is cleared only when it is this record's, since StartLocked may already
    // have moved the entry to a later step.
    if (progress.RunningStepNo == record.StepNo)
        progress.RunningStepNo = 0;
    // A cancel adds to Finished but not to Failed. FailureOrder comes from a list-wide counter,
    // which SummaryOf uses to pick a tablet's most recent failure across batches.
    if (end == TEnd::Failed) {
        ++progress.Failed;
        progress.LastFailure = record.Reason;
        progress.LastFailureDetail = record.FailureDetail;
        progress.LastFailureCode = record.ReasonCode;
        progress.LastFailureKind = record.Kind;
        progress.LastFailureLimitMs = record.LimitMs;
        progress.LastFailureWords = record.ReasonWords;
        progress.LastFailureAlso = record.AlsoReasons;
        entry->FailureOrder = ++m_FailureOrder;
    }
}

void TTaskList::FinishTask(const TTaskHandle& task, bool success, const QString& failureDetail)
{
    // On success the detail is dropped, because a success without a code records no reason fields.
    Finish(task, success ? TEnd::Succeeded : TEnd::Failed, TTaskEnd(TFailureReason::None, failureDetail));
}

void TTaskList::SucceedTask(const TTaskHandle& task, const TTaskEnd& note)
{
    Finish(task, TEnd::Succeeded, note);
}

void TTaskList::FailTask(const TTaskHandle& task, const TTaskEnd& end)
{
    Finish(task, TEnd::Failed, end);
}

void TTaskList::CancelTask(const TTaskHandle& task, const QString& reason)
{
    Finish(task, TEnd::Cancelled, TTaskEnd(TFailureReason::None, QString(), reason));
}

void TTaskList::CancelTask(const TTaskHandle& task, const TTaskEnd& end)
{
    Finish(task, TEnd::Cancelled, end);
}

int TTaskList::ClearFinishedTasks()
{
    QMutexLocker lock(&Lock());
    int removed = 0;
    // Walks from the back so removals do not shift the indices still to visit. Unfinished records
    // stay, and a busy tablet keeps all its entries, finished batches included.
    for (qsizetype i = m_Tasks.size() - 1; i >= 0; --i) {
        if (m_Tasks[i]->Finished) {
            m_Tasks.removeAt(i);
            ++removed;
        }
    }
    for (auto it = m_Progress.begin(); it != m_Progress.end();) {
        if (!SummaryOf(*it).IsBusy())
            it = m_Progress.erase(it);
        else
            ++it;
    }
    return removed;
}

QList<TTaskInfo> TTaskList::TaskRows() const
{
    // Readers get copies of the records, taken under the lock, and need no lock of their own.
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
        executing += record->Running() ? 1 : 0;
    return executing;
}

TTaskTotals TTaskList::Totals() const
{
    TTaskTotals totals;
    QMutexLocker lock(&Lock());
    for (const auto& record : m_Tasks) {
        // Each record falls into one bucket: unfinished ones split by Waiting; finished ones go to
        // Succeeded, then Cancelled, and the rest to Failed.
        if (!record->Finished)
            ++(record->Waiting ? totals.Waiting : totals.Running);
        else if (record->Succeeded)
            ++totals.Succeeded;
        else if (record->Cancelled)
            ++totals.Cancelled;
        else
            ++totals.Failed;
    }
    return totals;
}

QHash<QString, TDeviceProgress> TTaskList::DeviceProgress() const
{
    QHash<QString, TDeviceProgress> progress;
    QMutexLocker lock(&Lock());
    progress.reserve(m_Progress.size());
    for (auto it = m_Progress.cbegin(); it != m_Progress.cend(); ++it)
        progress.insert(it.key(), SummaryOf(*it));
    return progress;
}

TDeviceProgress TTaskList::DeviceProgressOf(const QString& deviceId) const
{
    QMutexLocker lock(&Lock());
    // A tablet with no entries gives an empty summary.
    return SummaryOf(m_Progress.value(deviceId));
}

TBatchesProgress TTaskList::ProgressOf(const QList<int>& batchIds) const
{
    // Counts the steps of the given batches; rows with batch id 0 never count. Started is the
    // earliest start time among the counted rows.
    TBatchesProgress progress;
    if (batchIds.isEmpty())
        return progress;
    QMutexLocker lock(&Lock());
    for (const auto& record : m_Tasks) {
        if (record->BatchId == 0 || !batchIds.contains(record->BatchId))
            continue;
        ++progress.Steps;
        if (record->Finished)
            ++progress.Done;
        if (record->Failed())
            ++progress.Failed;
        if (record->StartTime.isValid() && (!progress.Started.isValid() || record->StartTime < progress.Started))
            progress.Started = record->StartTime;
    }
    return progress;
}

// Estimates from the average time per finished step: -1 while nothing has finished or no start is
// known, 0 once every step is done. Example: 4 of 10 done after 60000 ms gives 60000 * 6 / 4 =
// 90000 ms.
qint64 TBatchesProgress::RemainingMs(const QDateTime& now) const
{
    if (Steps > 0 && Done >= Steps)
        return 0;
    if (Done <= 0 || !Started.isValid())
        return -1;
    // A start later than now counts as no time elapsed.
    const qint64 elapsed = qMax<qint64>(0, Started.msecsTo(now));
    return elapsed * (Steps - Done) / Done;
}

void TTaskList::Clear()
{
    // The next id and the failure counter are kept.
    QMutexLocker lock(&Lock());
    m_Tasks.clear();
    m_Progress.clear();
}

void TTaskList::SetTaskTexts(const QString& execute, const QString& finished, const QString& successed,
                             const QString& failed)
{
    // Only records made or ended afterwards take the new texts; existing records keep the State
    // and Result texts they were given.
    QMutexLocker lock(&Lock());
    m_strStateExecute = execute;
    m_strStateFinished = finished;
    m_strResultSuccessed = successed;
    m_strResultFailed = failed;
}

void TTaskList::SetWaitingText(const QString& waiting)
{
    QMutexLocker lock(&Lock());
    m_strStateWaiting = waiting;
}

void TTaskList::SetCancelledText(const QString& cancelled)
{
    QMutexLocker lock(&Lock());
    m_strResultCancelled = cancelled;
}

// Never destroyed: a batch step still finishing while the program exits must not
// meet a destroyed list.
TTaskList& g_TaskList = *new TTaskList;

const QString& g_strTaskStateWaiting = g_TaskList.StateWaitingText();
const QString& g_strTaskStateExecute = g_TaskList.StateExecuteText();
const QString& g_strTaskStateFinished = g_TaskList.StateFinishedText();
const QString& g_strTaskResultSuccessed = g_TaskList.ResultSuccessedText();
const QString& g_strTaskResultFailed = g_TaskList.ResultFailedText();
const QString& g_strTaskResultCancelled = g_TaskList.ResultCancelledText();

void ApplyTaskTexts()
{
    // Read before taking the lock: the catalogue reads a file.
    g_TaskList.SetTaskTexts(Tr(TTextId::SystemTaskStateExecute), Tr(TTextId::SystemTaskStateFinished),
                            Tr(TTextId::SystemTaskResultSuccessed), Tr(TTextId::SystemTaskResultFailed));
    g_TaskList.SetCancelledText(Tr(TTextId::SystemTaskResultCancelled));
    g_TaskList.SetWaitingText(Tr(TTextId::SystemTaskStateWaiting));
}

TTaskHandle AddTask(int nBatchId)
{
    // These free functions pass straight through to g_TaskList.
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

void FailTask(const TTaskHandle& task, const TTaskEnd& end)
{
    g_TaskList.FailTask(task, end);
}

int ClearFinishedTasks()
{
    return g_TaskList.ClearFinishedTasks();
}

QList<TTaskInfo> TaskRows()
{
    return g_TaskList.TaskRows();
}
