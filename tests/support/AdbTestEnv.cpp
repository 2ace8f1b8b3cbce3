#include "AdbTestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include "simfarm/SimAdbHost.h"

quint16 PickFreePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = probe.serverPort();
        if (port != 5037 && (port < 5555 || port > 5585))
            return port;
    }
    return 0;
}

TAdbTestEnv::TAdbTestEnv(int nTablets)
{
    TAdbTestOptions options;
    options.Tablets = nTablets;
    Init(options);
}

TAdbTestEnv::TAdbTestEnv(const TAdbTestOptions& options)
{
    Init(options);
}

QString TAdbTestEnv::AdbProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("adb"));
    return found.isEmpty() ? QStringLiteral("adb") : found;
}

qint64 TAdbTestEnv::ServerPid() const
{
    return m_pServer && m_pServer->state() == QProcess::Running ? m_pServer->processId() : 0;
}

bool TAdbTestEnv::StartServer()
{
    // A server creates ~/.android/adbkey when it is missing; tests that start
    // servers in parallel on a fresh machine must not write it at the same time.
    std::unique_ptr<QLockFile> keyLock;
    if (!QFileInfo::exists(QDir::homePath() + QStringLiteral("/.android/adbkey"))) {
        keyLock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/kestro-adbkey.lock"));
        keyLock->setStaleLockTime(60000);
        keyLock->tryLock(60000);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_nPort = PickFreePort();
        if (m_nPort == 0)
            continue;
        m_pServer = std::make_unique<QProcess>();
        m_pServer->setProgram(AdbProgram());
        // In the foreground, as our own child: its lifetime is ours to end.
        m_pServer->setArguments(
            {QStringLiteral("-P"), QString::number(m_nPort), QStringLiteral("nodaemon"), QStringLiteral("server")});
        // Its log is kept for the error when it ends before its time.
        m_strLogPath =
            QDir::tempPath()
            + QStringLiteral("/kestro-adb-server-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(m_nPort);
        m_pServer->setProcessChannelMode(QProcess::MergedChannels);
        m_pServer->setStandardOutputFile(m_strLogPath);
        m_pServer->start();
        if (!m_pServer->waitForStarted(10000)) {
            m_strError = QStringLiteral("cannot start %1: %2").arg(AdbProgram(), m_pServer->errorString());
            m_pServer.reset();
            return false;
        }
        const TSimAdbHost host(m_nPort, 1000);
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_pServer->state() == QProcess::Running) {
            QString answer;
            if (host.Query(QStringLiteral("host:version"), &answer))
                return true;
            QThread::msleep(20);
        }
        // The port was taken in the meantime, or the server hung: try another.
        m_pServer->kill();
        m_pServer->waitForFinished(5000);
        m_pServer.reset();
        QFile::remove(m_strLogPath);
    }
    if (m_strError.isEmpty())
        m_strError = QStringLiteral("no adb server could be started on a free port");
    return false;
}

void TAdbTestEnv::Init(const TAdbTestOptions& options)
{
    m_bHadPortEnv = qEnvironmentVariableIsSet("ANDROID_ADB_SERVER_PORT");
    m_OldPortEnv = qgetenv("ANDROID_ADB_SERVER_PORT");
    // A server that ends while the tablets connect (seen once in hundreds of runs on a
    // loaded machine: host:connect closed without an answer) is adb's fault, not the
    // code's under test; a second server gets the same tablets. Its log is printed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_strError.clear();
        if (!StartServer())
            return;
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_nPort));
        if (ConnectFarm(options))
            return;
        if (m_pServer && m_pServer->state() == QProcess::Running) {
            m_strError += QStringLiteral("\n") + ServerReport();
            return;
        }
        qWarning().noquote() << "adb test server ended while its tablets connected:" << m_strError << "\n"
                             << ServerReport() << "\nstarting another";
        m_pFarm.reset();
        StopServer();
        m_pServer.reset();
        RemoveServerFiles();
    }
}

bool TAdbTestEnv::ConnectFarm(const TAdbTestOptions& options)
{
    m_pFarm = std::make_unique<TSimFarm>();
    for (int i = 0; i < options.Tablets; ++i) {
        TSimTabletProfile profile = options.Profile;
        if (options.Customize)
            options.Customize(i, profile);
        QString error;
        if (!m_pFarm->AddTablet(profile, options.Timing, &error)) {
            m_strError = QStringLiteral("tablet %1: %2").arg(i).arg(error);
            return false;
        }
    }
    if (!options.Connect)
        return true;
    QString error;
    if (!m_pFarm->ConnectAll(m_nPort, options.ConnectTimeoutMs, &error)) {
        m_strError = error;
        return false;
    }
    return true;
}

QString TAdbTestEnv::ServerReport() const
{
    QString state;
    if (!m_pServer)
        state = QStringLiteral("no adb server process");
    else if (m_pServer->state() == QProcess::Running)
        state = QStringLiteral("the adb server (pid %1) still runs").arg(m_pServer->processId());
    else if (m_pServer->exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("the adb server crashed");
    else
        state = QStringLiteral("the adb server ended with exit code %1").arg(m_pServer->exitCode());
    QFile log(m_strLogPath);
    if (!log.open(QIODevice::ReadOnly))
        return state;
    const QList<QByteArray> lines = log.readAll().split('\n');
    return state + QStringLiteral("; the end of its log:\n")
           + QString::fromUtf8(lines.mid(qMax<qsizetype>(0, lines.size() - 30)).join('\n'));
}

void TAdbTestEnv::RemoveServerFiles()
{
    if (!m_strLogPath.isEmpty())
        QFile::remove(m_strLogPath);
    // adb leaves a note per server port in ~/.android; ours is of no use to anyone.
    if (m_nPort != 0)
        QFile::remove(QDir::homePath() + QStringLiteral("/.android/adb.%1").arg(m_nPort));
}

TAdbTestEnv::~TAdbTestEnv()
{
    m_pFarm.reset();  // takes the tablets out of the server first
    if (m_pServer) {
        StopServer();
        m_pServer.reset();
        RemoveServerFiles();
    }
    if (m_nPort != 0) {
        if (m_bHadPortEnv)
            qputenv("ANDROID_ADB_SERVER_PORT", m_OldPortEnv);
        else
            qunsetenv("ANDROID_ADB_SERVER_PORT");
    }
}

bool TAdbTestEnv::StopServer()
{
    if (!m_pServer)
        return false;
    // Sent even when our own server has ended: the code under test may have started
    // another on this port (the refresh button restarts it).
    QProcess kill;
    kill.setStandardInputFile(QProcess::nullDevice());
    kill.start(AdbProgram(), {QStringLiteral("-P"), QString::number(m_nPort), QStringLiteral("kill-server")});
    // The server ends when it has answered; the client may still wait for the socket.
    if (m_pServer->state() != QProcess::NotRunning && !m_pServer->waitForFinished(10000)) {
        m_pServer->kill();
        m_pServer->waitForFinished(5000);
    }
    if (!kill.waitForFinished(5000)) {
        kill.kill();
        kill.waitForFinished(5000);
    }
    return m_pServer->state() == QProcess::NotRunning;
}

TAdbResult TAdbTestEnv::RunAdb(const QStringList& args, int nTimeoutMs, const QByteArray& input) const
{
    TAdbResult result;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), QString::number(m_nPort));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (input.isEmpty())
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(AdbProgram(), args);
    if (!p.waitForStarted(10000)) {
        result.Output = p.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(nTimeoutMs)) {
        result.TimedOut = true;
        p.kill();
        p.waitForFinished(5000);
        result.Output = p.readAll();
        return result;
    }
    result.Output = p.readAll();
    result.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return result;
}

QString TAdbTestEnv::Shell(int nIndex, const QString& strCommand) const
{
    return RunAdb({QStringLiteral("-s"), Serial(nIndex), QStringLiteral("shell"), strCommand}).Text();
}

QMap<QString, QString> TAdbTestEnv::Devices() const
{
    QMap<QString, QString> out;
    const QString text = RunAdb({QStringLiteral("devices")}).Text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].trimmed().split(QLatin1Char('\t'));
        if (cols.size() == 2)
            out.insert(cols[0], cols[1]);
    }
    return out;
}

bool TAdbTestEnv::Unplug(int nIndex)
{
    return m_pFarm->Unplug(nIndex);
}

bool TAdbTestEnv::Replug(int nIndex)
{
    return m_pFarm->Replug(nIndex);
}

bool TAdbTestEnv::PowerOn(int nIndex)
{
    return m_pFarm->PowerOn(nIndex);
}
