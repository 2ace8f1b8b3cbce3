#include "tasks/BatchThread.h"

#include "device/AdbHost.h"
#include "device/DeviceReservation.h"
#include "foundation/LibraryNames.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/RunControl.h"
#include "tasks/TabletTurn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <exception>

// ---- TTabletHolds ------------------------------------------------------------

TTabletHolds::TTabletHolds(const TDeviceList& devices) : m_Devices(devices), m_Held(devices.size(), true)
{
    g_DeviceReservations.Reserve(m_Devices);
}

TTabletHolds::~TTabletHolds()
{
    ReleaseAll();
}

void TTabletHolds::Release(qsizetype index)
{
    QMutexLocker lock(&m_Mutex);
    if (index < 0 || index >= m_Held.size() || !m_Held.at(index))
        return;
    m_Held[index] = false;
    g_DeviceReservations.Release(m_Devices.at(index));
}

void TTabletHolds::ReleaseAll()
{
    for (qsizetype i = 0; i < m_Held.size(); ++i)
        Release(i);
}

// ---- TBatchThread ------------------------------------------------------------

TBatchThread::TBatchThread(TBatchControlPtr Batch)
    : m_Batch(Batch ? std::move(Batch) : TBatchControl::Create()), m_nBatchId(m_Batch->Id())
{
    // The object lives on the user-interface thread, whose event loop deletes it
    // once the run has ended; dispatchers create their per-tablet workers this way.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TBatchThread::~TBatchThread() = default;

void TBatchThread::Start()
{
    if (!StartRegisteredWorker(*this, m_bCounted)) {
        KestroTrace(QStringLiteral("Batch thread error: the thread could not be started"));
        NotStarted();
        deleteLater();
    }
}

void TBatchThread::Terminate()
{
    requestInterruption();
    m_bRunning = false;
}

void TBatchThread::run()
{
    const TWorkerRunScope scope(m_bCounted);
    try {
        Execute();
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Batch thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Batch thread error: unknown"));
    }
    // The batch runs as long as one of its threads works, not until the objects go.
    m_Batch.reset();
}

// ---- Steps -------------------------------------------------------------------------

namespace {

// Calls visit with each non-empty line of output, trimmed, until it returns false.
// Works on views: a tool's answer may run to megabytes, and only a few lines matter.
template <typename Visit>
void ForEachLine(const QString& output, Visit visit)
{
    const QStringView text(output);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = text.mid(start, end - start).trimmed();
        if (!line.isEmpty() && !visit(line))
            return;
        start = end + 1;
    }
}

std::atomic_int g_nStepNoProgressLimitMs{60 * 1000};
std::atomic_int g_InstallPhaseLimitMs{10 * 60 * 1000};

}  // namespace

int StepNoProgressLimitMs()
{
    return g_nStepNoProgressLimitMs.load();
}

void SetStepNoProgressLimitMs(int nMs)
{
    g_nStepNoProgressLimitMs = nMs;
}

int InstallPhaseLimitMs()
{
    return g_InstallPhaseLimitMs.load();
}

void SetInstallPhaseLimitMs(int limitMs)
{
    g_InstallPhaseLimitMs = limitMs;
}

bool TabletAnswers(const TAdbClient& adb, const QString& strDeviceId)
{
    const int limitMs = qBound(1000, StepNoProgressLimitMs(), 10000);
    const TAdbReply reply = adb.Host()->Run(TAdbRequest::Shell(strDeviceId, QStringLiteral("echo kestro"), limitMs));
    return reply.Ok() && reply.Output.contains("kestro");
}

bool RunTaskStep(const TBatchControlPtr& Batch, const TTaskHandle& planned, const TStepPlan& step,
                 const std::function<TStepResult()>& operation)
{
    const int nBatchId = Batch ? Batch->Id() : 0;
    const auto cancelled = [&Batch] { return Batch && Batch->IsCancelled(); };
    // One step at a time on a tablet: a step of another batch there ends first. The
    // record waits meanwhile; a cancel or the closing program ends the wait at once.
    TTabletTurn turn(step.DeviceId);
    const bool ourTurn = turn.Wait([&] { return cancelled() || ProgramClosing(); });
    TTaskHandle task = planned;
    if (task.IsNull()) {
        task = !ourTurn ? g_TaskList.PlanSteps(nBatchId, {step}).value(0) : g_TaskList.AddTask(nBatchId, step);
    }
    if (!ourTurn || cancelled()) {
        g_TaskList.SetTaskNames(task, step.FileName, step.TaskName);
        g_TaskList.CancelTask(task, TTaskEnd(TFailureReason::CancelledBeforeStart));
        return false;
    }
    g_TaskList.StartTask(task, step.FileName, step.TaskName);
    TStepResult result;
    TRunOutcome outcome;
    try {
        TRunScope scope(Batch ? Batch->RunControl() : nullptr, StepNoProgressLimitMs());
        result = operation();
        outcome = scope.Outcome();
    } catch (const std::exception& e) {
        // The task would otherwise stay "executing" for good.
        FinishTask(task, false, QStringLiteral("Internal error: ") + QString::fromLocal8Bit(e.what()));
        throw;
    } catch (...) {
        FinishTask(task, false, QStringLiteral("Internal error"));
        throw;
    }
    if (result.Ok) {
        // A step that did not need to act says why (the tablet had it already).
        if (result.Reason != TFailureReason::None)
            g_TaskList.SucceedTask(task, TTaskEnd(result.Reason, result.Detail));
        else
            FinishTask(task, true);
        return true;
    }
    const QString detail = result.Detail.isEmpty() ? FailureDetailOf(result.Output) : result.Detail;
    if (outcome.Cancelled) {
        g_TaskList.CancelTask(task, TTaskEnd(TFailureReason::CancelledWhileRunning, detail));
        return false;
    }
    // Every reason that holds, the most telling first; the first is the step's reason,
    // the others join adb's words in the detail.
    const TAdbLink link = result.Link != TAdbLink::Unknown ? result.Link : AdbLinkOf(result.Output);
    QList<TFailureReason> reasons;
    if (outcome.AnswerTooLate)
        reasons.append(TFailureReason::InstallTooLong);
    if (outcome.NoProgress)
        reasons.append(TFailureReason::NotResponding);
    if (outcome.EndedFromOutside || link == TAdbLink::Lost)
        reasons.append(TFailureReason::ConnectionLost);
    else if (link == TAdbLink::NotConnected)
        reasons.append(TFailureReason::NotConnected);
    if (reasons.isEmpty())
        reasons.append(result.Reason != TFailureReason::None ? result.Reason
                                                             : ClassifyFailure(step.Kind, result.Output));
    // The words of the limit that applied, which the setting may have changed since.
    const QString words =
        reasons.first() == TFailureReason::InstallTooLong ? InstallTooLongText(outcome.AnswerLimitMs) : QString();
    TTaskEnd end(reasons.first(), detail, words);
    end.Also = reasons.mid(1);
    if (reasons.first() == TFailureReason::InstallTooLong)
        end.LimitMs = outcome.AnswerLimitMs;
    g_TaskList.FailTask(task, end);
    return false;
}

bool RunTaskStep(const TBatchControlPtr& Batch, const QString& FileName, const QString& TaskName,
                 const std::function<TStepResult()>& operation)
{
    TStepPlan step;
    step.FileName = FileName;
    step.TaskName = TaskName;
    return RunTaskStep(Batch, TTaskHandle(), step, operation);
}

void EndStepsNotBegun(const TBatchControlPtr& Batch, const QList<TTaskHandle>& planned, const TTaskEnd* why)
{
    for (const TTaskHandle& task : planned) {
        // Finished tasks stay as they are; only waiting ones can be ended here.
        if (task.IsNull() || !task.Info().Waiting)
            continue;
        if (why && !(Batch && Batch->IsCancelled()))
            g_TaskList.FailTask(task, *why);
        else
            g_TaskList.CancelTask(task, TTaskEnd(TFailureReason::CancelledBeforeStart));
    }
}

TStepResult AnsweringStep(bool ok, const QString& output)
{
    TStepResult result;
    result.Ok = ok;
    result.Output = output;
    if (!ok && output.trimmed().isEmpty())
        result.Link = TAdbLink::Lost;
    return result;
}

QString FailureDetailOf(const QString& output)
{
    constexpr int kMaxLines = 3;
    constexpr int kMaxChars = 300;
    // The first lines say what the tool did; on a longer answer its last line, where
    // adb puts its verdict ("adb: failed to install ...: Failure [...]"), replaces
    // the third. A line of a megabyte is cut long before it is copied whole.
    QStringList lines;
    QStringView last;
    int count = 0;
    ForEachLine(output, [&](QStringView line) {
        if (lines.size() < kMaxLines)
            lines.append(line.left(kMaxChars + 1).toString());
        last = line;
        ++count;
        return true;
    });
    if (count > kMaxLines)
        lines.last() = last.left(kMaxChars + 1).toString();
    if (lines.isEmpty())
        return QStringLiteral("(no output)");
    QString detail = lines.join(QLatin1Char('\n'));
    if (detail.size() > kMaxChars) {
        qsizetype cut = kMaxChars - 1;
        if (detail.at(cut - 1).isHighSurrogate())
            --cut;
        detail = detail.left(cut) + QChar(0x2026);
    }
    return detail;
}

bool AdbReportedError(const QString& output)
{
    bool found = false;
    ForEachLine(output, [&](QStringView line) {
        found = line.startsWith(u"error:") || line.startsWith(u"adb: error:") || line.startsWith(u"Execute error:");
        return !found;
    });
    return found;
}

QString DeviceTaskName(const TDeviceInfo& info, const QString& sentence)
{
    const QString label = info.DeviceNo > 0 ? QString::number(info.DeviceNo) : info.DeviceId;
    return QLatin1Char('[') + label + QStringLiteral("] ") + sentence;
}

TStepPlan DeviceStep(const TDeviceInfo& info, TStepKind kind, const QString& FileName, const QString& sentence)
{
    return TStepPlan{.FileName = FileName,
                     .TaskName = DeviceTaskName(info, sentence),
                     .DeviceId = info.DeviceId,
                     .DeviceNo = info.DeviceNo,
                     .Kind = kind,
                     .DeviceName = info.DeviceName};
}

bool ProgramClosing()
{
    return g_bClosing.load();
}

QString AppLibraryFile(const QString& strPath, const QString& resPathName, const QString& apkName)
{
    return QDir(strPath).filePath(resPathName + QStringLiteral("/app/") + MakeStoreFileName(apkName));
}

QString FileLibraryPath(const QString& strPath, const QString& resPathName, const QString& name)
{
    return QDir(strPath).filePath(resPathName + QStringLiteral("/file/") + name);
}

TStepResult PushLibraryFile(const TAdbClient& adb, const QString& strDeviceId, const QString& file)
{
    TStepResult result;
    const bool ran = adb.PushFile(strDeviceId, file, &result.Output);
    result.Ok = ran && !result.Output.trimmed().isEmpty() && !AdbReportedError(result.Output);
    return result;
}

TStepResult ShutdownDevice(const TAdbClient& adb, const QString& strDeviceId)
{
    TStepResult result;
    result.Ok = adb.Shutdown(strDeviceId, &result.Output) && !AdbReportedError(result.Output);
    return result;
}

namespace {

// "adb: failed to install <apk>: <the tablet's answer>", with nothing for an answer:
// the link went while the APK was on its way. adb prints its "Performing ... Install"
// on the other stream, so it may end up on that line too.
bool IsInstallWithoutAnswer(QStringView line)
{
    if (!line.startsWith(u"adb: failed to install "))
        return false;
    QStringView rest = line;
    for (const QStringView tail :
         {QStringView(u"Performing Streamed Install"), QStringView(u"Performing Push Install")}) {
        if (rest.endsWith(tail))
            rest = rest.chopped(tail.size()).trimmed();
    }
    return rest.endsWith(u':');
}

}  // namespace

TAdbLink AdbLinkOf(const QString& output)
{
    // adb 1.0.41's words. Lost: the command was under way when the link went, so the
    // tablet may have acted: the streamed install got no answer; the Android 4
    // install (push, then pm) waits for a tablet that left during pm; a push cannot
    // read the tablet's answer; the server's connection broke.
    // NotConnected: adb found no usable tablet of that serial, or no server, before
    // the command began.
    bool lost = false;
    bool notConnected = false;
    ForEachLine(output, [&](QStringView line) {
        if (IsInstallWithoutAnswer(line) || line == u"- waiting for device -"
            || line.contains(u"couldn't read from device") || line.contains(u"couldn't write to device")
            || line.contains(u"protocol fault") || line.contains(u"Connection reset by peer")
            || line.contains(u"Broken pipe")) {
            lost = true;
            return false;
        }
        if (line.contains(u"error:")
            && ((line.contains(u"device '") && line.contains(u"' not found")) || line.contains(u"device offline")
                || line.contains(u"device unauthorized") || line.contains(u"device still authorizing")
                || line.contains(u"no devices/emulators found") || line.contains(u"cannot connect to daemon")))
            notConnected = true;
        return true;
    });
    if (lost)
        return TAdbLink::Lost;
    return notConnected ? TAdbLink::NotConnected : TAdbLink::Unknown;
}
