#include "foundation/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include "platform/Platform.h"

namespace {

QString CanonicalFolder(const QString& programDir)
{
    const QFileInfo info(programDir);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The lock and the socket live in the user's runtime folder when there is one (private
// to the user), else in the temporary folder. The socket is named by its full path: a
// bare name would put it in the temporary folder, where another user could take the
// name first and answer in Kestro's place.
QString ChannelFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

QString LockFilePath(const QString& name)
{
    return ChannelFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SocketPath(const QString& name)
{
    return ChannelFolder() + QLatin1Char('/') + name;
}

// Sends one request line and reads one answer line; empty when nobody answered.
QByteArray Exchange(const QString& programDir, const QByteArray& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath(instance::ChannelName(programDir)));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return {};
    }
    return socket.readLine().trimmed();
}

}  // namespace

namespace instance {

QString ChannelName(const QString& programDir)
{
    const QByteArray key = CanonicalFolder(programDir).toUtf8() + '\n' + QByteArray::number(platform::CurrentUserId());
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("kestro-") + QString::fromLatin1(digest);
}

bool AskToRaise(const QString& programDir, int timeoutMs)
{
    return Exchange(programDir, "raise\n", timeoutMs) == "ok";
}

std::optional<int> AskRunningSteps(const QString& programDir, int timeoutMs)
{
    const QByteArray answer = Exchange(programDir, "status\n", timeoutMs);
    if (!answer.startsWith("steps "))
        return std::nullopt;
    bool ok = false;
    const int steps = answer.mid(6).toInt(&ok);
    if (!ok || steps < 0)
        return std::nullopt;
    return steps;
}

}  // namespace instance

TInstanceGuard::TInstanceGuard(const QString& programDir, QObject* parent)
    : QObject(parent), m_Name(instance::ChannelName(programDir))
{
}

TInstanceGuard::~TInstanceGuard()
{
    if (m_Server)
        m_Server->close();
}

bool TInstanceGuard::Claim()
{
    if (m_Claimed)
        return true;
    m_Lock = std::make_unique<QLockFile>(LockFilePath(m_Name));
    // A lock whose process is gone is stale at once; a live holder keeps it.
    m_Lock->setStaleLockTime(0);
    if (!m_Lock->tryLock(0)) {
        QString host, application;
        if (!m_Lock->getLockInfo(&m_HolderPid, &host, &application))
            m_HolderPid = 0;
        m_Lock.reset();
        return false;
    }
    m_HolderPid = 0;
    // Holding the lock, a socket file left by a process that died is ours to replace.
    const QString socketPath = SocketPath(m_Name);
    QLocalServer::removeServer(socketPath);
    m_Server = new QLocalServer(this);
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_Server->listen(socketPath)) {
        // The folder is still ours (the lock); only the answers to other programs are lost.
        qWarning("Kestro: cannot listen on %s: %s", qPrintable(m_Name), qPrintable(m_Server->errorString()));
    }
    connect(m_Server, &QLocalServer::newConnection, this, &TInstanceGuard::OnConnection);
    m_Claimed = true;
    return true;
}

void TInstanceGuard::OnConnection()
{
    while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded || !guarded->canReadLine())
                return;
            const QByteArray request = guarded->readLine().trimmed();
            if (request == "raise") {
                guarded->write("ok\n");
                emit RaiseRequested();
            } else if (request == "status") {
                const int steps = m_RunningSteps ? m_RunningSteps() : 0;
                guarded->write("steps " + QByteArray::number(steps) + '\n');
            } else {
                guarded->write("unknown\n");
            }
            guarded->flush();
            guarded->disconnectFromServer();
        });
    }
}
