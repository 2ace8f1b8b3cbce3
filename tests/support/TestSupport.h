#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

class QProcess;

namespace testsupport {

// Root of the source tree and folder of the built programs (compile-time paths of this build).
QString SourceDir();
QString BinDir();
// The database as the build delivers it (never used by a program run).
QString DeliveredDbFile();

// Whole content of a file, or an empty array when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes data to path (parents created); false on failure.
bool WriteAll(const QString& path, const QByteArray& data);

// The lines a started process prints, trimmed, read until there are at least count
// of them (all that have arrived by then), the process ends or the deadline passes.
QStringList ReadLines(QProcess& process, int count, int timeoutMs = 60000);

// Processes events until cond holds or the deadline passes; returns cond(). The
// default deadline is generous: it only matters when the test fails anyway.
template <typename Cond>
bool WaitFor(Cond cond, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Processes the events waiting now, and those they post in turn.
void DrainEvents();

// Waits until every batch, pass and one-shot worker has ended, then lets their
// objects' deferred deletions run. False when some were still running at the deadline.
bool WaitWorkersEnded(int timeoutMs = 120000);

// Sets an environment variable for the lifetime of the object, then restores it (or
// unsets it when it was not set).
class TScopedEnv
{
public:
    TScopedEnv(const char* name, const QByteArray& value)
        : m_Name(name), m_bHad(qEnvironmentVariableIsSet(name)), m_Old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TScopedEnv()
    {
        if (m_bHad)
            qputenv(m_Name, m_Old);
        else
            qunsetenv(m_Name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* m_Name;
    bool m_bHad;
    QByteArray m_Old;
};

}  // namespace testsupport
