/*
 * Sends requests to an adb server over loopback TCP from one worker thread per port, and keeps a
 * live list of its devices. TAdbHost owns that thread and a TEngine on it. Submit queues each
 * request there as a TAdbCall, which goes through the server's status answers (host, then
 * transport and service) before reading a host answer or a stream, and reports once through its
 * callback. Run blocks the calling thread on that callback, and starts the server once when it is
 * found not running. TAdbDeviceTracker holds a host:track-devices stream open on its own thread,
 * emits every list it receives and reconnects after a loss, waiting longer each time.
 */
#include "device/AdbHost.h"

#include "foundation/CommonThread.h"
#include "device/DeviceShell.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/RunCommand.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>
#include <map>
#include <mutex>

namespace {

// How long `adb start-server` may take, and how long a failed start keeps others
// from trying again (every caller would otherwise start one of its own).
constexpr int kServerStartTimeoutMs = 20000;
// After a failed start, EnsureServer gives up without trying again until this many milliseconds
// have passed.
constexpr int kServerStartRetryMs = 2000;
// Limit of each host:version probe that tells whether a server answers.
constexpr int kServerProbeMs = 3000;
// A Run() waits this much longer than its request's own limit before it gives up
// on the host's thread itself.
constexpr int kRunGraceMs = 10000;
// The tracker connects again after a lost stream, a little later each time.
constexpr int kTrackRetryFirstMs = 200;
// The reconnect wait doubles from the first value up to this one: 200, 400, 800, 1600, then 2000
// ms.
constexpr int kTrackRetryMaxMs = 2000;
// The first answer of host:track-devices comes at once; a server that gives none is hung.
constexpr int kTrackAnswerMs = 10000;

// A socket to the adb server on loopback. Never through a proxy (an application-wide
// one set by a library, say): the server is on this machine.
QTcpSocket* NewServerSocket(QObject* parent)
{
    auto* socket = new QTcpSocket(parent);
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

// endToken: the end marker of a Shell request.
QString ServiceOf(const TAdbRequest& request, const QString& endToken)
{
    // Host requests go out as written. Device requests name the service that the server opens
    // after the transport is chosen.
    switch (request.Service) {
    case TAdbService::Host:
        return request.Command;
    case TAdbService::Shell:
        // The end marker built from this request's token is appended, so the answer ends with a
        // marker carrying the exit status.
        return QStringLiteral("shell:") + endmarker::Append(request.Command, endToken);
    case TAdbService::ShellV2:
        return QStringLiteral("shell,v2,raw:") + request.Command;
    case TAdbService::Exec:
        return QStringLiteral("exec:") + request.Command;
    case TAdbService::Pull:
        // The file to pull is not named here: a RECV sync request carries it once the service is
        // accepted.
        return QStringLiteral("sync:");
    }
    return {};
}

// An empty text gives the error's standard wording.
TAdbReply Failure(TAdbError error, const QString& text = {})
{
    TAdbReply reply;
    reply.Error = error;
    reply.ErrorText = text.isEmpty() ? AdbErrorText(error) : text;
    return reply;
}

// A refused connection means nothing listens on the port. It is reported as ServerNotRunning,
// which leads Run and the tracker to start a server.
TAdbReply SocketFailure(const QTcpSocket& socket)
{
    if (socket.error() == QAbstractSocket::ConnectionRefusedError)
        return Failure(TAdbError::ServerNotRunning);
    return Failure(TAdbError::Broken, AdbErrorText(TAdbError::Broken) + QStringLiteral(": ") + socket.errorString());
}

// One request on its own connection to the server, on the host's thread.
class TAdbCall : public QObject
{
public:
    // ended lets the engine forget the call and is run before done. Both run at most once, from
    // Finish.
    TAdbCall(quint16 port, const TAdbRequest& request, TAdbHost::TDone done, std::function<void()> ended,
             QObject* parent)
        : QObject(parent), m_nPort(port), m_Request(request), m_Done(std::move(done)), m_Ended(std::move(ended))
    {
        // Each shell request gets a fresh token, so a marker from another request's text cannot
        // end this one.
        if (m_Request.Service == TAdbService::Shell)
            m_EndToken = endmarker::NewToken();
    }

    // The single timer covers the whole request, connecting included. qMax makes a zero or
    // negative limit fire after 1 ms instead of never.
    void Start()
    {
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        // A coarse timer may fire 5 % early: a limit is a limit.
        m_pTimer->setTimerType(Qt::PreciseTimer);
        connect(m_pTimer, &QTimer::timeout, this, [this] { Finish(Failure(TAdbError::NotResponding)); });
        m_pTimer->start(qMax(1, m_Request.TimeoutMs));
        m_pSocket = NewServerSocket(this);
        connect(m_pSocket, &QTcpSocket::connected, this, &TAdbCall::OnConnected);
        connect(m_pSocket, &QTcpSocket::readyRead, this, &TAdbCall::OnReadyRead);
        connect(m_pSocket, &QTcpSocket::disconnected, this, &TAdbCall::OnDisconnected);
        connect(m_pSocket, &QTcpSocket::errorOccurred, this, &TAdbCall::OnError);
        m_pSocket->connectToHost(QHostAddress::LocalHost, m_nPort);
    }

    void Cancel() { Finish(Failure(TAdbError::Cancelled)); }

private:
    // Host requests go Connecting, HostStatus, HostAnswer. Device requests go Connecting,
    // TransportStatus, ServiceStatus, Stream. Finished is final.
    enum class TPhase { Connecting, HostStatus, HostAnswer, TransportStatus, ServiceStatus, Stream, Finished };

    void Send(const QByteArray& request) { m_pSocket->write(EncodeAdbRequest(request)); }

    void OnConnected()
    {
        // Requests are small and sent alone, so they are not held back for batching.
        m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_Request.Service == TAdbService::Host) {
            m_Phase = TPhase::HostStatus;
            Send(m_Request.Command.toUtf8());
            return;
        }
        // Device requests first choose the device by serial; the service follows once the server
        // says OKAY.
        m_Phase = TPhase::TransportStatus;
        Send(QByteArrayLiteral("host:transport:") + m_Request.Serial.toUtf8());
    }

    void OnReadyRead()
    {
        m_Buffer += m_pSocket->readAll();
        Advance();
    }

    void OnError(QAbstractSocket::SocketError error)
    {
        // The peer closing its end is expected for streams. Treating it as an error here would end
        // a complete answer as a failure.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;  // the end of a stream, handled by OnDisconnected
        if (m_Phase != TPhase::Finished)
            Finish(SocketFailure(*m_pSocket));
    }

    // The last bytes may come with the close, so they are read and parsed before deciding whether
    // the answer was whole.
    void OnDisconnected()
    {
        if (m_Phase == TPhase::Finished)
            return;
        m_Buffer += m_pSocket->readAll();
        Advance();
        if (m_Phase == TPhase::Finished)
            return;
        if (m_Phase != TPhase::Stream) {
            Finish(Failure(TAdbError::Broken, QStringLiteral("adb server closed the connection")));
            return;
        }
        // The stream ended (the tablet or the server closed it). A shell protocol
        // stream or a file is whole only with its exit status or DONE, a plain shell
        // answer only with its end marker: closed before, it is cut short, however
        // complete its text may look.
        if (m_Request.Service == TAdbService::ShellV2 || m_Request.Service == TAdbService::Pull) {
            Finish(Failure(TAdbError::Incomplete, QStringLiteral("the stream ended before its end")));
            return;
        }
        if (m_Request.Service == TAdbService::Shell) {
            // Take removes the marker from the buffer and gives its exit status. Without a marker
            // the answer was cut short.
            const std::optional<int> status = endmarker::Take(m_Buffer, m_EndToken.toUtf8());
            if (!status) {
                Finish(Failure(TAdbError::Incomplete, QStringLiteral("the answer ended before its end marker")));
                return;
            }
            m_Reply.ExitCode = *status;
        }
        // For shell and exec the whole buffer is the answer. For shell it is what remains once the
        // marker is taken out.
        m_Reply.Output = m_Buffer;
        Finish(m_Reply);
    }

    // Takes whatever the buffer completes, phase after phase.
    void Advance()
    {
        // One read may hold several answers, for instance the transport's OKAY and the service's
        // OKAY together. So the loop keeps going until a phase needs more bytes.
        for (;;) {
            switch (m_Phase) {
            case TPhase::Connecting:
            case TPhase::Finished:
                return;
            case TPhase::HostStatus:
            case TPhase::TransportStatus:
            case TPhase::ServiceStatus: {
                bool okay = false;
                QString failText;
                const TTake take = TakeAdbStatus(m_Buffer, &okay, &failText);
                if (take == TTake::NeedMore)
                    return;
                if (take == TTake::Bad) {
                    Finish(Failure(TAdbError::Broken, QStringLiteral("unexpected answer from the adb server")));
                    return;
                }
                if (!okay) {
                    // A FAIL carries the server's reason. Its text chooses the error kind and is
                    // kept as the error text.
                    Finish(Failure(ClassifyAdbFailure(failText), failText.trimmed()));
                    return;
                }
                if (m_Phase == TPhase::HostStatus) {
                    m_Phase = TPhase::HostAnswer;
                } else if (m_Phase == TPhase::TransportStatus) {
                    m_Phase = TPhase::ServiceStatus;
                    // The service is sent only after the transport is accepted; the server takes
                    // one request at a time on a connection.
                    Send(ServiceOf(m_Request, m_EndToken).toUtf8());
                } else {
                    m_Phase = TPhase::Stream;
                    // A pull then asks for the file by its path, given as the request's command.
                    if (m_Request.Service == TAdbService::Pull)
                        m_pSocket->write(EncodeSyncRequest(adbsync::kRecv, m_Request.Command.toUtf8()));
                }
                // Bytes already buffered may complete the next phase.
                continue;
            }
            case TPhase::HostAnswer: {
                QByteArray payload;
                const TTake take = TakeLengthPrefixed(m_Buffer, &payload);
                if (take == TTake::NeedMore)
                    return;
                if (take == TTake::Bad) {
                    Finish(Failure(TAdbError::Broken, QStringLiteral("unexpected answer from the adb server")));
                    return;
                }
                // The host answer is one length-prefixed payload, and the request ends with it.
                m_Reply.Output = payload;
                Finish(m_Reply);
                return;
            }
            case TPhase::Stream:
                AdvanceStream();
                return;
            }
        }
    }

    void AdvanceStream()
    {
        // Shell protocol packets carry an id: stdout and stderr are gathered, and the exit packet
        // ends the request with its status.
        if (m_Request.Service == TAdbService::ShellV2) {
            for (;;) {
                quint8 id = 0;
                QByteArray data;
                const TTake take = TakeShellPacket(m_Buffer, &id, &data);
                if (take == TTake::NeedMore)
                    break;
                if (take == TTake::Bad) {
                    Finish(Failure(TAdbError::Broken, QStringLiteral("broken shell protocol packet")));
                    return;
                }
                if (id == shellv2::kStdout)
                    m_Reply.Output += data;
                else if (id == shellv2::kStderr)
                    m_Reply.Stderr += data;
                else if (id == shellv2::kExit) {
                    // The exit status is the packet's first byte read unsigned, so a byte of 255
                    // gives 255. An empty packet gives -1.
                    m_Reply.ExitCode = data.isEmpty() ? -1 : int(quint8(data.at(0)));
                    Finish(m_Reply);
                    return;
                }
                // The limit counts stdout and stderr together and is checked after each packet, so
                // a flood is stopped before the next one.
                if (TooLong(m_Reply.Output.size() + m_Reply.Stderr.size()))
                    return;
            }
            return;
        }
        if (m_Request.Service == TAdbService::Pull) {
            for (;;) {
                quint32 id = 0;
                QByteArray data;
                const TTake take = TakeSyncAnswer(m_Buffer, &id, &data);
                if (take == TTake::NeedMore)
                    break;
                if (take == TTake::Bad) {
                    Finish(Failure(TAdbError::Broken, QStringLiteral("broken sync answer")));
                    return;
                }
                // FAIL ends the pull with the device's reason, for instance a missing file.
                if (id == adbsync::kFail) {
                    Finish(Failure(TAdbError::Failed, QString::fromUtf8(data)));
                    return;
                }
                if (id == adbsync::kDone) {
                    // QUIT is sent before the socket is aborted so the sync service ends the
                    // session.
                    m_pSocket->write(EncodeSyncRequest(adbsync::kQuit, {}));
                    Finish(m_Reply);
                    return;
                }
                // Any other answer is a data chunk of the file and is appended in order.
                m_Reply.Output += data;
                if (TooLong(m_Reply.Output.size()))
                    return;
            }
            return;
        }
        // shell: and exec: end when the tablet closes the stream.
        TooLong(m_Buffer.size());
    }

    // MaxBytes is inclusive: with MaxBytes 1000, 1000 bytes pass and 1001 end the request as
    // Broken.
    bool TooLong(qint64 size)
    {
        if (size <= m_Request.MaxBytes)
            return false;
        Finish(Failure(TAdbError::Broken, QStringLiteral("answer longer than %1 bytes").arg(m_Request.MaxBytes)));
        return true;
    }

    // Finish runs only once: the phase guard turns a late timeout, error or Cancel into nothing.
    // Signals are cut before the abort so the abort cannot call back into this object.
    void Finish(const TAdbReply& reply)
    {
        if (m_Phase == TPhase::Finished)
            return;
        m_Phase = TPhase::Finished;
        if (m_pTimer)
            m_pTimer->stop();
        if (m_pSocket) {
            m_pSocket->disconnect(this);
            // Closing our end also ends the request in the server and on the tablet.
            m_pSocket->abort();
        }
        // The callbacks are moved out first so the call no longer holds them. ended runs before
        // done, so a done that submits or cancels finds the engine without this call.
        TAdbHost::TDone done = std::move(m_Done);
        std::function<void()> ended = std::move(m_Ended);
        if (ended)
            ended();
        if (done)
            done(reply);
        // The call is deleted later because Finish often runs inside one of its own socket's
        // signals.
        deleteLater();
    }

    const quint16 m_nPort;
    const TAdbRequest m_Request;
    QString m_EndToken;  // Shell: the end marker's token of this request
    TAdbHost::TDone m_Done;
    std::function<void()> m_Ended;
    TPhase m_Phase = TPhase::Connecting;
    QTcpSocket* m_pSocket = nullptr;
    QTimer* m_pTimer = nullptr;
    QByteArray m_Buffer;
    TAdbReply m_Reply;
};

}  // namespace

// ---- TAdbRequest ------------------------------------------------------------------

TAdbRequest TAdbRequest::Host(const QString& request, int timeoutMs)
{
    // Host requests have no serial; the server answers them without choosing a device.
    return {TAdbService::Host, QString(), request, timeoutMs};
}

TAdbRequest TAdbRequest::Shell(const QString& serial, const QString& command, int timeoutMs)
{
    return {TAdbService::Shell, serial, command, timeoutMs};
}

TAdbRequest TAdbRequest::ShellV2(const QString& serial, const QString& command, int timeoutMs)
{
    return {TAdbService::ShellV2, serial, command, timeoutMs};
}

TAdbRequest TAdbRequest::Exec(const QString& serial, const QString& command, int timeoutMs)
{
    return {TAdbService::Exec, serial, command, timeoutMs};
}

TAdbRequest TAdbRequest::Pull(const QString& serial, const QString& remoteFile, int timeoutMs)
{
    // For a pull, Command holds the remote path that the RECV request sends.
    return {TAdbService::Pull, serial, remoteFile, timeoutMs};
}

// ---- TAdbHost -----------------------------------------------------------------------

class TAdbHost::TEngine : public QObject
{
public:
    // The engine lives on the host's thread, and its calls map is touched only there.
    explicit TEngine(quint16 port) : m_nPort(port) {}

    void Start(quint64 id, const TAdbRequest& request, TDone done)
    {
        // The ended callback removes the call from the map as it finishes, so the map holds only
        // calls still running.
        auto* call = new TAdbCall(
            m_nPort, request, std::move(done), [this, id] { m_Calls.erase(id); }, this);
        m_Calls[id] = call;
        call->Start();
    }

    void Cancel(quint64 id)
    {
        const auto it = m_Calls.find(id);
        if (it != m_Calls.end())
            it->second->Cancel();
    }

    void CancelAll()
    {
        // Each Cancel finishes its call, which erases it from the map. begin() is taken again each
        // time because the erase invalidates the iterator, and the loop ends when the map is
        // empty.
        while (!m_Calls.empty())
            m_Calls.begin()->second->Cancel();
    }

    // Submit reads and increments this from any thread, hence atomic. The first id is 1.
    std::atomic<quint64> NextId{0};

private:
    const quint16 m_nPort;
    std::map<quint64, TAdbCall*> m_Calls;
};

// This state is shared by pointer so a background start can outlive the host.
struct TAdbHost::TServerStart
{
    QMutex Mutex;  // one start at a time
    QString AdbProgram = QStringLiteral("adb");
    QElapsedTimer LastFailure;
    // True while a background start is queued or running, so only one runs at a time.
    std::atomic_bool InBackground{false};
};

// The engine is moved to the thread before the thread starts, so its events are handled there from
// the first one.
TAdbHost::TAdbHost(quint16 port)
    : m_nPort(port), m_pThread(std::make_unique<QThread>()), m_pServerStart(std::make_shared<TServerStart>())
{
    m_pThread->setObjectName(QStringLiteral("adb-host"));
    m_pEngine = new TEngine(port);
    m_pEngine->moveToThread(m_pThread.get());
    m_pThread->start();
}

TAdbHost::~TAdbHost()
{
    TEngine* engine = m_pEngine;
    // Waiting for its own thread from inside that thread would never end. So the calls are
    // cancelled directly, and the thread is released and deletes itself once finished.
    if (QThread::currentThread() == m_pThread.get()) {
        // The last holder let go inside a callback: nobody may wait for this thread here.
        KestroTrace(QStringLiteral("adb host released on its own thread"));
        engine->CancelAll();
        engine->deleteLater();
        QThread* thread = m_pThread.release();
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
        return;
    }
    // A blocking call, so every running call has reported Cancelled before the thread is told to
    // quit.
    QMetaObject::invokeMethod(
        engine, [engine] { engine->CancelAll(); }, Qt::BlockingQueuedConnection);
    engine->deleteLater();
    m_pThread->quit();
    m_pThread->wait();
}

// One host per port is shared by all users. The table holds it weakly, so the host goes when its
// last holder lets go, and a later call makes a new one.
std::shared_ptr<TAdbHost> TAdbHost::ForPort(quint16 port)
{
    static std::mutex mutex;
    static QHash<quint16, std::weak_ptr<TAdbHost>> hosts;
    std::lock_guard lock(mutex);
    std::shared_ptr<TAdbHost> host = hosts.value(port).lock();
    if (!host) {
        host = std::make_shared<TAdbHost>(port);
        hosts.insert(port, host);
    }
    return host;
}

void TAdbHost::SetAdbProgram(const QString& program)
{
    QMutexLocker lock(&m_pServerStart->Mutex);
    // An empty program name falls back to adb.
    m_pServerStart->AdbProgram = program.isEmpty() ? QStringLiteral("adb") : program;
}

QString TAdbHost::AdbProgram() const
{
    QMutexLocker lock(&m_pServerStart->Mutex);
    return m_pServerStart->AdbProgram;
}

QThread* TAdbHost::Thread() const
{
    return m_pThread.get();
}

quint64 TAdbHost::Submit(const TAdbRequest& request, TDone done)
{
    // The id is returned at once, so it can be used to cancel even before the call has started.
    const quint64 id = ++m_pEngine->NextId;
    TEngine* engine = m_pEngine;
    // Always queued, also from the host's thread: a callback may submit the next request.
    QMetaObject::invokeMethod(
        engine,
        [engine, id, request, done = std::move(done)]() mutable { engine->Start(id, request, std::move(done)); },
        Qt::QueuedConnection);
    return id;
}

void TAdbHost::Cancel(quint64 id)
{
    TEngine* engine = m_pEngine;
    // On the host's thread the cancel is done directly; elsewhere it is queued behind earlier
    // starts.
    if (QThread::currentThread() == m_pThread.get()) {
        engine->Cancel(id);
        return;
    }
    QMetaObject::invokeMethod(
        engine, [engine, id] { engine->Cancel(id); }, Qt::QueuedConnection);
}

void TAdbHost::Invoke(std::function<void()> f, bool wait)
{
    if (QThread::currentThread() == m_pThread.get()) {
        f();
        return;
    }
    // A blocking invoke from the host's own thread would deadlock, which is why that case calls f
    // directly.
    QMetaObject::invokeMethod(m_pEngine, std::move(f), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

namespace {

// The promise is shared with the callback, so a reply that comes after the wait has given up still
// has a live promise to go to. The wait allows the request's limit plus a grace time: a 5000 ms
// request is waited for up to 15000 ms.
TAdbReply RunOnce(TAdbHost& host, const TAdbRequest& request)
{
    auto promise = std::make_shared<std::promise<TAdbReply>>();
    std::future<TAdbReply> answer = promise->get_future();
    const quint64 id = host.Submit(request, [promise](const TAdbReply& reply) { promise->set_value(reply); });
    if (answer.wait_for(std::chrono::milliseconds(qMax(1, request.TimeoutMs) + kRunGraceMs))
        == std::future_status::ready)
        return answer.get();
    // The cancel makes the call report Cancelled; only the returned NotResponding reaches the
    // caller.
    host.Cancel(id);
    return Failure(TAdbError::NotResponding);
}

}  // namespace

TAdbReply TAdbHost::Run(const TAdbRequest& request)
{
    // The reply could only come on this same thread, so a blocking wait here would never end.
    if (QThread::currentThread() == m_pThread.get())
        return Failure(TAdbError::Failed, QStringLiteral("a blocking adb request on the adb host's own thread"));
    TAdbReply reply = RunOnce(*this, request);
    // Only ServerNotRunning is retried, and only once, after a server has been started or found.
    if (reply.Error == TAdbError::ServerNotRunning && EnsureServer())
        reply = RunOnce(*this, request);
    return reply;
}

bool TAdbHost::EnsureServer()
{
    if (QThread::currentThread() == m_pThread.get())
        return false;
    TServerStart& start = *m_pServerStart;
    // Whoever comes while a start is under way waits for it, then finds the server.
    QMutexLocker lock(&start.Mutex);
    // The mutex is held first, so a caller that was waiting for another's start finds that server
    // here and returns without starting one.
    if (RunOnce(*this, TAdbRequest::Host(QStringLiteral("host:version"), kServerProbeMs)).Error
        != TAdbError::ServerNotRunning)
        return true;
    // Within 2000 ms of a failed start the attempt is refused at once instead of starting adb
    // again.
    if (start.LastFailure.isValid() && start.LastFailure.elapsed() < kServerStartRetryMs)
        return false;
    KestroTrace(QStringLiteral("adb server not running on port %1: starting one").arg(m_nPort));
    // The command's output is only logged on failure; success is judged by the probe that follows.
    const QString output =
        RunCommand(start.AdbProgram, {QStringLiteral("-P"), QString::number(m_nPort), QStringLiteral("start-server")},
                   kServerStartTimeoutMs);
    const bool ok = RunOnce(*this, TAdbRequest::Host(QStringLiteral("host:version"), kServerProbeMs)).Ok();
    if (ok) {
        start.LastFailure.invalidate();
    } else {
        start.LastFailure.start();
        KestroTrace(QStringLiteral("adb server could not be started: ") + output.trimmed());
    }
    return ok;
}

// Starts the server on a worker thread without blocking the caller.
void TAdbHost::EnsureServerInBackground()
{
    // exchange returns the old flag, so a start already in flight makes this call return without
    // queueing another.
    if (m_pServerStart->InBackground.exchange(true))
        return;
    // The worker holds the host only weakly: a program closing meanwhile is not kept waiting.
    std::weak_ptr<TAdbHost> weak = weak_from_this();
    std::shared_ptr<TServerStart> start = m_pServerStart;
    // With no shared owner the host cannot be reached from the worker, so the flag is reset and
    // nothing is started.
    if (weak.expired()) {
        start->InBackground = false;
        return;
    }
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetInterval(0);
    thread->SetIsSynchronize(false);
    thread->SetDoWork([weak, start] {
        // Skips the start when the host is gone or the program is closing.
        if (std::shared_ptr<TAdbHost> host = weak.lock(); host && !g_bClosing)
            host->EnsureServer();
        // The flag is reset whatever the outcome, so a later loss can try again.
        start->InBackground = false;
    });
    thread->Start();
}

QStringList TAdbHost::Features(const QString& serial, TAdbReply* reply)
{
    const TAdbReply answer = Run(TAdbRequest::Host(QStringLiteral("host-serial:%1:features").arg(serial), 5000));
    if (reply)
        *reply = answer;
    if (!answer.Ok())
        return {};
    // The features come as one comma-separated line: "shell_v2,cmd" gives two entries. A failed
    // request gives an empty list, and the reply, when asked for, tells why.
    return QString::fromUtf8(answer.Output).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// ---- TAdbDeviceTracker ----------------------------------------------------------------

TAdbDeviceTracker::TAdbDeviceTracker(std::shared_ptr<TAdbHost> host, QObject* parent)
    : QObject(parent), m_Host(host), m_nPort(host ? host->Port() : 0)
{
    // The retry timer calls Connect after the wait set by ScheduleReconnect.
    m_pRetry = new QTimer(this);
    m_pRetry->setSingleShot(true);
    connect(m_pRetry, &QTimer::timeout, this, &TAdbDeviceTracker::Connect);
    // A connection that gives no device list within its limit is treated as a lost server and
    // reconnected.
    m_pAnswerTimer = new QTimer(this);
    m_pAnswerTimer->setSingleShot(true);
    connect(m_pAnswerTimer, &QTimer::timeout, this,
            [this] { OnGone(TAdbError::NotResponding, AdbErrorText(TAdbError::NotResponding)); });
}

TAdbDeviceTracker::~TAdbDeviceTracker() = default;

void TAdbDeviceTracker::Start()
{
    // A second Start while running does nothing.
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_nRetryMs = 0;
    Connect();
}

// After Stop no signals come, and no reconnect follows until Start is called again.
void TAdbDeviceTracker::Stop()
{
    m_bRunning = false;
    m_pRetry->stop();
    m_pAnswerTimer->stop();
    if (m_pSocket) {
        m_pSocket->disconnect(this);
        m_pSocket->abort();
        m_pSocket->deleteLater();
        m_pSocket = nullptr;
    }
    m_bListed = false;
}

void TAdbDeviceTracker::Connect()
{
    if (!m_bRunning)
        return;
    // The previous socket is cut off from the tracker before it is dropped, so its late signals
    // cannot reach the new connection.
    if (m_pSocket) {
        m_pSocket->disconnect(this);
        m_pSocket->abort();
        m_pSocket->deleteLater();
    }
    m_Buffer.clear();
    // Each connection begins with the server's status again.
    m_bStatusRead = false;
    m_pSocket = NewServerSocket(this);
    connect(m_pSocket, &QTcpSocket::connected, this, &TAdbDeviceTracker::OnConnected);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &TAdbDeviceTracker::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this,
            [this] { OnGone(TAdbError::Broken, QStringLiteral("adb server closed the device list")); });
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        const TAdbReply failure = SocketFailure(*m_pSocket);
        OnGone(failure.Error, failure.ErrorText);
    });
    // The answer timer runs from the connect attempt, so a hung connect is caught as well.
    m_pAnswerTimer->start(kTrackAnswerMs);
    m_pSocket->connectToHost(QHostAddress::LocalHost, m_nPort);
}

void TAdbDeviceTracker::OnConnected()
{
    m_pSocket->write(EncodeAdbRequest("host:track-devices"));
}

// The status comes once per connection. After it, each length-prefixed body is a whole device
// list, not a change.
void TAdbDeviceTracker::OnReadyRead()
{
    m_Buffer += m_pSocket->readAll();
    if (!m_bStatusRead) {
        bool okay = false;
        QString failText;
        const TTake take = TakeAdbStatus(m_Buffer, &okay, &failText);
        if (take == TTake::NeedMore)
            return;
        if (take == TTake::Bad || !okay) {
            OnGone(TAdbError::Failed,
                   take == TTake::Bad ? QStringLiteral("unexpected answer from the adb server") : failText);
            return;
        }
        m_bStatusRead = true;
    }
    for (;;) {
        QByteArray body;
        const TTake take = TakeLengthPrefixed(m_Buffer, &body);
        if (take == TTake::NeedMore)
            return;
        if (take == TTake::Bad) {
            OnGone(TAdbError::Broken, QStringLiteral("unexpected device list from the adb server"));
            return;
        }
        // A list has come, so the answer timer stops and the reconnect wait starts again from its
        // first value.
        m_pAnswerTimer->stop();
        m_bListed = true;
        m_nRetryMs = 0;
        emit DevicesChanged(ParseTrackedDevices(body));
        // A receiver may have called Stop, which clears the socket; the loop must not read on.
        if (!m_pSocket)
            return;  // stopped by a receiver
    }
}

void TAdbDeviceTracker::OnGone(TAdbError error, const QString& text)
{
    // An error and a disconnect may both arrive for one loss; only the first is handled.
    if (!m_pSocket)
        return;
    m_pAnswerTimer->stop();
    m_pSocket->disconnect(this);
    m_pSocket->abort();
    m_pSocket->deleteLater();
    m_pSocket = nullptr;
    m_bListed = false;
    // A loss seen after Stop is neither reported nor followed by a reconnect.
    if (!m_bRunning)
        return;
    emit ConnectionLost(error, text);
    if (error == TAdbError::ServerNotRunning) {
        if (std::shared_ptr<TAdbHost> host = m_Host.lock())
            host->EnsureServerInBackground();
    }
    ScheduleReconnect();
}

void TAdbDeviceTracker::ScheduleReconnect()
{
    if (!m_bRunning)
        return;
    // Doubling from 200 ms up to 2000 ms: the first loss waits 200 ms, the fifth and later ones
    // 2000 ms.
    m_nRetryMs = m_nRetryMs == 0 ? kTrackRetryFirstMs : qMin(kTrackRetryMaxMs, m_nRetryMs * 2);
    m_pRetry->start(m_nRetryMs);
}
