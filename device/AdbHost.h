#pragma once
// TAdbHost: a client of the adb server's own socket protocol on loopback, for the
// frequent small requests (the listing, getprop, df, dumpsys, pm list, key events,
// screenshots). A request costs a socket instead of a client program start.
//
// Requests: host services ("host:version", "host:devices", "host-serial:S:features"),
// and on one tablet "shell:" (output as the tablet's terminal gives it), "shell,v2:"
// (stdout, stderr and exit code apart; only for tablets with the shell_v2 feature),
// "exec:" (binary output untouched) and a file read through "sync:". Every request
// has a time limit; one past it ends with TAdbError::NotResponding and its socket is
// closed, which also ends the request in the server.
//
// An answer counts when its end arrived: the exit packet of "shell,v2:", DONE of a
// file read, and for "shell:" an end marker line the host appends to the command
// (endmarker in DeviceShell.h: a token of the request and the exit status), which
// it takes off the output again. A stream that closes before its end (the tablet or
// the server gone mid-answer) ends with TAdbError::Incomplete, never as an answer.
//
// Threads: a host runs every request on a network thread of its own, so a hundred
// requests in flight, slow or hung, cost no thread each. Submit() may be called from
// any thread; its callback runs on the host's thread and must be short (post the
// work elsewhere). Run() waits for the answer and may be called from any thread but
// the host's own. Destroying the host cancels what is still running (callbacks get
// TAdbError::Cancelled) and does not wait for any tablet.
//
// The server: when nobody listens on the port, Run() starts one with the adb program
// (`adb -P PORT start-server`) and tries once more; several callers finding it missing
// at once start it once.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "device/AdbProtocol.h"

class QThread;
class QTcpSocket;
class QTimer;

enum class TAdbService {
    Host,     // a host service; the answer is the server's length-prefixed text
    Shell,    // "shell:COMMAND; echo TOKEN:$?" (the end marker)
    ShellV2,  // "shell,v2,raw:COMMAND"
    Exec,     // "exec:COMMAND"
    Pull,     // the bytes of the file Command names, through "sync:"
};

struct TAdbRequest
{
    TAdbService Service = TAdbService::Host;
    QString Serial;   // the tablet, for every service but Host
    QString Command;  // the host request, the command line or the remote file
    int TimeoutMs = 10000;
    qint64 MaxBytes = 64 * 1024 * 1024;  // a longer answer is taken as broken

    static TAdbRequest Host(const QString& request, int timeoutMs = 10000);
    static TAdbRequest Shell(const QString& serial, const QString& command, int timeoutMs = 10000);
    static TAdbRequest ShellV2(const QString& serial, const QString& command, int timeoutMs = 10000);
    static TAdbRequest Exec(const QString& serial, const QString& command, int timeoutMs = 10000);
    static TAdbRequest Pull(const QString& serial, const QString& remoteFile, int timeoutMs = 10000);
};

struct TAdbReply
{
    TAdbError Error = TAdbError::None;
    QString ErrorText;  // the server's own words where it gave some, else AdbErrorText(Error)
    QByteArray Output;  // host answer, stdout (for Shell and Exec stderr is mixed in), file bytes
    QByteArray Stderr;  // ShellV2 only
    int ExitCode = -1;  // Shell and ShellV2: the command's exit status
    // The request was answered to its end (for Exec: the stream closed).
    bool Ok() const { return Error == TAdbError::None; }
    // A shell command answered to its end and exited with status 0.
    bool Succeeded() const { return Ok() && ExitCode == 0; }
};

class TAdbHost : public std::enable_shared_from_this<TAdbHost>
{
public:
    explicit TAdbHost(quint16 port);
    ~TAdbHost();
    TAdbHost(const TAdbHost&) = delete;
    TAdbHost& operator=(const TAdbHost&) = delete;

    // The host of a port shared by everyone in this process that asks for it while
    // somebody holds it; a new one when nobody does.
    static std::shared_ptr<TAdbHost> ForPort(quint16 port);

    quint16 Port() const { return m_nPort; }
    // The adb program that starts a server when none listens ("adb" by default).
    void SetAdbProgram(const QString& program);
    QString AdbProgram() const;

    using TDone = std::function<void(const TAdbReply&)>;
    // Starts a request; done is called once, on the host's thread. Returns its id.
    quint64 Submit(const TAdbRequest& request, TDone done);
    // Ends a request still running (done gets TAdbError::Cancelled: at once when called
    // on the host's thread, else soon after).
    void Cancel(quint64 id);
    // Waits for the answer; starts the server once when nobody listens.
    TAdbReply Run(const TAdbRequest& request);

    // The network thread: callbacks run there; objects that talk to the host through
    // callbacks (a device tracker) may live there.
    QThread* Thread() const;
    // Runs f on the host's thread: at once when called there, else queued, or
    // waited for when wait is set.
    void Invoke(std::function<void()> f, bool wait);

    // Starts the server with the adb program when nobody listens on the port; true
    // when one answers afterwards. Blocks (never call it on the host's thread); while
    // one caller starts it others wait for that start instead of starting another,
    // and a failed start is not tried again for a moment.
    bool EnsureServer();
    // The same on a worker of its own; returns at once.
    void EnsureServerInBackground();

    // The features the server knows of a tablet ("cmd", "shell_v2", ...), blocking.
    QStringList Features(const QString& serial, TAdbReply* reply = nullptr);

private:
    class TEngine;
    const quint16 m_nPort;
    std::unique_ptr<QThread> m_pThread;
    TEngine* m_pEngine = nullptr;  // lives on m_pThread
    struct TServerStart;
    std::shared_ptr<TServerStart> m_pServerStart;
};

// Follows the server's list of tablets through "host:track-devices": a new list at
// every change. When the connection is lost (the server ended or was restarted) it
// says so and connects again, starting a server when nobody listens. Lives on the
// host's thread (create it there, or move it there before Start()).
class TAdbDeviceTracker : public QObject
{
    Q_OBJECT
public:
    explicit TAdbDeviceTracker(std::shared_ptr<TAdbHost> host, QObject* parent = nullptr);
    ~TAdbDeviceTracker() override;

    void Start();
    void Stop();
    bool IsConnected() const { return m_bListed; }

signals:
    // The whole list, at once after connecting and then at every change.
    void DevicesChanged(const QList<TDeviceListEntry>& devices);
    // The stream ended; it is connected again by itself.
    void ConnectionLost(TAdbError error, const QString& text);

private:
    void Connect();
    void OnConnected();
    void OnReadyRead();
    void OnGone(TAdbError error, const QString& text);
    void ScheduleReconnect();

    std::weak_ptr<TAdbHost> m_Host;
    quint16 m_nPort = 0;
    QTcpSocket* m_pSocket = nullptr;
    QTimer* m_pRetry = nullptr;
    QTimer* m_pAnswerTimer = nullptr;
    QByteArray m_Buffer;
    bool m_bRunning = false;
    bool m_bStatusRead = false;
    bool m_bListed = false;
    int m_nRetryMs = 0;
};
