/*
 * Starts work on a new thread and turns an event loop until it ends, handling quit requests
 * meanwhile, then joins and frees the thread and stops watching.
 */
#include "setup/SilentRun.h"

#include "platform/Platform.h"

#include <QEventLoop>
#include <QThread>

void RunWatchingQuitRequests(const std::function<void()>& work, const std::function<void()>& onQuit)
{
    QThread* worker = QThread::create(work);
    platform::WatchQuitRequests(onQuit);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    platform::StopWatchingQuitRequests();
}
