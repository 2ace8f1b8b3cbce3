// The monitor of TDevice: adb's list followed, each tablet on its own schedule;
// the refresh timer as a safety net; the blocking passes for tests and benchmarks.
#include "DeviceMonitor.h"

#include "CommonThread.h"
#include "DeviceCore.h"
#include "DeviceModel.h"
#include "DeviceParsers.h"
#include "DeviceShell.h"
#include "Lifecycle.h"
#include "Log.h"
#include "ParallelFor.h"
#include "Platform.h"

#include <QMutexLocker>
#include <QPointer>
#include <QRunnable>
#include <QTimer>

#include <exception>

namespace {

constexpr int kFirstRefreshMs = 100;
constexpr int kRefreshIntervalMs = 30000;
constexpr int kArrivalRefreshMs = 3000;
constexpr int kRemovalRefreshMs = 1000;
// A tablet's schedule.
constexpr int kBatteryIntervalMs = 30000;
constexpr int kDetailsRetryMs = 15000;
constexpr int kShotIntervalMs = 1000;
// While a batch works on a tablet its screenshots only trickle: they would compete
// with the batch's transfers for the hub.
constexpr int kBusyShotIntervalMs = 10000;
constexpr int kShotFailureMaxMs = 30000;
// A tablet not responding is asked again after 2 s, then twice as long each time.
constexpr int kBackoffFirstMs = 2000;
constexpr int kBackoffMaxMs = 60000;
// Below this API level (Android 5) adbd has no exec service.
constexpr int kFirstSdkWithExec = 21;

// One run of work on a short-lived worker thread of its own.
void StartOneShot(std::function<void()> work)
{
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetInterval(0);
    thread->SetIsSynchronize(false);
    thread->SetDoWork(std::move(work));
    thread->Start();
}

bool IsScreenshotJob(int job)
{
    return job >= 4;  // Screenshot, ScreenshotToFile, ScreenshotPull (see TJob)
}

bool DetailsKnown(const TDeviceInfo& info)
{
    return !info.Model.isEmpty() && !info.Vendor.isEmpty() && !info.AndroidVer.isEmpty() && !info.Storage.isEmpty();
}

// The time limit of a blocking pass's requests and how many tablets it works on at once.
std::pair<int, int> PassSettings(TDeviceCore& core, bool screenshots)
{
    QMutexLocker lock(&DeviceRegistryLock());
    return {screenshots ? core.ShotLimitMs : core.QueryLimitMs, core.ThreadCount};
}

TDeviceList ReadyRecords(TDeviceCore& core)
{
    TDeviceList records;
    QMutexLocker lock(&DeviceRegistryLock());
    for (qsizetype i = core.DeviceList.size() - 1; i >= 0; --i) {
        if (core.DeviceList[i]->CanTakeBatch())
            records.append(core.DeviceList[i]);
    }
    return records;
}

// Decodes a screenshot on the registry's pool, then tells the monitor.
void DecodeOnPool(const std::shared_ptr<TDeviceCore>& core, const TDeviceInfoPtr& record, const QByteArray& png)
{
    core->DecodePool.start([core, record, png] {
        const TWorkerGuard running;
        // QThread's lowest priority does not lower a normal thread on every system.
        platform::LowerCurrentThreadPriority();
        bool shown = false;
        try {
            shown = core->ShowScreenshot(record, png);
        } catch (const std::exception& e) {
            KestroTrace(QStringLiteral("Get device image work thread error: ") + QString::fromLocal8Bit(e.what()));
        }
        core->PostToMonitor([record, shown](TDeviceMonitor* monitor) { monitor->ScreenshotDone(record, shown); });
    });
}

} // namespace

// ---- TDeviceMonitor -----------------------------------------------------------------

TDeviceMonitor::TDeviceMonitor(std::shared_ptr<TDeviceCore> core, std::shared_ptr<TAdbHost> host)
    : m_Core(std::move(core)), m_Host(std::move(host))
{
    m_Clock.start();
    m_pWake = new QTimer(this);
    m_pWake->setSingleShot(true);
    connect(m_pWake, &QTimer::timeout, this, &TDeviceMonitor::Pump);
    m_pTracker = new TAdbDeviceTracker(m_Host, this);
    connect(m_pTracker, &TAdbDeviceTracker::DevicesChanged, this, &TDeviceMonitor::OnDevicesChanged);
    connect(m_pTracker, &TAdbDeviceTracker::ConnectionLost, this, [](TAdbError, const QString& text) {
        KestroTrace(QStringLiteral("Device list of the adb server lost: ") + text);
    });
}

TDeviceMonitor::~TDeviceMonitor()
{
    Stop();
}

void TDeviceMonitor::Start()
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_Core->bMonitorRunning = true;
    SyncSlots();
    m_pTracker->Start();
    Pump();
}

void TDeviceMonitor::Stop()
{
    m_bRunning = false;
    m_Core->bMonitorRunning = false;
    m_pTracker->Stop();
    m_pWake->stop();
    // Nothing waits for a tablet: what is in flight is dropped on the floor.
    for (TSlot& slot : m_Slots) {
        if (slot.Running != TJob::None)
            m_Host->Cancel(slot.RequestId);
        slot.Running = TJob::None;
        ReleaseShot(slot);
    }
}

void TDeviceMonitor::OnDevicesChanged(const QList<TDeviceListEntry>& devices)
{
    if (m_bRunning)
        Apply(devices);
}

void TDeviceMonitor::Apply(const QList<TDeviceListEntry>& devices)
{
    if (g_bClosing)
        return;
    m_Core->ApplyListing(devices);
    Pump();
}

void TDeviceMonitor::ListNow()
{
    if (m_bListing) {
        // Asked for while one is on its way: another one follows it.
        m_bListAgain = true;
        return;
    }
    m_bListing = true;
    m_bListAgain = false;
    m_Core->bRefreshDevice = true;
    int limit = 0;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        limit = m_Core->QueryLimitMs;
    }
    const QPointer<TDeviceMonitor> guard(this);
    const std::shared_ptr<TDeviceCore> core = m_Core;
    m_Host->Submit(TAdbRequest::Host(QStringLiteral("host:devices"), limit), [guard, core](const TAdbReply& reply) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, core, reply] {
                guard->m_bListing = false;
                if (reply.Ok())
                    guard->Apply(ParseTrackedDevices(reply.Output));
                else if (reply.Error == TAdbError::ServerNotRunning)
                    guard->m_Host->EnsureServerInBackground();
                else
                    KestroTrace(QStringLiteral("Refresh device work thread error: ") + reply.ErrorText);
                core->bRefreshDevice = false;
                core->Post([](TDevice* device) { device->RefreshPassDone(); });
                if (guard->m_bListAgain)
                    guard->ListNow();
            },
            Qt::QueuedConnection);
    });
}

TDeviceMonitor::TSlot* TDeviceMonitor::SlotOf(const TDeviceInfoPtr& record)
{
    const auto it = m_Slots.find(record->DeviceId);
    return it != m_Slots.end() && it->Record == record ? &*it : nullptr;
}

void TDeviceMonitor::SyncSlots()
{
    m_nSeenGeneration = m_Core->ListGeneration;
    TDeviceList records;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        records = m_Core->DeviceList;
    }
    QHash<QString, TSlot> kept;
    m_Order.clear();
    const qint64 now = Now();
    for (const TDeviceInfoPtr& record : records) {
        auto it = m_Slots.find(record->DeviceId);
        if (it != m_Slots.end() && it->Record == record) {
            kept.insert(record->DeviceId, *it);
            m_Slots.erase(it);
        } else {
            TSlot slot;
            slot.Record = record;
            slot.LastConnection = record->Connection;
            slot.NextShotMs = now;
            slot.NextDetailsMs = now;
            slot.DetailsKnown = DetailsKnown(TDevice::CopyOf(record));
            kept.insert(record->DeviceId, slot);
        }
        m_Order.append(record->DeviceId);
    }
    // Slots of tablets gone (or come back as new records): their requests are of no use.
    for (TSlot& gone : m_Slots) {
        if (gone.Running != TJob::None)
            m_Host->Cancel(gone.RequestId);
        ReleaseShot(gone);
    }
    m_Slots = std::move(kept);
}

void TDeviceMonitor::Pump()
{
    if (!m_bRunning || g_bClosing)
        return;
    if (m_Core->ListGeneration != m_nSeenGeneration)
        SyncSlots();
    const qint64 now = Now();
    // Connections changed by adb's list or by another pass.
    for (TSlot& slot : m_Slots) {
        const TDeviceConnection connection = slot.Record->Connection;
        if (connection == slot.LastConnection)
            continue;
        const bool wasUsable = slot.LastConnection == dcReady || slot.LastConnection == dcNotResponding;
        const bool usable = connection == dcReady || connection == dcNotResponding;
        slot.LastConnection = connection;
        if (wasUsable && !usable) {
            if (slot.Running != TJob::None)
                m_Host->Cancel(slot.RequestId);
            if (!slot.Decoding)
                ReleaseShot(slot);
            slot.NotResponding = false;
            slot.BackoffMs = 0;
        } else if (!wasUsable && usable) {
            // Ready again (authorized, back from recovery): learn it afresh.
            slot.FeaturesKnown = false;
            slot.NextDetailsMs = now;
            slot.NextShotMs = now;
        }
    }
    const int n = int(m_Order.size());
    for (const bool screenshots : {false, true}) {
        for (int k = 0; k < n && m_nInFlight < kMaxRequestsInFlight; ++k) {
            TSlot& slot = m_Slots[m_Order[(m_nTurn + k) % n]];
            if (screenshots && !slot.HoldsShot && m_nShotsInFlight >= kMaxScreenshotsInFlight)
                continue;
            const TJob job = DueJob(slot, now, screenshots);
            if (job != TJob::None)
                StartJob(slot, job);
        }
    }
    if (n > 0)
        m_nTurn = (m_nTurn + 1) % n;
    qint64 next = -1;
    const bool shotsOpen = m_nShotsInFlight < kMaxScreenshotsInFlight;
    for (const TSlot& slot : m_Slots) {
        const qint64 due = DueAt(slot, shotsOpen);
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    }
    if (next >= 0 && m_nInFlight < kMaxRequestsInFlight)
        m_pWake->start(int(qBound<qint64>(0, next - now, qint64(kBackoffMaxMs))));
    else
        m_pWake->stop();
}

TDeviceMonitor::TJob TDeviceMonitor::DueJob(const TSlot& slot, qint64 now, bool screenshots) const
{
    if (slot.Running != TJob::None || slot.Decoding)
        return TJob::None;
    const TDeviceConnection connection = slot.Record->Connection;
    if (connection != dcReady && connection != dcNotResponding)
        return TJob::None;
    if (slot.NotResponding) {
        if (now < slot.NextProbeMs || IsScreenshotJob(int(slot.Probe)) != screenshots)
            return TJob::None;
        return slot.Probe;
    }
    if (!screenshots) {
        // Details first (through shell:, which every tablet has): the tile's name
        // should not wait for anything else.
        if (!slot.DetailsKnown && now >= slot.NextDetailsMs)
            return TJob::Details;
        if (!slot.FeaturesKnown)
            return TJob::Features;
        if (slot.DetailsKnown && now >= slot.NextBatteryMs)
            return TJob::Battery;
        return TJob::None;
    }
    // The first screenshot waits for the details, so that its tile carries the name.
    if ((!slot.DetailsKnown && now >= slot.NextDetailsMs) || now < slot.NextShotMs)
        return TJob::None;
    return slot.NoExec ? TJob::ScreenshotToFile : TJob::Screenshot;
}

qint64 TDeviceMonitor::DueAt(const TSlot& slot, bool shotsOpen) const
{
    if (slot.Running != TJob::None || slot.Decoding)
        return -1;
    const TDeviceConnection connection = slot.Record->Connection;
    if (connection != dcReady && connection != dcNotResponding)
        return -1;
    // A screenshot that must wait for a free place is not a reason to wake up: the
    // screenshot that frees the place pumps. Counting it would spin the timer at 0 ms
    // for as long as the places stay full, a core taken from adb and the decoders.
    const bool shotCanStart = shotsOpen || slot.HoldsShot;
    if (slot.NotResponding)
        return IsScreenshotJob(int(slot.Probe)) && !shotCanStart ? -1 : slot.NextProbeMs;
    if (!slot.FeaturesKnown && slot.DetailsKnown)
        return 0;
    const qint64 query = slot.DetailsKnown ? slot.NextBatteryMs : slot.NextDetailsMs;
    return shotCanStart ? qMin(slot.NextShotMs, query) : query;
}

void TDeviceMonitor::StartJob(TSlot& slot, TJob job)
{
    int queryMs = 0;
    int shotMs = 0;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        queryMs = m_Core->QueryLimitMs;
        shotMs = m_Core->ShotLimitMs;
    }
    const QString serial = slot.Record->DeviceId;
    TAdbRequest request;
    switch (job) {
    case TJob::Features:
        request = TAdbRequest::Host(QStringLiteral("host-serial:%1:features").arg(serial), queryMs);
        break;
    case TJob::Details:
        // Shell protocol where the tablet is known to have it (a retry): stderr apart.
        request = slot.ShellV2 ? TAdbRequest::ShellV2(serial, DetailsShellCommand(), queryMs)
                               : TAdbRequest::Shell(serial, DetailsShellCommand(), queryMs);
        break;
    case TJob::Battery:
        request = slot.ShellV2 ? TAdbRequest::ShellV2(serial, shellcmd::Battery(), queryMs)
                               : TAdbRequest::Shell(serial, shellcmd::Battery(), queryMs);
        break;
    case TJob::Screenshot:
        request = TAdbRequest::Exec(serial, shellcmd::ScreenshotStreamed(), shotMs);
        break;
    case TJob::ScreenshotToFile:
        request = TAdbRequest::Shell(serial, shellcmd::ScreenshotToFile(serial), shotMs);
        break;
    case TJob::ScreenshotPull:
        request = TAdbRequest::Pull(serial, shellcmd::ScreenshotRemotePath(serial), shotMs);
        break;
    case TJob::None:
        return;
    }
    slot.Running = job;
    ++m_nInFlight;
    if (IsScreenshotJob(int(job)) && !slot.HoldsShot) {
        slot.HoldsShot = true;
        ++m_nShotsInFlight;
    }
    const QPointer<TDeviceMonitor> guard(this);
    const TDeviceInfoPtr record = slot.Record;
    slot.RequestId = m_Host->Submit(request, [guard, record, job](const TAdbReply& reply) {
        // Answers arrive on this thread; handled from the event loop, never inside a
        // call of the monitor that cancelled the request.
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [guard, record, job, reply] { guard->OnReply(record, job, reply); },
                Qt::QueuedConnection);
    });
}

void TDeviceMonitor::OnReply(const TDeviceInfoPtr& record, TJob job, const TAdbReply& reply)
{
    --m_nInFlight;
    TSlot* slot = m_bRunning ? SlotOf(record) : nullptr;
    if (!slot || slot->Running != job) {
        Pump();
        return;
    }
    slot->Running = TJob::None;
    if (reply.Error == TAdbError::Cancelled) {
        ReleaseShot(*slot);
        Pump();
        return;
    }
    if (reply.Error == TAdbError::NotResponding) {
        MarkNotResponding(*slot, job);
        Pump();
        return;
    }
    if (slot->NotResponding) {
        // It answered: responding again.
        slot->NotResponding = false;
        slot->BackoffMs = 0;
        slot->Probe = TJob::None;
        if (record->Connection == dcNotResponding) {
            m_Core->ChangeConnection(record, dcReady);
            slot->LastConnection = dcReady;
        }
        KestroTrace(QStringLiteral("Device: %1 responding again").arg(record->DeviceId));
    }
    Answered(*slot, job, reply);
    Pump();
}

void TDeviceMonitor::Answered(TSlot& slot, TJob job, const TAdbReply& reply)
{
    const qint64 now = Now();
    const TDeviceInfoPtr record = slot.Record;
    switch (job) {
    case TJob::Features:
        slot.FeaturesKnown = true;
        slot.ShellV2 = reply.Ok()
            && QString::fromUtf8(reply.Output).trimmed().split(QLatin1Char(',')).contains(QLatin1String("shell_v2"));
        break;
    case TJob::Details: {
        int sdk = 0;
        if (m_Core->ApplyDetails(record, reply, &sdk)) {
            slot.DetailsKnown = DetailsKnown(TDevice::CopyOf(record));
            slot.NextBatteryMs = now + kBatteryIntervalMs;
            if (sdk > 0 && sdk < kFirstSdkWithExec)
                slot.NoExec = true;
        }
        if (!slot.DetailsKnown)
            slot.NextDetailsMs = now + kDetailsRetryMs;
        break;
    }
    case TJob::Battery:
        m_Core->ApplyBattery(record, reply);
        slot.NextBatteryMs = now + kBatteryIntervalMs;
        break;
    case TJob::Screenshot:
        if (reply.Ok() && !reply.Output.isEmpty()) {
            slot.Decoding = true;
            DecodeOnPool(m_Core, record, reply.Output);
        } else if (reply.Error == TAdbError::Refused) {
            // No exec service (an older tablet): the file way from now on.
            slot.NoExec = true;
            slot.NextShotMs = now;
        } else {
            ShotFinished(slot, false);
        }
        break;
    case TJob::ScreenshotToFile:
        if (reply.Succeeded())
            StartJob(slot, TJob::ScreenshotPull);
        else
            ShotFinished(slot, false);
        break;
    case TJob::ScreenshotPull:
        if (reply.Ok() && !reply.Output.isEmpty()) {
            slot.Decoding = true;
            DecodeOnPool(m_Core, record, reply.Output);
        } else {
            ShotFinished(slot, false);
        }
        break;
    case TJob::None:
        break;
    }
}

void TDeviceMonitor::MarkNotResponding(TSlot& slot, TJob job)
{
    ReleaseShot(slot);
    // The file way starts again with its first step.
    slot.Probe = job == TJob::ScreenshotPull ? TJob::ScreenshotToFile : job;
    slot.BackoffMs = slot.BackoffMs == 0 ? kBackoffFirstMs : qMin(kBackoffMaxMs, slot.BackoffMs * 2);
    slot.NextProbeMs = Now() + slot.BackoffMs;
    if (!slot.NotResponding) {
        slot.NotResponding = true;
        KestroTrace(QStringLiteral("Device: %1 not responding").arg(slot.Record->DeviceId));
    }
    if (slot.Record->Connection == dcReady) {
        m_Core->ChangeConnection(slot.Record, dcNotResponding);
        slot.LastConnection = dcNotResponding;
    }
    CheckRound();
}

void TDeviceMonitor::ScreenshotDone(const TDeviceInfoPtr& record, bool shown)
{
    TSlot* slot = SlotOf(record);
    if (!slot)
        return;
    ShotFinished(*slot, shown);
    Pump();
}

void TDeviceMonitor::ReleaseShot(TSlot& slot)
{
    if (slot.HoldsShot) {
        slot.HoldsShot = false;
        --m_nShotsInFlight;
    }
}

void TDeviceMonitor::ShotFinished(TSlot& slot, bool shown)
{
    slot.Decoding = false;
    ReleaseShot(slot);
    int interval = slot.Record->DeviceState == dsBusy ? kBusyShotIntervalMs : kShotIntervalMs;
    if (shown) {
        slot.ShotFailures = 0;
    } else {
        // A tablet whose screenshots keep failing is asked less and less often.
        ++slot.ShotFailures;
        interval = qMax(interval, qMin(kShotFailureMaxMs, kShotIntervalMs << qMin(slot.ShotFailures, 5)));
    }
    slot.NextShotMs = Now() + interval;
    slot.ShotThisRound = true;
    CheckRound();
}

void TDeviceMonitor::CheckRound()
{
    bool any = false;
    for (const TSlot& slot : m_Slots) {
        if (slot.Record->Connection != dcReady || slot.NotResponding)
            continue;  // a hung tablet holds up no round
        any = true;
        if (!slot.ShotThisRound)
            return;
    }
    if (!any)
        return;
    for (TSlot& slot : m_Slots)
        slot.ShotThisRound = false;
    m_Core->Post([](TDevice* device) { emit device->ImagePassFinished(); });
}

void StartDeviceMonitor(const std::shared_ptr<TDeviceCore>& core)
{
    const std::shared_ptr<TAdbHost> host = core->CurrentHost();
    bool otherHost = false;
    {
        QMutexLocker lock(&core->MonitorMutex);
        otherHost = core->MonitorHost && core->MonitorHost != host;
    }
    if (otherHost)
        DestroyDeviceMonitor(core);  // the server's port changed (tests do that)
    {
        // Named before the start is queued: a stop or a destruction that comes before
        // the start has run goes through the same thread, after it, and is not lost.
        QMutexLocker lock(&core->MonitorMutex);
        core->MonitorHost = host;
    }
    host->Invoke(
        [core, host] {
            TDeviceMonitor* monitor = nullptr;
            {
                QMutexLocker lock(&core->MonitorMutex);
                if (!core->Monitor) {
                    core->Monitor = new TDeviceMonitor(core, host);
                    core->MonitorHost = host;
                }
                monitor = core->Monitor;
            }
            monitor->Start();
        },
        false);
}

namespace {

// Runs f on the monitor's thread, queued behind whatever was asked of it before (a
// start that has not run yet among them): f gets the monitor (or null) and may take it
// out of the registry, since only that thread deletes it.
void OnMonitorThread(const std::shared_ptr<TDeviceCore>& core, bool take, bool wait,
                     std::function<void(TDeviceMonitor*)> f)
{
    std::shared_ptr<TAdbHost> host;
    {
        QMutexLocker lock(&core->MonitorMutex);
        host = core->MonitorHost;
    }
    if (!host)
        return;
    host->Invoke(
        [core, take, f = std::move(f)] {
            TDeviceMonitor* monitor = nullptr;
            {
                QMutexLocker lock(&core->MonitorMutex);
                monitor = core->Monitor;
                if (take) {
                    core->Monitor = nullptr;
                    core->MonitorHost.reset();
                }
            }
            f(monitor);
        },
        wait);
}

} // namespace

void StopDeviceMonitor(const std::shared_ptr<TDeviceCore>& core)
{
    core->bMonitorRunning = false;
    OnMonitorThread(core, false, false, [](TDeviceMonitor* monitor) {
        if (monitor)
            monitor->Stop();
    });
}

void DestroyDeviceMonitor(const std::shared_ptr<TDeviceCore>& core)
{
    OnMonitorThread(core, true, true, [](TDeviceMonitor* monitor) { delete monitor; });
}

// ---- Timers (user-interface thread) ------------------------------------------------

void TDevice::StartMonitor()
{
    m_bMonitorOn = true;
    m_TimerRefreshDevice->setInterval(kFirstRefreshMs);
    m_TimerRefreshDevice->start();
    StartDeviceMonitor(m_Core);
}

void TDevice::StopMonitor()
{
    m_bMonitorOn = false;
    m_TimerRefreshDevice->stop();
    StopDeviceMonitor(m_Core);
}

void TDevice::RefreshDevice()
{
    m_Core->bRefreshDevice = false;
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->setInterval(kRemovalRefreshMs);
    m_TimerRefreshDevice->start();
}

void TDevice::RestartAdbAndRefresh()
{
    const TAdbClient adb = Adb();
    std::shared_ptr<TDeviceCore> core = m_Core;
    StartOneShot([adb, core] {
        adb.RestartAdb();
        core->Post([](TDevice* device) { device->RefreshDevice(); });
    });
}

void TDevice::DoUsbArrival()
{
    LoadUsbDevice();
    if (!m_bMonitorOn)
        return;
    m_TimerRefreshDevice->setInterval(kArrivalRefreshMs);
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->start();
}

void TDevice::DoUsbRemove()
{
    if (!m_bMonitorOn)
        return;
    m_TimerRefreshDevice->setInterval(kRemovalRefreshMs);
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->start();
}

int TDevice::RefreshTimerInterval() const
{
    return m_TimerRefreshDevice->interval();
}

bool TDevice::IsRefreshTimerActive() const
{
    return m_TimerRefreshDevice->isActive();
}

bool TDevice::IsRefreshRunning() const
{
    return m_Core->bRefreshDevice;
}

bool TDevice::IsMonitorRunning() const
{
    return m_Core->bMonitorRunning;
}

void TDevice::TimerRefreshDeviceTimer()
{
    if (m_Core->bRefreshDevice)
        return;  // the timer stays armed and ticks again
    m_TimerRefreshDevice->setInterval(kRefreshIntervalMs);
    m_TimerRefreshDevice->stop();
    std::shared_ptr<TDeviceCore> core = m_Core;
    if (core->bMonitorRunning) {
        core->PostToMonitor([](TDeviceMonitor* monitor) { monitor->ListNow(); });
        return;
    }
    StartOneShot([core] { RefreshPassOn(core); });
}

void TDevice::RefreshPassDone()
{
    // Armed again with whatever interval it has now (30 s unless a USB event changed it).
    if (m_bMonitorOn && !m_TimerRefreshDevice->isActive())
        m_TimerRefreshDevice->start();
    emit RefreshPassFinished();
}

// ---- Blocking passes -------------------------------------------------------------------

void TDevice::RunRefreshPass()
{
    RefreshPassOn(m_Core);
}

void TDevice::RunImagePass()
{
    ImagePassOn(m_Core);
}

void TDevice::RefreshPassOn(const std::shared_ptr<TDeviceCore>& core)
{
    if (core->bRefreshDevice.exchange(true))
        return;
    try {
        const auto [limit, threads] = PassSettings(*core, false);
        const TAdbReply listing =
            g_bClosing ? TAdbReply() : core->CurrentHost()->Run(TAdbRequest::Host(QStringLiteral("host:devices"), limit));
        if (!g_bClosing && listing.Ok()) {
            core->ApplyListing(ParseTrackedDevices(listing.Output));
            const TDeviceList records = ReadyRecords(*core);
            ParallelFor(int(records.size()), threads, [&](int k) {
                if (g_bClosing)
                    return;
                const TDeviceInfoPtr& record = records[k];
                const QString id = record->DeviceId;
                // Everything unknown is asked in one round trip; then only the battery.
                const std::shared_ptr<TAdbHost> host = core->CurrentHost();
                if (!DetailsKnown(TDevice::CopyOf(record)))
                    core->ApplyDetails(record, host->Run(TAdbRequest::Shell(id, DetailsShellCommand(), limit)));
                else
                    core->ApplyBattery(record, host->Run(TAdbRequest::Shell(id, shellcmd::Battery(), limit)));
            });
        } else if (!listing.Ok()) {
            KestroTrace(QStringLiteral("Refresh device work thread error: ") + listing.ErrorText);
        }
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Refresh device work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Refresh device work thread error: unknown error"));
    }
    core->bRefreshDevice = false;
    core->Post([](TDevice* device) { device->RefreshPassDone(); });
}

void TDevice::ImagePassOn(const std::shared_ptr<TDeviceCore>& core)
{
    try {
        const auto [limit, threads] = PassSettings(*core, true);
        const TDeviceList records = ReadyRecords(*core);
        ParallelFor(int(records.size()), threads, [&](int k) {
            if (g_bClosing)
                return;
            const TDeviceInfoPtr& record = records[k];
            const QString id = record->DeviceId;
            TAdbReply shot = core->CurrentHost()->Run(TAdbRequest::Exec(id, shellcmd::ScreenshotStreamed(), limit));
            if (shot.Error == TAdbError::Refused && !g_bClosing) {
                // No exec service: to a file on the tablet, then read back.
                const TAdbReply toFile = core->CurrentHost()->Run(TAdbRequest::Shell(id, shellcmd::ScreenshotToFile(id), limit));
                if (toFile.Succeeded()) {
                    shot = core->CurrentHost()->Run(TAdbRequest::Pull(id, shellcmd::ScreenshotRemotePath(id), limit));
                } else {
                    shot = toFile;
                    // screencap failed: there is no picture to read back.
                    if (shot.Ok())
                        shot.Error = TAdbError::Failed;
                }
            }
            if (shot.Ok() && !g_bClosing)
                core->ShowScreenshot(record, shot.Output);
        });
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Get device image work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Get device image work thread error: unknown error"));
    }
    core->Post([](TDevice* device) { emit device->ImagePassFinished(); });
}
