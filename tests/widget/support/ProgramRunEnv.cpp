/*
 * Prepares a built program to be started as a separate process: a program folder fixture, the
 * program placed inside it, and private runtime, cache, data and temporary folders. The
 * constructor stops at the first failing step and records it in m_Error, which Ok() reports.
 * Environment() points the process at the private folders. Start() uses that environment unless
 * given another, and WaitForOutput() then reads the merged output until a marker appears.
 */
#include "ProgramRunEnv.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

TProgramRunEnv::TProgramRunEnv(const QString& program, const QString& language) : m_Dir(language)
{
    if (!m_Dir.Ok()) {
        m_Error = m_Dir.Error();
        return;
    }
    if (!m_Private.isValid()) {
        m_Error = QStringLiteral("no temporary folder");
        return;
    }
    // The XDG base-directory rules expect the runtime folder to be owned by the user with mode
    // 0700, so its permissions are set after it is made.
    for (const char* sub : {"run", "cache", "data", "tmp"})
        QDir().mkpath(m_Private.path() + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // An empty program means the build's Kestro. The placed name is appended directly to
    // m_Dir.Dir(), which therefore has to end in a separator.
    const QString from = program.isEmpty() ? testsupport::BinDir() + QStringLiteral("/Kestro") : program;
    m_Program = m_Dir.Dir() + QFileInfo(from).fileName();
    // A hard link is the program itself under the folder's name (the program finds its
    // folder through the path it was started by); a copy where links cannot be made.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(m_Program).constData()) != 0
        && !QFile::copy(from, m_Program))
        m_Error = QStringLiteral("cannot place %1 in %2").arg(from, m_Dir.Dir());
}

QString TProgramRunEnv::RuntimeDir() const
{
    return m_Private.path() + QStringLiteral("/run");
}

QProcessEnvironment TProgramRunEnv::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_Private.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_Private.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("TMPDIR"), m_Private.path() + QStringLiteral("/tmp"));
    return env;
}

bool TProgramRunEnv::Start(QProcess& process, const QStringList& args, const QProcessEnvironment& env) const
{
    // A given environment replaces Environment() entirely; nothing is merged into it.
    process.setProcessEnvironment(env.isEmpty() ? Environment() : env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_Program, args);
    // Waits up to 20 s for the process to start.
    return process.waitForStarted(20000);
}

bool TProgramRunEnv::WaitForOutput(QProcess& process, QByteArray& output, const QByteArray& marker, int timeoutMs)
{
    // The loop ends when the marker is in output, the deadline passes, or the process is no longer
    // running. In the last case whatever is left is read once more. Each wait is at most 100 ms,
    // so the deadline is checked often. Output gathered by earlier calls counts: if it already
    // holds the marker, the result is true at once.
    const QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(marker) && !deadline.hasExpired()) {
        if (process.state() != QProcess::Running) {
            output += process.readAll();
            break;
        }
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    return output.contains(marker);
}
