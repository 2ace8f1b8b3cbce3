/*
 * Fakes an adb server for tests: a QTcpServer on its own thread answers length-prefixed host
 * requests from scripted state. Tests set the device listing, per-serial features, per-command
 * answers with an exit status and an optional cut, and serials that never answer, and they read
 * back a log of requests. The constructor picks a loopback port away from adb's own and points
 * ANDROID_ADB_SERVER_PORT at it; the destructor restores that variable. TState is shared by the
 * test thread and the server thread and guarded by its mutex. Each connection is a TClient, which
 * after a host:transport switch serves one shell or exec command and then closes.
 */
#include "ScriptedAdbServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

struct TScriptedAdbServer::TState
{
    QMutex Mutex;
    QByteArray Listing;
    struct TAnswer
    {
        QByteArray Bytes;
        int ExitStatus = 0;
        // -1 sends the whole answer; 0 or more keeps only that many bytes, which simulates a
        // connection cut short.
        int CutBytes = -1;
    };
    QHash<QString, TAnswer> Answers;  // "SERIAL\nCOMMAND"
    QHash<QString, QString> Features;
    QSet<QString> Hanging;
    QStringList Log;
    // QPointer turns a socket deleted after disconnecting into null instead of a dangling pointer.
    QList<QPointer<QTcpSocket>> Followers;  // host:track-devices, on the server's thread

    // Listing lines are "serial<TAB>state". Returns the trimmed state of the first line whose
    // serial matches exactly, or an empty string if none does. A line starting with a tab is
    // skipped.
    QString StateOf(const QString& serial)
    {
        for (const QByteArray& line : Listing.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0 && QString::fromUtf8(line.left(tab)) == serial)
                return QString::fromUtf8(line.mid(tab + 1)).trimmed();
        }
        return {};
    }
};

namespace {

QByteArray Prefixed(const QByteArray& body)
{
    // The hex length is padded to four digits, so a 10-byte body gets "000a".
    return QByteArray::number(body.size(), 16).rightJustified(4, '0') + body;
}

QByteArray Fail(const QByteArray& reason)
{
    return "FAIL" + Prefixed(reason);
}

// One client connection: a request, and for a transport a second one.
class TClient : public QObject
{
public:
    TClient(QTcpSocket* socket, std::shared_ptr<TScriptedAdbServer::TState> state, QObject* parent)
        : QObject(parent), m_pSocket(socket), m_State(std::move(state))
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &TClient::OnRead);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void OnRead()
    {
        m_Buffer += m_pSocket->readAll();
        // The loop handles every complete request in one read. A partial request stays buffered
        // until more bytes arrive.
        while (m_Buffer.size() >= 4) {
            bool ok = false;
            const int length = m_Buffer.left(4).toInt(&ok, 16);
            if (!ok || m_Buffer.size() < 4 + length)
                return;
            const QString request = QString::fromUtf8(m_Buffer.mid(4, length));
            m_Buffer.remove(0, 4 + length);
            Handle(request);
        }
    }

    void Handle(const QString& request)
    {
        // The mutex is held for the whole request, so the test thread's setters never change state
        // in the middle of an answer.
        QMutexLocker lock(&m_State->Mutex);
        // After a successful transport switch, the next request on the same socket is the device
        // service.
        if (!m_strSerial.isEmpty()) {
            Service(request);
            return;
        }
        m_State->Log << request;
        if (request == QLatin1String("host:version")) {
            Close("OKAY" + Prefixed("0029"));
        } else if (request == QLatin1String("host:devices")) {
            Close("OKAY" + Prefixed(m_State->Listing));
        } else if (request == QLatin1String("host:track-devices")) {
            m_pSocket->write("OKAY" + Prefixed(m_State->Listing));
            // The socket is kept open and remembered, so SetListing can push later listings to it.
            m_State->Followers << QPointer<QTcpSocket>(m_pSocket);
        } else if (request.startsWith(QLatin1String("host-serial:")) && request.endsWith(QLatin1String(":features"))) {
            // 12 is the length of "host-serial:" and 9 the length of ":features", so
            // "host-serial:T1:features" yields "T1".
            const QString serial = request.mid(12, request.size() - 12 - 9);
            Close("OKAY" + Prefixed(m_State->Features.value(serial).toUtf8()));
        } else if (request.startsWith(QLatin1String("host:transport:"))) {
            const QString serial = request.mid(15);
            const QString state = m_State->StateOf(serial);
            // Only the "device" state lets the transport through. Every other state is answered
            // with FAIL and a reason matching that state.
            if (state == QLatin1String("device")) {
                m_strSerial = serial;
                m_pSocket->write("OKAY");
            } else if (state.isEmpty()) {
                Close(Fail("device '" + serial.toUtf8() + "' not found"));
            } else if (state == QLatin1String("unauthorized")) {
                Close(Fail("device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"));
            } else if (state.startsWith(QLatin1String("no permissions"))) {
                Close(Fail("insufficient permissions for device: user in plugdev group; are your udev rules wrong?"));
            } else {
                Close(Fail("device " + state.toUtf8()));
            }
        } else {
            Close(Fail("unknown host service"));
        }
    }

    void Service(const QString& request)
    {
        // "shell:ls" splits into kind "shell" and command "ls". Without a colon, both get the
        // whole request, and the request fails below.
        const qsizetype colon = request.indexOf(QLatin1Char(':'));
        const QString kind = request.left(colon);
        QString command = request.mid(colon + 1);
        // A plain shell command's end marker, answered as the tablet's shell would.
        static const QRegularExpression endMarker(QStringLiteral("^(.*); echo (kestro-end-[0-9a-f]{16}):\\$\\?$"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        QString endToken;
        if (kind == QLatin1String("shell")) {
            // The marker is stripped, so the answer is looked up by the bare command. It is
            // written back later with the scripted status, as the tablet's shell would print it.
            const QRegularExpressionMatch m = endMarker.match(command);
            if (m.hasMatch()) {
                command = m.captured(1);
                endToken = m.captured(2);
            }
        }
        // The command is logged after stripping, so tests see it without the marker.
        m_State->Log << m_strSerial + QLatin1Char(' ') + kind + QLatin1Char(':') + command;
        if (kind != QLatin1String("shell") && kind != QLatin1String("exec") && kind != QLatin1String("shell,v2,raw")) {
            Close(Fail("closed"));
            return;
        }
        // OKAY goes out before the hanging check, so a hanging serial looks like a command that
        // started but never ends.
        m_pSocket->write("OKAY");
        if (m_State->Hanging.contains(m_strSerial))
            return;  // taken, never answered
        const TScriptedAdbServer::TState::TAnswer answer =
            m_State->Answers.value(m_strSerial + QLatin1Char('\n') + command);
        QByteArray stream;
        // Non-empty output becomes one packet: a one-byte tag, the length as four bytes in host
        // byte order, then the bytes. A fixed status packet always follows, and its last byte is
        // the status cut to its low 8 bits.
        if (kind == QLatin1String("shell,v2,raw")) {
            if (!answer.Bytes.isEmpty()) {
                stream.append(char(1));
                const quint32 n = quint32(answer.Bytes.size());
                stream.append(reinterpret_cast<const char*>(&n), 4);
                stream += answer.Bytes;
            }
            stream += QByteArray("\x03\x01\0\0\0", 5) + char(quint8(answer.ExitStatus));
        } else {
            stream = answer.Bytes;
            if (!endToken.isEmpty())
                stream += endToken.toUtf8() + ':' + QByteArray::number(answer.ExitStatus) + "\r\n";
        }
        // The cut applies to the whole stream, marker and status included, so a small keepBytes
        // can remove the status.
        Close(answer.CutBytes >= 0 ? stream.left(answer.CutBytes) : stream);
    }

    void Close(const QByteArray& bytes)
    {
        m_pSocket->write(bytes);
        // disconnectFromHost sends the pending bytes before closing, and the disconnected signal
        // then deletes this client.
        m_pSocket->disconnectFromHost();
    }

    QTcpSocket* m_pSocket;
    std::shared_ptr<TScriptedAdbServer::TState> m_State;
    QByteArray m_Buffer;
    QString m_strSerial;
};

}  // namespace

TScriptedAdbServer::TScriptedAdbServer() : m_State(std::make_shared<TState>())
{
    m_Thread.start();
    std::shared_ptr<TState> state = m_State;
    QTcpServer* server = nullptr;
    // context lives on the server thread only to run setup there, so the QTcpServer and its
    // sockets belong to that thread.
    auto* context = new QObject;
    context->moveToThread(&m_Thread);
    // The blocking call makes the constructor wait until setup finishes. That wait is what makes
    // capturing server by reference valid, and it means server and port are set before they are
    // read.
    QMetaObject::invokeMethod(
        context,
        [&server, state] {
            server = new QTcpServer;
            // Clients are parented to the server, so deleting the server also deletes them.
            QObject::connect(server, &QTcpServer::newConnection, server, [server, state] {
                while (QTcpSocket* socket = server->nextPendingConnection())
                    new TClient(socket, state, server);
            });
            // Away from adb's own ports (5037, 5555-5585).
            for (int i = 0; i < 20; ++i) {
                if (!server->listen(QHostAddress::LocalHost, 0))
                    continue;
                const quint16 port = server->serverPort();
                if (port != 5037 && (port < 5555 || port > 5585))
                    return;
                server->close();
            }
        },
        Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        context, [context] { delete context; }, Qt::QueuedConnection);
    m_pServer = server;
    m_nPort = server && server->isListening() ? server->serverPort() : 0;
    m_bHadPortEnv = qEnvironmentVariableIsSet("ANDROID_ADB_SERVER_PORT");
    m_OldPortEnv = qgetenv("ANDROID_ADB_SERVER_PORT");
    // adb clients started from this process are directed to the fake server through this variable.
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_nPort));
}

TScriptedAdbServer::~TScriptedAdbServer()
{
    QTcpServer* server = m_pServer;
    std::shared_ptr<TState> state = m_State;
    // Runs on the server thread and blocks until done. Followers are cleared under the lock and
    // every socket is aborted before the server and its clients are deleted.
    QMetaObject::invokeMethod(
        server,
        [server, state] {
            {
                QMutexLocker lock(&state->Mutex);
                state->Followers.clear();
            }
            for (QTcpSocket* socket : server->findChildren<QTcpSocket*>())
                socket->abort();
            delete server;  // with its clients
        },
        Qt::BlockingQueuedConnection);
    // The thread stops only after the server is gone, so no event runs on a deleted object.
    m_Thread.quit();
    m_Thread.wait();
    if (m_bHadPortEnv)
        qputenv("ANDROID_ADB_SERVER_PORT", m_OldPortEnv);
    else
        qunsetenv("ANDROID_ADB_SERVER_PORT");
}

// Stores the listing, then sends it to every tracking client that is still connected. These later
// listings carry only the length prefix; OKAY came with the first reply.
void TScriptedAdbServer::SetListing(const QByteArray& listing)
{
    std::shared_ptr<TState> state = m_State;
    {
        QMutexLocker lock(&state->Mutex);
        state->Listing = listing;
    }
    QMetaObject::invokeMethod(
        m_pServer,
        [state] {
            QMutexLocker lock(&state->Mutex);
            for (const QPointer<QTcpSocket>& follower : state->Followers) {
                if (follower)
                    follower->write(Prefixed(state->Listing));
            }
        },
        Qt::BlockingQueuedConnection);
}

void TScriptedAdbServer::SetAnswer(const QString& serial, const QString& command, const QByteArray& answer,
                                   int exitStatus)
{
    QMutexLocker lock(&m_State->Mutex);
    // operator[] creates the entry if it is missing, so SetAnswer keeps any cut already set, and
    // SetCut keeps the stored bytes and status.
    TState::TAnswer& a = m_State->Answers[serial + QLatin1Char('\n') + command];
    a.Bytes = answer;
    a.ExitStatus = exitStatus;
}

void TScriptedAdbServer::SetCut(const QString& serial, const QString& command, int keepBytes)
{
    QMutexLocker lock(&m_State->Mutex);
    m_State->Answers[serial + QLatin1Char('\n') + command].CutBytes = keepBytes;
}

void TScriptedAdbServer::SetFeatures(const QString& serial, const QString& features)
{
    QMutexLocker lock(&m_State->Mutex);
    m_State->Features.insert(serial, features);
}

void TScriptedAdbServer::SetHanging(const QString& serial, bool hanging)
{
    QMutexLocker lock(&m_State->Mutex);
    if (hanging)
        m_State->Hanging.insert(serial);
    else
        m_State->Hanging.remove(serial);
}

QStringList TScriptedAdbServer::Log() const
{
    QMutexLocker lock(&m_State->Mutex);
    // Returns a copy taken under the lock, safe to read while the server keeps logging.
    return m_State->Log;
}

void TScriptedAdbServer::ClearLog()
{
    QMutexLocker lock(&m_State->Mutex);
    m_State->Log.clear();
}
