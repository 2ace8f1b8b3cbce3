/*
 * Keeps an SQLite database locked by running the sqlite3 shell as a child process. The shell
 * begins an exclusive transaction, and the constructor waits up to 30 s for the SELECT after it to
 * print, which shows the transaction began. Release commits and quits, killing the shell if it
 * lingers, and returns at once when the shell is not running.
 */
#include "DatabaseLock.h"

#include <QDeadlineTimer>

namespace testsupport {

TDatabaseLock::TDatabaseLock(const QString& dbFile)
{
    m_Shell.setProcessChannelMode(QProcess::MergedChannels);
    m_Shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), dbFile});
    if (!m_Shell.waitForStarted(30000))
        return;
    m_Shell.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    QByteArray output;
    QDeadlineTimer deadline(30000);
    while (!output.contains("locked") && !deadline.hasExpired() && m_Shell.state() == QProcess::Running) {
        m_Shell.waitForReadyRead(500);
        output += m_Shell.readAll();
    }
    m_bLocked = output.contains("locked");
}

TDatabaseLock::~TDatabaseLock()
{
    Release();
}

void TDatabaseLock::Release()
{
    if (m_Shell.state() == QProcess::NotRunning)
        return;
    m_Shell.write("COMMIT;\n.quit\n");
    m_Shell.closeWriteChannel();
    if (!m_Shell.waitForFinished(30000))
        m_Shell.kill();
    m_bLocked = false;
}

}  // namespace testsupport
