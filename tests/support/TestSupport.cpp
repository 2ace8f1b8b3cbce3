/*
 * Implements the shared test helpers: build-time paths baked in as compile definitions, whole-file
 * reads and writes, line reading from a child process, and event draining. WaitWorkersEnded
 * combines the header's WaitFor polling with the worker counter, then drains events so deferred
 * deletions posted by finished workers run before the test checks anything.
 */
#include "TestSupport.h"

#include "foundation/Lifecycle.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

QString SourceDir()
{
    return QStringLiteral(KESTRO_SOURCE_DIR);
}

QString BinDir()
{
    return QStringLiteral(KESTRO_BIN_DIR);
}

QString DeliveredDbFile()
{
    return QStringLiteral(KESTRO_DELIVERED_DB);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& data)
{
    // Creates the parent folder first, so a path deep inside a fresh temporary folder can be
    // written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too, not only a failed open.
    return f.write(data) == data.size();
}

QStringList ReadLines(QProcess& process, int count, int timeoutMs)
{
    QStringList lines;
    const QDeadlineTimer deadline(timeoutMs);
    // Also stops when the process has exited, so a child that dies early does not hold the test
    // until the deadline.
    while (lines.size() < count && !deadline.hasExpired() && process.state() == QProcess::Running) {
        // Waits at most 200 ms per round so the deadline and process state are checked often; a
        // partial line stays buffered until its newline arrives.
        process.waitForReadyRead(200);
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
    }
    return lines;
}

void DrainEvents()
{
    // Several rounds, because events handled in one round may post new ones that only the next
    // round sees.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

bool WaitWorkersEnded(int timeoutMs)
{
    const bool ended = WaitFor([] { return TRunningWorkers::Count() == 0; }, timeoutMs);
    DrainEvents();
    return ended;
}

}  // namespace testsupport
