/*
 * Simulates one adb-reachable tablet. Its profile, timing, fault switches and package list sit
 * behind one mutex, so the shell and connections on other threads go through the locked accessors.
 * Listen() must run first: it picks the loopback port that Serial() reports (0 before then) and
 * wires new sockets into TSimConnection objects. Those objects are kept in m_Connections on the
 * tablet's own thread. Transfers are paced through a TSimLink that tablets on one hub share, and
 * small screenshots are cached once per screen period.
 */
#include "simfarm/SimTablet.h"

#include <QDateTime>
#include <QDirIterator>
#include <QHostAddress>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

#include "simfarm/SimConnection.h"
#include "simfarm/SimFarm.h"
#include "simfarm/SimScreen.h"

QByteArray LineEndBytes(TSimLineEnd lineEnd)
{
    switch (lineEnd) {
    case TSimLineEnd::CrLf:
        return QByteArrayLiteral("\r\n");
    case TSimLineEnd::CrCrLf:
        return QByteArrayLiteral("\r\r\n");
    case TSimLineEnd::Lf:
        return QByteArrayLiteral("\n");
    }
    // Reached only for a value outside the three enumerators; it falls back to CR LF, the
    // profile's default.
    return QByteArrayLiteral("\r\n");
}

// ---------------------------------------------------------------- timing

TSimTiming TSimTiming::Fast()
{
    // All fields at their defaults: zero latency and unlimited transfer, but RebootMs stays 3000
    // and ScreenChangeMs 1000.
    return {};
}

TSimTiming TSimTiming::Realistic()
{
    // Figures seen on real tablets over USB 2.0: a shell command answers in
    // tens of milliseconds, screencap -p takes 0.25-2 s, pm install a second
    // or more, and a hub shares 15-38 MB/s.
    TSimTiming t;
    t.DefaultLatencyMs = 30;
    // Keys are what LatencyFor is asked with; any other key gets the 30 ms default.
    t.CommandLatencyMs = {
        {QStringLiteral("screencap"), 450}, {QStringLiteral("install"), 1200}, {QStringLiteral("uninstall"), 400},
        {QStringLiteral("dumpsys"), 60},    {QStringLiteral("pm"), 250},       {QStringLiteral("sync"), 10},
        {QStringLiteral("input"), 150},
    };
    // At 25 MB/s a 1 MB push reserves 40 ms of link time.
    t.TransferBytesPerSec = 25LL * 1000 * 1000;
    t.RebootMs = 20000;
    t.ScreenChangeMs = 5000;
    return t;
}

int TSimTiming::LatencyFor(const QString& strKey) const
{
    // A key missing from the table takes DefaultLatencyMs, e.g. "getprop" under Realistic() gives
    // 30.
    return CommandLatencyMs.value(strKey, DefaultLatencyMs);
}

// m_nFreeAtUs is the moment the link has finished everything reserved so far. Each call queues its
// bytes after that moment, or after now if the link is idle, and returns the wait until they are
// through.
int TSimLink::Reserve(qint64 nBytes, qint64 nBytesPerSec)
{
    // A rate of 0 means unlimited: no wait, and the link clock is left untouched.
    if (nBytesPerSec <= 0 || nBytes <= 0)
        return 0;
    // Microseconds, so that many small packets add up instead of rounding to nothing.
    const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    QMutexLocker lock(&m_Mutex);
    // Example at 25,000,000 B/s on an idle link: 1,000,000 bytes add 40,000 µs, so the call
    // returns 40. A second call at once for the same size returns 80.
    m_nFreeAtUs = qMax(nowUs, m_nFreeAtUs) + nBytes * 1000000 / nBytesPerSec;
    // Truncated to whole milliseconds; the microsecond clock keeps the remainder for later calls.
    return int((m_nFreeAtUs - nowUs) / 1000);
}

// ---------------------------------------------------------------- tablet

TSimTablet::TSimTablet(TSimFarm& farm, int nIndex, const TSimTabletProfile& profile, const TSimTiming& timing,
                       const QString& strHostRoot)
    : m_Farm(farm), m_nIndex(nIndex), m_FileSystem(strHostRoot), m_Profile(profile), m_Timing(timing)
{
}

// Deletes the connections still alive; a QPointer whose object is already gone yields null, and
// deleting null does nothing.
TSimTablet::~TSimTablet()
{
    for (const QPointer<TSimConnection>& c : m_Connections)
        delete c.data();
}

QString TSimTablet::Serial() const
{
    // Uses m_nPort without the mutex; it is 0 until Listen() succeeds.
    return QStringLiteral("127.0.0.1:%1").arg(m_nPort);
}

TSimTabletProfile TSimTablet::Profile() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile;
}

QString TSimTablet::Banner() const
{
    QMutexLocker lock(&m_Mutex);
    // Features are comma-joined, so the default profile ends in "features=cmd".
    return QStringLiteral("device::ro.product.name=%1;ro.product.model=%2;ro.product.device=%3;features=%4")
        .arg(m_Profile.Product, m_Profile.Model, m_Profile.Device, m_Profile.Features.join(QLatin1Char(',')));
}

void TSimTablet::SetTiming(const TSimTiming& timing)
{
    QMutexLocker lock(&m_Mutex);
    m_Timing = timing;
}

TSimTiming TSimTablet::Timing() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Timing;
}

void TSimTablet::SetBatteryLevel(int nLevel)
{
    QMutexLocker lock(&m_Mutex);
    m_Profile.BatteryLevel = qBound(0, nLevel, 100);
}

void TSimTablet::SetInstallMs(int installMs)
{
    QMutexLocker lock(&m_Mutex);
    m_Profile.InstallMs = qMax(0, installMs);
}

void TSimTablet::SetModel(const QString& strModel)
{
    QMutexLocker lock(&m_Mutex);
    m_Profile.Model = strModel;
}

void TSimTablet::SetFailing(bool bFailing)
{
    QMutexLocker lock(&m_Mutex);
    m_bFailing = bFailing;
}

void TSimTablet::SetFailPattern(const QString& strRegex)
{
    QMutexLocker lock(&m_Mutex);
    m_strFailPattern = strRegex;
}

void TSimTablet::SetHanging(bool bHanging)
{
    QMutexLocker lock(&m_Mutex);
    m_bHanging = bHanging;
}

void TSimTablet::SetHangPattern(const QString& strRegex)
{
    QMutexLocker lock(&m_Mutex);
    m_strHangPattern = strRegex;
}

void TSimTablet::SetCutPattern(const QString& regex, int bytes)
{
    QMutexLocker lock(&m_Mutex);
    m_CutPattern = regex;
    m_CutBytes = qMax(0, bytes);
}

void TSimTablet::SetStorageFault(const QString& tabletPath, const QString& reason)
{
    m_FileSystem.SetFault(tabletPath, reason);
}

void TSimTablet::SetAuthorized(bool bAuthorized)
{
    {
        QMutexLocker lock(&m_Mutex);
        m_Profile.Authorized = bAuthorized;
    }
    // Only authorizing reaches existing connections; clearing the flag changes just the profile.
    // The queued call runs on the tablet's thread, where m_Connections is touched.
    if (bAuthorized)
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (const QPointer<TSimConnection>& c : m_Connections)
                    if (c)
                        c->Authorize();
            },
            Qt::QueuedConnection);
}

void TSimTablet::SetScreenOn(bool bOn)
{
    QMutexLocker lock(&m_Mutex);
    m_bScreenOn = bOn;
}

void TSimTablet::SetPackages(const QStringList& packages, const QHash<QString, qint64>& versionCodes)
{
    QMutexLocker lock(&m_Mutex);
    m_Profile.Packages = packages;
    m_Profile.VersionCodes = versionCodes;
}

TSimTabletState TSimTablet::State() const
{
    QMutexLocker lock(&m_Mutex);
    TSimTabletState s;
    // Serial() takes no lock, so calling it under m_Mutex is fine; the connection count comes from
    // the atomic counter.
    s.Serial = Serial();
    s.Plugged = m_bPlugged;
    s.PoweredOn = m_bPoweredOn;
    s.ScreenOn = m_bScreenOn;
    s.Authorized = m_Profile.Authorized;
    s.Failing = m_bFailing;
    s.Hanging = m_bHanging;
    s.Hub = m_Profile.Hub;
    s.BatteryLevel = m_Profile.BatteryLevel;
    s.Packages = m_Profile.Packages;
    s.Connections = m_nConnectionCount;
    return s;
}

bool TSimTablet::IsScreenOn() const
{
    QMutexLocker lock(&m_Mutex);
    return m_bScreenOn;
}

bool TSimTablet::IsPoweredOn() const
{
    QMutexLocker lock(&m_Mutex);
    return m_bPoweredOn;
}

bool TSimTablet::IsPlugged() const
{
    QMutexLocker lock(&m_Mutex);
    return m_bPlugged;
}

bool TSimTablet::IsAuthorized() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.Authorized;
}

QStringList TSimTablet::Packages() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.Packages;
}

bool TSimTablet::HasPackage(const QString& strPackage) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.Packages.contains(strPackage);
}

QStringList TSimTablet::CommandLog() const
{
    QMutexLocker lock(&m_Mutex);
    return m_CommandLog;
}

void TSimTablet::ClearCommandLog()
{
    QMutexLocker lock(&m_Mutex);
    m_CommandLog.clear();
}

QString TSimTablet::HostRoot() const
{
    return m_FileSystem.HostRoot();
}

QString TSimTablet::HostPath(const QString& strTabletPath) const
{
    return m_FileSystem.HostPathOf(TSimFileSystem::Normalize(QStringLiteral("/"), strTabletPath));
}

QStringList TSimTablet::Files(const QString& strTabletDir) const
{
    // The path is normalized against "/" first, so a relative folder is taken from the root.
    const QString dir = TSimFileSystem::Normalize(QStringLiteral("/"), strTabletDir);
    const QString host = m_FileSystem.HostPathOf(dir);
    QStringList out;
    // A folder outside the mapped tree has no host path and yields an empty list.
    if (host.isEmpty())
        return out;
    QDirIterator it(host, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // Swaps the host prefix back for the tablet folder: ".../sdcard/a/b.txt" under "/sdcard"
        // becomes "/sdcard/a/b.txt".
        out.append(dir + p.mid(host.size()));
    }
    out.sort();
    return out;
}

QImage TSimTablet::Screen() const
{
    TSimScreenInfo info;
    int period = 1000;
    {
        QMutexLocker lock(&m_Mutex);
        info.Size = m_Profile.ScreenSize;
        info.On = m_bScreenOn && m_bPoweredOn;
        info.Title = m_Profile.Model;
        // qMax guards the modulo below against a ScreenChangeMs of 0.
        period = qMax(1, m_Timing.ScreenChangeMs);
    }
    info.Subtitle = Serial();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounded down to the start of the period: at 12,345 ms with a 5000 ms period, TimeMs is
    // 10,000. Every capture in that period gets the same inputs.
    info.TimeMs = now - now % period;
    info.Seed = m_nIndex;
    return RenderSimScreen(info);
}

QString TSimTablet::Prop(const QString& strKey) const
{
    // Builds the whole map on each call; an unknown key yields an empty string.
    return Props().value(strKey);
}

QMap<QString, QString> TSimTablet::Props() const
{
    QMutexLocker lock(&m_Mutex);
    static const QHash<QString, QString> sdkOf = {
        {QStringLiteral("4.0.4"), QStringLiteral("15")}, {QStringLiteral("4.1.2"), QStringLiteral("16")},
        {QStringLiteral("4.2.2"), QStringLiteral("17")}, {QStringLiteral("4.3"), QStringLiteral("18")},
        {QStringLiteral("4.4"), QStringLiteral("19")},   {QStringLiteral("4.4.2"), QStringLiteral("19")},
        {QStringLiteral("4.4.4"), QStringLiteral("19")}, {QStringLiteral("5.0"), QStringLiteral("21")},
        {QStringLiteral("5.1"), QStringLiteral("22")},   {QStringLiteral("6.0"), QStringLiteral("23")},
        {QStringLiteral("7.0"), QStringLiteral("24")},   {QStringLiteral("7.1"), QStringLiteral("25")},
        {QStringLiteral("8.0.0"), QStringLiteral("26")}, {QStringLiteral("8.1.0"), QStringLiteral("27")},
        {QStringLiteral("9"), QStringLiteral("28")},     {QStringLiteral("10"), QStringLiteral("29")},
        {QStringLiteral("11"), QStringLiteral("30")},    {QStringLiteral("12"), QStringLiteral("31")},
        {QStringLiteral("13"), QStringLiteral("33")},
    };
    QMap<QString, QString> p;
    p[QStringLiteral("ro.product.model")] = m_Profile.Model;
    p[QStringLiteral("ro.product.manufacturer")] = m_Profile.Maker;
    p[QStringLiteral("ro.product.brand")] = m_Profile.Maker;
    p[QStringLiteral("ro.product.name")] = m_Profile.Product;
    p[QStringLiteral("ro.product.device")] = m_Profile.Device;
    p[QStringLiteral("ro.build.version.release")] = m_Profile.Release;
    // A release missing from the table reports SDK 28.
    p[QStringLiteral("ro.build.version.sdk")] = sdkOf.value(m_Profile.Release, QStringLiteral("28"));
    p[QStringLiteral("ro.build.type")] = QStringLiteral("user");
    // The index is zero-padded to six digits: index 7 gives "SIM000007".
    p[QStringLiteral("ro.serialno")] = QStringLiteral("SIM%1").arg(m_nIndex, 6, 10, QLatin1Char('0'));
    p[QStringLiteral("ro.hardware")] = QStringLiteral("simtab");
    p[QStringLiteral("ro.product.cpu.abi")] = QStringLiteral("arm64-v8a");
    p[QStringLiteral("sys.boot_completed")] = QStringLiteral("1");
    p[QStringLiteral("persist.sys.locale")] = QStringLiteral("zh-CN");
    return p;
}

int TSimTablet::BatteryLevel() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.BatteryLevel;
}

qint64 TSimTablet::StorageTotalKb() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.StorageTotalKb;
}

qint64 TSimTablet::StorageUsedKb() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Profile.StorageUsedKb;
}

std::optional<qint64> TSimTablet::VersionCodeOf(const QString& package) const
{
    QMutexLocker lock(&m_Mutex);
    if (!m_Profile.Packages.contains(package))
        return std::nullopt;
    // Installed but absent from VersionCodes means version 1.
    return m_Profile.VersionCodes.value(package, 1);
}

bool TSimTablet::AddPackage(const QString& strPackage, qint64 versionCode)
{
    QMutexLocker lock(&m_Mutex);
    // The version code is stored even when the package was already there, so reinstalling updates
    // it while returning false.
    m_Profile.VersionCodes.insert(strPackage, versionCode);
    if (m_Profile.Packages.contains(strPackage))
        return false;
    m_Profile.Packages.append(strPackage);
    return true;
}

bool TSimTablet::RemovePackage(const QString& strPackage)
{
    QMutexLocker lock(&m_Mutex);
    m_Profile.VersionCodes.remove(strPackage);
    // Removes every duplicate entry; true if at least one was there.
    return m_Profile.Packages.removeAll(strPackage) > 0;
}

void TSimTablet::PressKey(int nKeyCode)
{
    QMutexLocker lock(&m_Mutex);
    // Code 26 toggles the screen, 224 turns it on, 223 turns it off, and any other code does
    // nothing. Power state is untouched.
    if (nKeyCode == 26)
        m_bScreenOn = !m_bScreenOn;
    else if (nKeyCode == 224)
        m_bScreenOn = true;
    else if (nKeyCode == 223)
        m_bScreenOn = false;
}

QByteArray TSimTablet::ScreenshotPng() const
{
    // Captures within one screen period share one encoding.
    QString key;
    {
        QMutexLocker lock(&m_Mutex);
        // A period count rather than a time: it changes at the same boundaries as Screen()'s
        // TimeMs.
        const qint64 period = QDateTime::currentMSecsSinceEpoch() / qMax(1, m_Timing.ScreenChangeMs);
        // The large-picture path is used only while the screen shows something. A dark screen, or
        // ScreenshotBytes of 0, falls through to the cached small picture.
        if (m_Profile.ScreenshotBytes > 0 && m_bScreenOn && m_bPoweredOn) {
            // A real screen's size, from the farm's few made pictures; each tablet
            // starts at its own one, so that neighbouring tiles differ.
            const QSize size = m_Profile.ScreenSize;
            const qint64 bytes = m_Profile.ScreenshotBytes;
            const int variant = int((period + m_nIndex) % kRealisticVariants);
            // Unlocked before encoding so a large PNG does not hold up other threads; this path
            // bypasses the cache.
            lock.unlock();
            return RealisticScreenPng(size, bytes, variant);
        }
        // The key holds everything the small picture depends on, so a change of model, size or
        // screen state within a period still gives a fresh encoding.
        key = QStringLiteral("%1/%2/%3/%4x%5")
                  .arg(period)
                  .arg(m_bScreenOn && m_bPoweredOn)
                  .arg(m_Profile.Model)
                  .arg(m_Profile.ScreenSize.width())
                  .arg(m_Profile.ScreenSize.height());
        if (key == m_strPngKey)
            return m_CachedPng;
    }
    // The scope above must close first: Screen() locks m_Mutex itself. Concurrent misses each
    // encode, and the last one stores its result.
    const QByteArray png = EncodePng(Screen());
    QMutexLocker lock(&m_Mutex);
    m_strPngKey = key;
    m_CachedPng = png;
    return png;
}

QString TSimTablet::AaptPath() const
{
    return m_Farm.AaptPath();
}

namespace {

// A fault switched on for every service, or for those whose request matches the pattern.
bool FaultHits(bool bAll, const QString& strPattern, const QString& strService)
{
    if (bAll)
        return true;
    // The match is unanchored, so the pattern may hit anywhere in the request. The regex is
    // compiled on every call, and an empty pattern never matches.
    return !strPattern.isEmpty() && QRegularExpression(strPattern).match(strService).hasMatch();
}

}  // namespace

bool TSimTablet::ServiceFails(const QString& strService) const
{
    QMutexLocker lock(&m_Mutex);
    return FaultHits(m_bFailing, m_strFailPattern, strService);
}

bool TSimTablet::ServiceHangs(const QString& strService) const
{
    QMutexLocker lock(&m_Mutex);
    return FaultHits(m_bHanging, m_strHangPattern, strService);
}

int TSimTablet::ServiceCutBytes(const QString& service) const
{
    QMutexLocker lock(&m_Mutex);
    // Cutting has no all-services switch, only the pattern. A cut of 0 bytes closes the stream
    // before any answer.
    return FaultHits(false, m_CutPattern, service) ? m_CutBytes : -1;
}

bool TSimTablet::KnowsService(const QString& strService) const
{
    QMutexLocker lock(&m_Mutex);
    if (strService.startsWith(QLatin1String("exec:")))
        return m_Profile.Exec;
    if (strService.startsWith(QLatin1String("shell,")))
        return m_Profile.Features.contains(QLatin1String("shell_v2"));
    // Every service not under these two prefixes counts as known.
    return true;
}

void TSimTablet::LogCommand(const QString& strService)
{
    // Printed before taking the lock so stderr output never holds the mutex.
    if (m_Farm.IsVerbose())
        std::fprintf(stderr, "%s: %s\n", qPrintable(Serial()), qPrintable(strService));
    QMutexLocker lock(&m_Mutex);
    m_CommandLog.append(strService);
    // Keeps only the newest 2000 requests by dropping the oldest.
    if (m_CommandLog.size() > 2000)
        m_CommandLog.remove(0, m_CommandLog.size() - 2000);
}

int TSimTablet::ReserveTransfer(qint64 nBytes)
{
    std::shared_ptr<TSimLink> link;
    qint64 rate = 0;
    {
        QMutexLocker lock(&m_Mutex);
        // The shared_ptr is copied under the tablet's lock, so a concurrent SetLink cannot free
        // the link mid-reserve. Reserve then serializes on the link's own mutex, shared by every
        // tablet on the hub.
        link = m_pLink;
        rate = m_Timing.TransferBytesPerSec;
    }
    return link->Reserve(nBytes, rate);
}

void TSimTablet::SetLink(std::shared_ptr<TSimLink> pLink)
{
    QMutexLocker lock(&m_Mutex);
    // A null link gives the tablet a fresh private one.
    m_pLink = pLink ? std::move(pLink) : std::make_shared<TSimLink>();
}

bool TSimTablet::Listen(QString* pError)
{
    // The server is created once and reused across calls.
    if (!m_pServer) {
        m_pServer = new QTcpServer(this);
        connect(m_pServer, &QTcpServer::newConnection, this, &TSimTablet::OnNewConnection);
    }
    // adb claims 5555-5585 for emulators: a tablet there would be listed twice.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Port 0 lets the system choose any free port; a failed listen ends the attempts at once
        // with its error.
        if (!m_pServer->listen(QHostAddress::LocalHost, 0)) {
            if (pError)
                *pError = m_pServer->errorString();
            return false;
        }
        const quint16 port = m_pServer->serverPort();
        if (port < 5555 || port > 5585) {
            m_nPort = port;
            return true;
        }
        // The chosen port lies in adb's reserved range, so it is given up and another is drawn, up
        // to 20 times.
        m_pServer->close();
    }
    if (pError)
        *pError = QStringLiteral("no free port outside 5555-5585");
    return false;
}

void TSimTablet::OnNewConnection()
{
    // Drains every pending socket, since one signal may cover several.
    while (QTcpSocket* sock = m_pServer->nextPendingConnection()) {
        bool accept;
        {
            QMutexLocker lock(&m_Mutex);
            accept = m_bPlugged && m_bPoweredOn;
        }
        // Unplugged or powered-off tablets refuse by aborting the socket at once.
        if (!accept) {
            sock->abort();
            sock->deleteLater();
            continue;
        }
        auto* conn = new TSimConnection(*this, sock, m_Farm.Pool());
        m_Connections.append(conn);
        // Atomic so State() can read the count from other threads without touching the list.
        ++m_nConnectionCount;
    }
}

// An unknown pointer is ignored. deleteLater defers destruction to the event loop, so code still
// running in that connection can return first.
void TSimTablet::ConnectionGone(TSimConnection* pConn)
{
    for (int i = 0; i < m_Connections.size(); ++i) {
        if (m_Connections[i] == pConn) {
            m_Connections.removeAt(i);
            --m_nConnectionCount;
            pConn->deleteLater();
            return;
        }
    }
}

void TSimTablet::DropConnections()
{
    // Iterates over a copy so the list may change while connections are dropped; null entries are
    // skipped.
    const QList<QPointer<TSimConnection>> conns = m_Connections;
    for (const QPointer<TSimConnection>& c : conns)
        if (c)
            c->Drop();
}

void TSimTablet::SetPlugged(bool bPlugged)
{
    {
        QMutexLocker lock(&m_Mutex);
        // The flag is set before dropping, so any connection arriving meanwhile is refused.
        // Plugging back in reconnects nothing.
        m_bPlugged = bPlugged;
    }
    if (!bPlugged)
        DropConnections();
}

void TSimTablet::PowerOff()
{
    SwitchOff(false);
}

void TSimTablet::PowerOffForReboot()
{
    SwitchOff(true);
}

void TSimTablet::SwitchOff(bool bReboot)
{
    {
        QMutexLocker lock(&m_Mutex);
        // Already off: returns without a second signal, so PoweredOff fires once per switch-off.
        if (!m_bPoweredOn)
            return;
        m_bPoweredOn = false;
    }
    // Emitted outside the lock, so a receiver may call back into the locked accessors. Open
    // connections are not dropped here.
    emit PoweredOff(m_nIndex, bReboot);
}

void TSimTablet::PowerOn()
{
    QMutexLocker lock(&m_Mutex);
    // Powering on also lights the screen and emits no signal.
    m_bPoweredOn = true;
    m_bScreenOn = true;
}
