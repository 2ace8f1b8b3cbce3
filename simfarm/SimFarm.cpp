/*
 * Runs a set of virtual tablets on a network thread of its own and steers an adb server's view of
 * them through TSimAdbHost requests made from the caller's thread or from pool workers. Creating,
 * unplugging and deleting tablets is handed to that thread through OnFarmThread, which blocks the
 * caller until the work ends, while m_Mutex guards the tablet list, the hub map and the index
 * counter so lookups work from any thread. Connecting has two phases: host:connect, asked again on
 * transient errors, then polling the device list until the serial reaches the expected state. A
 * tablet powering off starts a pool task that takes it out of the server, drops its connections
 * and, on reboot, powers it on and reconnects it.
 */
#include "simfarm/SimFarm.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutexLocker>
#include <QThread>

namespace {
// How long the server may take to answer host:connect.
constexpr int kConnectAnswerMs = 30000;
// How long a connect is asked again while the server refuses or drops it (a server
// busy beside a loaded machine), and the pauses between the tries.
constexpr int kConnectRetryMs = 30000;
constexpr int kConnectPauseFirstMs = 50;
constexpr int kConnectPauseMaxMs = 1000;

// A connect that never reached the server, or whose answer it dropped: asking again
// is safe (host:connect of a connected tablet answers "already connected").
bool IsTransientConnectError(const QString& strError)
{
    // Only these message prefixes from TSimAdbHost count as transient; any other error text ends
    // the retries at once.
    return strError.startsWith(QLatin1String("cannot reach")) || strError.startsWith(QLatin1String("cannot send"))
           || strError.startsWith(QLatin1String("no answer"));
}

// host:connect of one tablet, asked again while the server refuses or drops it.
bool ConnectRidingOut(const TSimAdbHost& host, const QString& strSerial, QString* pError)
{
    // The deadline is checked only after a failed try, so at least one connect is always made, and
    // a try started just before expiry may run past the window by its own answer time.
    const QDeadlineTimer deadline(kConnectRetryMs);
    int pauseMs = kConnectPauseFirstMs;
    for (;;) {
        QString error;
        if (host.Connect(strSerial, &error))
            return true;
        if (!IsTransientConnectError(error) || deadline.hasExpired()) {
            if (pError)
                *pError = error;
            return false;
        }
        QThread::msleep(ulong(pauseMs));
        // Pauses double from the first and are capped: 50, 100, 200, 400, 800, then 1000 ms for
        // every later try.
        pauseMs = qMin(kConnectPauseMaxMs, pauseMs * 2);
    }
}

}  // namespace

// The trailing XXXXXX is replaced by QTemporaryDir with a unique suffix; whether creation
// succeeded is checked in AddTablet.
TSimFarm::TSimFarm() : m_TempDir(QDir::tempPath() + QStringLiteral("/kestro-simfarm-XXXXXX"))
{
    m_Thread.setObjectName(QStringLiteral("simfarm-network"));
    m_Thread.start();
    // The context has no parent, so it can be moved to the thread and later deleted there
    // explicitly.
    m_pContext = new QObject;
    m_pContext->moveToThread(&m_Thread);
    // Shell commands mostly wait (aapt, disk, latency of slow commands run as timers elsewhere).
    m_Pool.setMaxThreadCount(16);
}

// Order matters: the server is told first while the port is known, then pool tasks, which hold
// tablet pointers and invoke blocking calls on the farm thread, must finish before the tablets and
// context are deleted and the thread stops.
TSimFarm::~TSimFarm()
{
    DisconnectAll();
    OnFarmThread([this] {
        for (TSimTablet* t : std::as_const(m_Tablets))
            t->SetPlugged(false);
    });
    m_Pool.waitForDone();
    OnFarmThread([this] {
        qDeleteAll(m_Tablets);
        m_Tablets.clear();
        delete m_pContext;
        m_pContext = nullptr;
    });
    m_Thread.quit();
    m_Thread.wait();
}

template <class F>
void TSimFarm::OnFarmThread(F&& f)
{
    // A blocking queued call into the thread that is already running would wait on itself forever,
    // so the lambda runs directly there.
    if (QThread::currentThread() == &m_Thread)
        f();
    else
        QMetaObject::invokeMethod(m_pContext, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

bool TSimFarm::Start(int nCount, const TSimTabletProfile& profile, const TSimTiming& timing, QString* pError)
{
    // Stops at the first failure; tablets added before it stay in the farm.
    for (int i = 0; i < nCount; ++i)
        if (!AddTablet(profile, timing, pError))
            return false;
    return true;
}

TSimTablet* TSimFarm::AddTablet(const TSimTabletProfile& profile, const TSimTiming& timing, QString* pError)
{
    if (!m_TempDir.isValid()) {
        if (pError)
            *pError = QStringLiteral("cannot create a temporary folder");
        return nullptr;
    }
    TSimTablet* created = nullptr;
    QString error;
    OnFarmThread([&] {
        int index;
        {
            QMutexLocker lock(&m_Mutex);
            index = m_nNextIndex++;
        }
        auto* t =
            new TSimTablet(*this, index, profile, timing, m_TempDir.path() + QStringLiteral("/tablet%1").arg(index));
        if (!t->Listen(&error)) {
            delete t;
            return;
        }
        // The receiver is the context, so the slot runs on the farm thread whatever thread emits
        // the signal.
        QObject::connect(t, &TSimTablet::PoweredOff, m_pContext,
                         [this](int nIndex, bool bReboot) { OnTabletPoweredOff(nIndex, bReboot); });
        QMutexLocker lock(&m_Mutex);
        m_Tablets.append(t);
        created = t;
    });
    if (!created && pError)
        *pError = error;
    // The hub is set after the tablet is listed, because SetHub finds it by index through
    // Tablet().
    if (created && !profile.Hub.isEmpty())
        SetHub(created->Index(), profile.Hub);
    return created;
}

void TSimFarm::SetHub(int nIndex, const QString& strHub)
{
    TSimTablet* t = Tablet(nIndex);
    if (!t)
        return;
    std::shared_ptr<TSimLink> link;
    {
        QMutexLocker lock(&m_Mutex);
        if (!strHub.isEmpty()) {
            // operator[] inserts an empty pointer for a new hub name, which is filled once, so
            // every tablet naming that hub shares one link; an empty name leaves link null.
            std::shared_ptr<TSimLink>& hub = m_Hubs[strHub];
            if (!hub)
                hub = std::make_shared<TSimLink>();
            link = hub;
        }
    }
    {
        QMutexLocker lock(&t->m_Mutex);
        t->m_Profile.Hub = strHub;
    }
    t->SetLink(link);
}

int TSimFarm::Count() const
{
    QMutexLocker lock(&m_Mutex);
    return int(m_Tablets.size());
}

TSimTablet* TSimFarm::Tablet(int nIndex) const
{
    QMutexLocker lock(&m_Mutex);
    // The index is a position in m_Tablets; out of range gives null.
    return nIndex >= 0 && nIndex < m_Tablets.size() ? m_Tablets[nIndex] : nullptr;
}

TSimTablet* TSimFarm::TabletBySerial(const QString& strSerial) const
{
    QMutexLocker lock(&m_Mutex);
    for (TSimTablet* t : m_Tablets)
        if (t->Serial() == strSerial)
            return t;
    return nullptr;
}

QList<TSimTablet*> TSimFarm::Tablets() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Tablets;
}

QStringList TSimFarm::Serials() const
{
    QStringList out;
    for (TSimTablet* t : Tablets())
        out.append(t->Serial());
    return out;
}

QStringList TSimFarm::ExpectedStates(int nIndex) const
{
    TSimTablet* t = Tablet(nIndex);
    return t && !t->IsAuthorized() ? QStringList{QStringLiteral("unauthorized")}
                                   : QStringList{QStringLiteral("device")};
}

bool TSimFarm::WaitForState(const QString& strSerial, const QStringList& states, int nTimeoutMs, QString* pError) const
{
    const quint16 port = m_nAdbPort;
    const TSimAdbHost host(port);
    const QDeadlineTimer deadline(nTimeoutMs);
    QString last = QStringLiteral("absent");
    for (;;) {
        QList<TSimHostDevice> devices;
        QString error;
        if (host.Devices(&devices, &error)) {
            last = QStringLiteral("absent");
            for (const TSimHostDevice& d : devices)
                if (d.Serial == strSerial)
                    last = d.State;
            // An empty list means waiting for absence. Example: states {"device"} while the server
            // lists the serial as "offline" keeps polling every 10 ms.
            if (states.isEmpty() ? last == QLatin1String("absent") : states.contains(last))
                return true;
        } else
            last = error;
        if (deadline.hasExpired()) {
            if (pError)
                *pError = QStringLiteral("%1 is %2, expected %3")
                              .arg(strSerial, last,
                                   states.isEmpty() ? QStringLiteral("absent") : states.join(QLatin1Char('/')));
            return false;
        }
        QThread::msleep(10);
    }
}

bool TSimFarm::ConnectAll(quint16 nAdbPort, int nTimeoutMs, QString* pError)
{
    // Stored before connecting so that Connect, Unplug, PowerOn and the power-off handler use this
    // server from now on.
    m_nAdbPort = nAdbPort;
    // host:connect waits for the handshake; a server busy with many tablets takes a while.
    const TSimAdbHost host(nAdbPort, kConnectAnswerMs);
    const QList<TSimTablet*> tablets = Tablets();
    for (TSimTablet* t : tablets) {
        // Unplugged or powered-off tablets are neither connected nor waited for.
        if (!t->IsPlugged() || !t->IsPoweredOn())
            continue;
        QString error;
        // A connect the server refused or dropped is asked again for a while; a server
        // that has ended fails it again until then.
        if (!ConnectRidingOut(host, t->Serial(), &error)) {
            if (pError)
                *pError = QStringLiteral("connect %1: %2").arg(t->Serial(), error);
            return false;
        }
    }
    // One budget covers all the waits; the remaining time is clamped to 1 ms so a spent budget
    // still polls once and reports the state it sees.
    const QDeadlineTimer deadline(nTimeoutMs);
    for (TSimTablet* t : tablets) {
        if (!t->IsPlugged() || !t->IsPoweredOn())
            continue;
        if (!WaitForState(t->Serial(), ExpectedStates(t->Index()), int(qMax<qint64>(1, deadline.remainingTime())),
                          pError))
            return false;
    }
    return true;
}

bool TSimFarm::Connect(int nIndex, int nTimeoutMs, QString* pError)
{
    TSimTablet* t = Tablet(nIndex);
    // A port of 0 means ConnectAll has not linked the farm to a server yet.
    if (!t || m_nAdbPort == 0) {
        if (pError)
            *pError = QStringLiteral("no such tablet, or the farm is not linked to an adb server");
        return false;
    }
    if (!ConnectRidingOut(TSimAdbHost(m_nAdbPort, kConnectAnswerMs), t->Serial(), pError))
        return false;
    return WaitForState(t->Serial(), ExpectedStates(nIndex), nTimeoutMs, pError);
}

bool TSimFarm::Unplug(int nIndex, int nTimeoutMs, QString* pError)
{
    TSimTablet* t = Tablet(nIndex);
    if (!t)
        return false;
    // Refuse new connections first, so the server cannot reconnect in between.
    {
        QMutexLocker lock(&t->m_Mutex);
        t->m_bPlugged = false;
    }
    if (m_nAdbPort != 0)
        TSimAdbHost(m_nAdbPort).Disconnect(t->Serial());
    // The rest of the unplug runs on the farm thread, where the tablet lives.
    OnFarmThread([t] { t->SetPlugged(false); });
    if (m_nAdbPort == 0)
        return true;
    // The empty state list waits until the server no longer lists the serial.
    return WaitForState(t->Serial(), {}, nTimeoutMs, pError);
}

bool TSimFarm::Replug(int nIndex, int nTimeoutMs, QString* pError)
{
    TSimTablet* t = Tablet(nIndex);
    if (!t)
        return false;
    OnFarmThread([t] { t->SetPlugged(true); });
    // Without a server, or with the tablet off, replugging needs no connect and succeeds at once.
    if (m_nAdbPort == 0 || !t->IsPoweredOn())
        return true;
    return Connect(nIndex, nTimeoutMs, pError);
}

bool TSimFarm::PowerOn(int nIndex, int nTimeoutMs, QString* pError)
{
    TSimTablet* t = Tablet(nIndex);
    if (!t)
        return false;
    t->PowerOn();
    if (m_nAdbPort == 0 || !t->IsPlugged())
        return true;
    return Connect(nIndex, nTimeoutMs, pError);
}

void TSimFarm::DisconnectAll()
{
    const quint16 port = m_nAdbPort;
    if (port == 0)
        return;
    // A short answer time, since these disconnects only clean up and their results are ignored.
    const TSimAdbHost host(port, 3000);
    for (TSimTablet* t : Tablets())
        host.Disconnect(t->Serial());
}

void TSimFarm::OnTabletPoweredOff(int nIndex, bool bReboot)
{
    // On the farm thread: the server is told from a worker, never from here,
    // because it may have to talk to this thread's tablets meanwhile.
    TSimTablet* t = Tablet(nIndex);
    if (!t)
        return;
    const quint16 port = m_nAdbPort;
    const QString serial = t->Serial();
    const int rebootMs = t->Timing().RebootMs;
    // Port, serial and reboot time are copied now; the tablet pointer stays valid because the
    // destructor waits for the pool before deleting tablets.
    m_Pool.start([this, t, port, serial, bReboot, rebootMs] {
        if (port != 0)
            TSimAdbHost(port).Disconnect(serial);
        QMetaObject::invokeMethod(
            t, [t] { t->DropConnections(); }, Qt::BlockingQueuedConnection);
        if (!bReboot)
            return;
        // A negative reboot time is treated as no pause.
        QThread::msleep(ulong(qMax(0, rebootMs)));
        t->PowerOn();
        // Reconnects only when still plugged and does not wait for the server to list the tablet
        // again.
        if (port != 0 && t->IsPlugged())
            TSimAdbHost(port).Connect(serial);
    });
}
