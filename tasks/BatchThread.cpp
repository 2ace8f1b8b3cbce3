#include "BatchThread.h"

#include "Lifecycle.h"
#include "Log.h"
#include "ParallelFor.h"
#include "SrsFunction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#include <exception>

// ---- TBatchThread ------------------------------------------------------------

TBatchThread::TBatchThread()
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
}

// ---- TDeviceExecThread -------------------------------------------------------------

TDeviceExecThread::TDeviceExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath, const QStringList& FileList,
                                     const TAdbClient& Adb, std::shared_ptr<TWorkerGate> Gate)
    : m_DeviceInfo(std::move(DeviceInfo)), m_strPath(strPath), m_FileList(FileList), m_Adb(Adb), m_Gate(std::move(Gate))
{
    if (m_Gate)
        m_nTicket = m_Gate->TakeTicket();
}

TDeviceExecThread::~TDeviceExecThread() = default;

bool TDeviceExecThread::MayGoOn() const
{
    return !ProgramClosing() && Running();
}

void TDeviceExecThread::Execute()
{
    struct TIdleAtEnd
    {
        TDeviceInfoPtr Info;
        ~TIdleAtEnd()
        {
            if (Info)
                Info->DeviceState = dsIdle;
        }
    } idle{m_DeviceInfo};
    if (!m_Gate) {
        if (m_DeviceInfo)
            ExecuteItems();
        return;
    }
    if (!m_DeviceInfo) {
        m_Gate->Abandon(m_nTicket);
        return;
    }
    if (!m_Gate->Enter(m_nTicket, [this] { return !MayGoOn(); }))
        return;
    struct TLeaveGate
    {
        TWorkerGate& Gate;
        ~TLeaveGate() { Gate.Leave(); }
    } leave{*m_Gate};
    ExecuteItems();
}

void TDeviceExecThread::NotStarted()
{
    if (m_Gate)
        m_Gate->Abandon(m_nTicket);
    if (m_DeviceInfo)
        m_DeviceInfo->DeviceState = dsIdle;
}

// ---- TDispatchThread ---------------------------------------------------------------

TDispatchThread::TDispatchThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                 const TAdbClient& Adb, int nThreadCount, const TLibraryRule& Rule)
    : m_DeviceList(std::make_unique<TDeviceList>(std::move(DeviceList))),
      m_strPath(strPath),
      m_FileList(FileList),
      m_Adb(Adb),
      m_nThreadCount(qMax(1, nThreadCount)),
      m_Rule(Rule)
{
}

TDispatchThread::~TDispatchThread() = default;

void TDispatchThread::Execute()
{
    // Local check, from the last item to the first: a missing item becomes one
    // failed task of its own and is left out for every tablet.
    for (qsizetype i = m_FileList.size() - 1; i >= 0; --i) {
        if (!Running() || ProgramClosing())
            break;
        const QString name = m_FileList.at(i);
        const QString path = m_Rule.LocalPath(m_strPath, m_Adb.ResPathName(), name);
        if (m_Rule.IsPresent(path))
            continue;
        m_FileList.removeAt(i);
        RunTaskStep(name, FormatText(CatalogueText(m_Rule.MissingText), name), [&] {
            return TStepResult{false, QLatin1String(m_Rule.MissingDetail) + path};
        });
    }

    // One worker per tablet, each with its own copy of the items; the gate lets
    // the first nThreadCount of them work and the others follow in list order.
    const auto gate = std::make_shared<TWorkerGate>(m_nThreadCount);
    qsizetype started = 0;
    for (const TDeviceInfoPtr& device : *m_DeviceList) {
        if (!Running() || ProgramClosing())
            break;
        CreateWorker(device, gate)->Start();
        ++started;
    }
    // A tablet that got no worker would otherwise stay busy.
    for (qsizetype i = started; i < m_DeviceList->size(); ++i) {
        if (const TDeviceInfoPtr& device = m_DeviceList->at(i))
            device->DeviceState = dsIdle;
    }

    if (m_Finished)
        m_Finished(std::move(m_DeviceList));
}

// ---- TDeviceBatchThread -----------------------------------------------------------

TDeviceBatchThread::TDeviceBatchThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : m_DeviceList(std::make_unique<TDeviceList>(std::move(DeviceList))), m_Adb(Adb), m_nThreadCount(qMax(1, nThreadCount))
{
}

TDeviceBatchThread::~TDeviceBatchThread() = default;

bool TDeviceBatchThread::MayGoOn() const
{
    return !ProgramClosing() && Running();
}

void TDeviceBatchThread::Execute()
{
    const TDeviceList& devices = *m_DeviceList;
    ParallelFor(int(devices.size()), m_nThreadCount, [&](int i) {
        if (devices.at(i) && MayGoOn())
            ExecuteDevice(devices.at(i));
    });
    if (m_Finished)
        m_Finished(std::move(m_DeviceList));
}

// ---- TWorkerGate ---------------------------------------------------------------

TWorkerGate::TWorkerGate(int nLimit) : m_nLimit(qMax(1, nLimit)) {}

int TWorkerGate::TakeTicket()
{
    QMutexLocker lock(&m_Mutex);
    return m_nNextTicket++;
}

bool TWorkerGate::Enter(int nTicket, const std::function<bool()>& stop)
{
    QMutexLocker lock(&m_Mutex);
    for (;;) {
        if (nTicket == m_nTurn && m_nInside < m_nLimit) {
            ++m_nInside;
            SettleLocked(nTicket);
            return true;
        }
        if (stop && stop()) {
            SettleLocked(nTicket);
            return false;
        }
        // The stop condition (the closing flag) does not signal: look again soon.
        m_Changed.wait(&m_Mutex, QDeadlineTimer(50));
    }
}

void TWorkerGate::Leave()
{
    QMutexLocker lock(&m_Mutex);
    --m_nInside;
    m_Changed.wakeAll();
}

void TWorkerGate::Abandon(int nTicket)
{
    QMutexLocker lock(&m_Mutex);
    SettleLocked(nTicket);
}

void TWorkerGate::SettleLocked(int nTicket)
{
    if (nTicket < m_nTurn)
        return;
    m_Settled.insert(nTicket);
    while (!m_Settled.empty() && *m_Settled.begin() == m_nTurn) {
        m_Settled.erase(m_Settled.begin());
        ++m_nTurn;
    }
    m_Changed.wakeAll();
}

// ---- Steps -------------------------------------------------------------------------

namespace {

QStringList OutputLines(const QString& output)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return output.split(lineEnd, Qt::SkipEmptyParts);
}

} // namespace

bool RunTaskStep(const QString& FileName, const QString& TaskName, const std::function<TStepResult()>& operation)
{
    const TTaskHandle task = AddTask();
    SetTaskNames(task, FileName, TaskName);
    TStepResult result;
    try {
        result = operation();
    } catch (const std::exception& e) {
        // The task would otherwise stay "executing" for good.
        FinishTask(task, false, QStringLiteral("Internal error: ") + QString::fromLocal8Bit(e.what()));
        throw;
    } catch (...) {
        FinishTask(task, false, QStringLiteral("Internal error"));
        throw;
    }
    FinishTask(task, result.Ok, result.Ok ? QString() : FailureDetailOf(result.Output));
    return result.Ok;
}

QString FailureDetailOf(const QString& output)
{
    constexpr int kMaxLines = 3;
    constexpr int kMaxChars = 300;
    QStringList lines;
    for (const QString& line : OutputLines(output)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        lines.append(trimmed);
        if (lines.size() == kMaxLines)
            break;
    }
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
    for (const QString& line : OutputLines(output)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("error:")) || trimmed.startsWith(QLatin1String("adb: error:"))
            || trimmed.startsWith(QLatin1String("Execute error:")))
            return true;
    }
    return false;
}

QString DeviceTaskName(int nDeviceNo, const QString& sentence)
{
    return QLatin1Char('[') + QString::number(nDeviceNo) + QStringLiteral("] ") + sentence;
}

QString CatalogueText(QString (TSrsLanguage::*entry)() const)
{
    const TSrsLanguage* language = g_SrsLanguage;
    return language ? (language->*entry)() : QString();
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

TStepResult DeleteResourceFiles(const TAdbClient& adb, const QString& strDeviceId)
{
    TStepResult result;
    result.Ok = adb.DelFile(strDeviceId, QStringLiteral("*"), &result.Output) && !AdbReportedError(result.Output);
    return result;
}

TStepResult ShutdownDevice(const TAdbClient& adb, const QString& strDeviceId)
{
    TStepResult result;
    result.Ok = adb.Shutdown(strDeviceId, &result.Output) && !AdbReportedError(result.Output);
    return result;
}
