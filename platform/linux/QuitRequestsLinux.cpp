// Quit requests on Linux: the signal handler only writes a byte into a pipe (all
// it may safely do); a notifier on the pipe's other end runs the callback on the
// event loop.
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int s_nPipe[2] = {-1, -1};
QSocketNotifier* s_Notifier = nullptr;
std::function<void()> s_OnQuit;

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(s_nPipe[1], &byte, 1);
    errno = saved;
}

void Drain()
{
    char buffer[64];
    while (::read(s_nPipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

bool WatchQuitRequests(std::function<void()> onQuit)
{
    s_OnQuit = std::move(onQuit);
    if (s_Notifier)
        return true;
    if (::pipe2(s_nPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    s_Notifier = new QSocketNotifier(s_nPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(s_Notifier, &QSocketNotifier::activated, [] {
        Drain();
        if (s_OnQuit)
            s_OnQuit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

void StopWatchingQuitRequests()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    delete s_Notifier;
    s_Notifier = nullptr;
    if (s_nPipe[0] >= 0) {
        ::close(s_nPipe[0]);
        ::close(s_nPipe[1]);
        s_nPipe[0] = s_nPipe[1] = -1;
    }
    s_OnQuit = nullptr;
}

}  // namespace platform
