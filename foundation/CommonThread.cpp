#include "foundation/CommonThread.h"

#include "foundation/Lifecycle.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <exception>

TCommonThread::TCommonThread()
{
    // The object lives on the user-interface thread, whose event loop deletes it
    // once the run has ended; so a worker may also be created by another worker.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TCommonThread::~TCommonThread() = default;

void TCommonThread::SetDoWork(TDoWork work)
{
    m_DoWork = std::move(work);
}

void TCommonThread::SetFinished(TFinished finished)
{
    m_Finished = std::move(finished);
}

void TCommonThread::Start()
{
    if (!StartRegisteredWorker(*this, m_bCounted))
        KestroTrace(QStringLiteral("Common thread error: the thread could not be started"));
}

void TCommonThread::Terminate()
{
    // The interruption request comes first: a run that then finds m_bRunning
    // cleared also sees the request and skips the finished procedure.
    requestInterruption();
    m_bRunning = false;
    QMutexLocker lock(&m_WakeMutex);
    m_Wake.wakeAll();
}

void TCommonThread::SleepInterval()
{
    QDeadlineTimer deadline(qMax(0, m_nInterval.load()));
    QMutexLocker lock(&m_WakeMutex);
    while (!isInterruptionRequested() && !deadline.hasExpired())
        m_Wake.wait(&m_WakeMutex, deadline);
}

void TCommonThread::CallWork()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!m_bSynchronize || !app) {
        m_DoWork();
        return;
    }
    // The work runs on the user-interface thread; this worker waits for it. An
    // error must not cross that thread's event loop: it is carried back here.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [this, &error] {
            try {
                m_DoWork();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TCommonThread::run()
{
    const TWorkerRunScope scope(m_bCounted);
    try {
        int i = 0;
        while (!isInterruptionRequested()) {
            const int count = m_nRunCount;
            if (m_bRunning && (i < count || count == -1)) {
                if (!m_bPause) {
                    if (m_DoWork)
                        CallWork();
                    ++i;
                }
                SleepInterval();
                continue;
            }
            if (!isInterruptionRequested() && m_Finished)
                m_Finished();
            break;
        }
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Common thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Common thread error: unknown"));
    }
}
