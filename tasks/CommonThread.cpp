#include "CommonThread.h"

#include "Lifecycle.h"
#include "Log.h"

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
    start(QThread::LowestPriority);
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

void TCommonThread::run()
{
    TWorkerGuard guard;
    try {
        int i = 0;
        while (!isInterruptionRequested()) {
            const int count = m_nRunCount;
            if (m_bRunning && (i < count || count == -1)) {
                if (!m_bPause) {
                    if (m_DoWork) {
                        QCoreApplication* app = QCoreApplication::instance();
                        if (m_bSynchronize && app) {
                            // The work runs on the user-interface thread; this worker waits for it.
                            QMetaObject::invokeMethod(app, m_DoWork, Qt::BlockingQueuedConnection);
                        } else {
                            m_DoWork();
                        }
                    }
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
