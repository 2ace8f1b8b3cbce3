/*
 * Drives each tablet's adb requests on the adb host's thread. Listings from the tracker go into
 * the registry. Pump then resyncs records and screenshot pacing when the registry's generation
 * counters moved, passes connection changes to TDeviceSchedule, starts the jobs it says are due
 * and rearms one single-shot timer. Each reply that arrives while the monitor exists is queued
 * back to the event loop, judged by the schedule (OnReply) and, when the schedule says to use it,
 * applied to the record (Answered). Screenshots are decoded on the registry's pool, whose
 * completions find the monitor through the shared TSelf. TDeviceMonitorRunner creates, starts,
 * stops and deletes the monitor through TAdbHost::Invoke, so these run on that thread in the order
 * asked.
 */
#include "device/internal/DeviceMonitor.h"

#include "device/DeviceParsers.h"
#include "device/DeviceShell.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "device/internal/QueuedCall.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

// ---- TDeviceMonitor -----------------------------------------------------------------

TDeviceMonitor::TDeviceMonitor(std::shared_ptr<TDeviceHost> registry, std::shared_ptr<TAdbHost> adb)
    : m_Registry(std::move(registry)), m_Adb(std::move(adb)), m_Self(std::make_shared<TSelf>())
{
    // The decoding pool reaches the monitor only through this pointer, read under TSelf's mutex;
    // the destructor clears it.
    m_Self->Monitor = this;
    // Every time given to the schedule is milliseconds since this start (Now()).
    m_Clock.start();
    m_Wake = new QTimer(this);
    m_Wake->setSingleShot(true);
    connect(m_Wake, &QTimer::timeout, this, &TDeviceMonitor::Pump);
    m_Tracker = new TAdbDeviceTracker(m_Adb, this);
    connect(m_Tracker, &TAdbDeviceTracker::DevicesChanged, this, &TDeviceMonitor::OnDevicesChanged);
    connect(m_Tracker, &TAdbDeviceTracker::ConnectionLost, this, [](TAdbError, const QString& text) {
        KestroTrace(QStringLiteral("Device list of the adb server lost: ") + text);
    });
}

TDeviceMonitor::~TDeviceMonitor()
{
    // Stop first abandons requests in flight and silences the tracker and the timer; clearing
    // Monitor under the mutex then means a decode completion arriving later finds no monitor.
    Stop();
    QMutexLocker lock(&m_Self->Mutex);
    m_Self->Monitor = nullptr;
}

void TDeviceMonitor::Start()
{
    // A second Start while running does nothing.
    if (m_Running)
        return;
    m_Running = true;
    m_Registry->SetMonitorRunning(true);
    // Synced before the tracker starts and before Pump, so the schedule already holds every
    // registered record when the first jobs are picked.
    SyncRecords();
    m_Tracker->Start();
    Pump();
}

void TDeviceMonitor::Stop()
{
    // Stop has no guard: it may run twice, e.g. explicitly and again from the destructor. Abandon
    // returns the ids whose requests were running, and those requests are cancelled at adb.
    m_Running = false;
    m_Registry->SetMonitorRunning(false);
    m_Tracker->Stop();
    m_Wake->stop();
    Cancel(m_Schedule.Abandon());
}

void TDeviceMonitor::Cancel(const QList<int>& ids)
{
    // Each id's running request handle is looked up by schedule id.
    for (const int id : ids)
        m_Adb->Cancel(m_Requests.value(id));
}

void TDeviceMonitor::OnDevicesChanged(const QList<TDeviceListEntry>& devices)
{
    if (m_Running)
        Apply(devices);
}

void TDeviceMonitor::Apply(const QList<TDeviceListEntry>& devices)
{
    // While closing, listings are dropped and nothing is pumped.
    if (g_bClosing)
        return;
    // ApplyListing changes ListGeneration whenever records come or go; Pump sees the change and
    // resyncs.
    m_Registry->ApplyListing(devices);
    Pump();
}

void TDeviceMonitor::ListNow()
{
    // Only one host:devices request runs at a time; any number of asks while it runs collapse into
    // one more listing afterwards.
    if (m_Listing) {
        // Asked for while one is on its way: another one follows it.
        m_ListAgain = true;
        return;
    }
    m_Listing = true;
    m_ListAgain = false;
    m_Registry->BeginListing();
    // Once the monitor is deleted, the guard makes the reply do nothing; otherwise handling is
    // queued to the monitor's event loop rather than run inside the callback.
    const QPointer<TDeviceMonitor> guard(this);
    const std::shared_ptr<TDeviceHost> registry = m_Registry;
    const TAdbRequest request = TAdbRequest::Host(QStringLiteral("host:devices"), registry->Limits().QueryMs);
    m_Adb->Submit(request, [guard, registry](const TAdbReply& reply) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, registry, reply] {
                // Cleared first so the follow-up ListNow below can start a new request.
                guard->m_Listing = false;
                if (reply.Ok())
                    guard->Apply(ParseTrackedDevices(reply.Output));
                else if (reply.Error == TAdbError::ServerNotRunning)
                    guard->m_Adb->EnsureServerInBackground();
                else
                    KestroTrace(QStringLiteral("Refresh device work thread error: ") + reply.ErrorText);
                // Reached on success and on every error, so the registry always hears that the
                // listing is over.
                registry->EndListing();
                // An ask that came in while this listing ran is served now.
                if (guard->m_ListAgain)
                    guard->ListNow();
            },
            Qt::QueuedConnection);
    });
}

void TDeviceMonitor::SyncRecords()
{
    m_SeenGeneration = m_Registry->ListGeneration();
    const TDeviceList records = m_Registry->Records();
    QList<TDeviceSchedule::TTablet> tablets;
    QHash<int, TDeviceInfoPtr> byId;
    for (const TDeviceInfoPtr& record : records) {
        // Only new tablets need their details looked at: the schedule keeps the others.
        const bool known = m_Records.value(record->ImageIndex) == record;
        // The third value is true only for a new tablet whose details are all known already; for
        // tablets the schedule already follows it is false.
        tablets.append({record->ImageIndex, record->Connection, !known && DetailsKnown(TDeviceInfo::CopyOf(record))});
        byId.insert(record->ImageIndex, record);
    }
    // Follow returns the ids whose running requests must be cancelled for the new list; the
    // cancels use the handles still stored in m_Requests.
    Cancel(m_Schedule.Follow(tablets, Now()));
    m_Records = std::move(byId);
    for (auto it = m_Requests.begin(); it != m_Requests.end();)
        it = m_Records.contains(it.key()) ? std::next(it) : m_Requests.erase(it);
}

void TDeviceMonitor::Pump()
{
    if (!m_Running || g_bClosing)
        return;
    const bool synced = m_Registry->ListGeneration() != m_SeenGeneration;
    if (synced)
        SyncRecords();
    // A resync also forces Repace: the set of ready tablets, and with it each link's weight, may
    // have changed.
    if (synced || m_Registry->PaceGeneration() != m_SeenPaceGeneration)
        Repace();
    const qint64 now = Now();
    // Connections changed by adb's list or by a pass.
    for (auto it = m_Records.cbegin(); it != m_Records.cend(); ++it) {
        // SetConnection returns true when the new connection ends the job that was running; its
        // request is then cancelled.
        if (m_Schedule.SetConnection(it.key(), it.value()->Connection, now))
            m_Adb->Cancel(m_Requests.value(it.key()));
    }
    for (const TDeviceSchedule::TStart& start : m_Schedule.Due(now))
        StartJob(start.Id, start.Job);
    // A negative wait means nothing is pending and the timer stops; a wait of 250 runs Pump again
    // in 250 ms.
    const qint64 wake = m_Schedule.WakeIn(now);
    if (wake >= 0)
        m_Wake->start(int(wake));
    else
        m_Wake->stop();
}

void TDeviceMonitor::Repace()
{
    m_SeenPaceGeneration = m_Registry->PaceGeneration();
    m_Pace = m_Registry->PaceInputs();
    // Rebuilt from scratch, so tablets that left or changed links carry nothing over.
    m_PaceOf.clear();
    m_LinkWeights.clear();
    for (auto it = m_Records.cbegin(); it != m_Records.cend(); ++it) {
        const TDeviceInfo info = TDeviceInfo::CopyOf(it.value());
        // A tablet not named in Views is paced as a large tile.
        const TPaceOf pace{LinkOf(info), m_Pace.Views.value(info.DeviceId, TTileView::Large)};
        m_PaceOf.insert(it.key(), pace);
        // Only tablets that take screenshots share the link's budget.
        if (info.Connection == dcReady)
            m_LinkWeights[pace.Link] += TDeviceSchedule::ShotWeight(pace.View);
    }
    for (auto it = m_PaceOf.cbegin(); it != m_PaceOf.cend(); ++it)
        m_Schedule.SetShotPace(it.key(), PaceMsOf(it.key()));
}

qint64 TDeviceMonitor::PaceMsOf(int id) const
{
    // An id not paced yet gets an empty link and a large view.
    const TPaceOf of = m_PaceOf.value(id);
    const TDeviceSchedule::TSlot* slot = m_Schedule.Find(id);
    TShotPace pace;
    pace.BudgetBytesPerSecond = m_Pace.BudgetBytesPerSecond;
    pace.LinkBusy = m_Pace.BusyLinks.contains(of.Link);
    pace.LinkWeight = m_LinkWeights.value(of.Link);
    pace.View = of.View;
    // The size of the last picture sent to decoding (ShotDecoding); 0 before the first.
    pace.ShotBytes = slot ? slot->ShotBytes : 0;
    return TDeviceSchedule::ShotIntervalMs(pace);
}

void TDeviceMonitor::StartJob(int id, TDeviceJob job)
{
    const TDeviceRequestLimits limits = m_Registry->Limits();
    const TDeviceInfoPtr record = m_Records.value(id);
    const TDeviceSchedule::TSlot* slot = m_Schedule.Find(id);
    // The shell-protocol form is used only once the schedule marked the tablet as having shell_v2.
    const bool shellV2 = slot && slot->ShellV2;
    const QString serial = record->DeviceId;
    TAdbRequest request;
    switch (job) {
    case TDeviceJob::Features:
        request = TAdbRequest::Host(QStringLiteral("host-serial:%1:features").arg(serial), limits.QueryMs);
        break;
    case TDeviceJob::Details:
        // Shell protocol where the tablet is known to have it (a retry): stderr apart.
        request = shellV2 ? TAdbRequest::ShellV2(serial, DetailsShellCommand(), limits.QueryMs)
                          : TAdbRequest::Shell(serial, DetailsShellCommand(), limits.QueryMs);
        break;
    case TDeviceJob::Battery:
        request = shellV2 ? TAdbRequest::ShellV2(serial, shellcmd::Battery(), limits.QueryMs)
                          : TAdbRequest::Shell(serial, shellcmd::Battery(), limits.QueryMs);
        break;
    case TDeviceJob::Screenshot:
        request = TAdbRequest::Exec(serial, shellcmd::ScreenshotStreamed(), limits.ShotMs);
        break;
    case TDeviceJob::ScreenshotToFile:
        request = TAdbRequest::Shell(serial, shellcmd::ScreenshotToFile(serial), limits.ShotMs);
        break;
    case TDeviceJob::ScreenshotPull:
        request = TAdbRequest::Pull(serial, shellcmd::ScreenshotRemotePath(serial), limits.ShotMs);
        break;
    case TDeviceJob::None:
        return;
    }
    const QPointer<TDeviceMonitor> guard(this);
    // The handle replaces any earlier one for this id; Cancel and SetConnection use it.
    m_Requests.insert(id, m_Adb->Submit(request, [guard, id, job](const TAdbReply& reply) {
        // Answers arrive on this thread; handled from the event loop, never inside a
        // call of the monitor that cancelled the request.
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [guard, id, job, reply] { guard->OnReply(id, job, reply); }, Qt::QueuedConnection);
    }));
}

void TDeviceMonitor::OnReply(int id, TDeviceJob job, const TAdbReply& reply)
{
    // Only Cancelled and NotResponding are told apart; any other error counts as Answered, and
    // Answered's job handler judges the reply.
    const TDeviceSchedule::TEnd end = reply.Error == TAdbError::Cancelled       ? TDeviceSchedule::TEnd::Cancelled
                                      : reply.Error == TAdbError::NotResponding ? TDeviceSchedule::TEnd::NotResponding
                                                                                : TDeviceSchedule::TEnd::Answered;
    const TDeviceSchedule::TEndResult result = m_Schedule.Ended(id, job, end, Now());
    const TDeviceInfoPtr record = m_Records.value(id);
    if (record && result.NowNotResponding)
        KestroTrace(QStringLiteral("Device: %1 not responding").arg(record->DeviceId));
    // A timeout moves only a ready tablet to not responding; the registry (for the tile) and the
    // schedule both learn it.
    if (record && result.TimedOut && record->Connection == dcReady) {
        m_Registry->ChangeConnection(record, dcNotResponding);
        m_Schedule.SetConnection(id, dcNotResponding, Now());
    }
    if (record && result.RespondingAgain) {
        // Only a tablet marked not responding goes back to ready; any other connection adb
        // reported stays.
        if (record->Connection == dcNotResponding) {
            m_Registry->ChangeConnection(record, dcReady);
            m_Schedule.SetConnection(id, dcReady, Now());
        }
        KestroTrace(QStringLiteral("Device: %1 responding again").arg(record->DeviceId));
    }
    if (result.RoundDone)
        m_Registry->ScreenshotRoundDone();
    // The record is null when the tablet left meanwhile; replies after Stop are not applied.
    if (result.Use && m_Running && record)
        Answered(id, job, reply);
    // Pump after every reply, so the next due job starts without waiting for the timer.
    Pump();
}

void TDeviceMonitor::Answered(int id, TDeviceJob job, const TAdbReply& reply)
{
    const qint64 now = Now();
    const TDeviceInfoPtr record = m_Records.value(id);
    switch (job) {
    case TDeviceJob::Features:
        // The reply is a comma-separated list; "cmd,shell_v2" gives true, and a failed request
        // gives false.
        m_Schedule.FeaturesRead(id, reply.Ok()
                                        && QString::fromUtf8(reply.Output)
                                               .trimmed()
                                               .split(QLatin1Char(','))
                                               .contains(QLatin1String("shell_v2")));
        break;
    case TDeviceJob::Details: {
        int sdk = 0;
        const bool applied = m_Registry->ApplyDetails(record, reply, &sdk);
        // The schedule learns whether the reply was a whole answer and whether every detail is now
        // known; sdk stays 0 unless ApplyDetails wrote it.
        m_Schedule.DetailsRead(id, applied, applied && DetailsKnown(TDeviceInfo::CopyOf(record)), sdk, now);
        break;
    }
    case TDeviceJob::Battery:
        m_Registry->ApplyBattery(record, reply);
        // The read is counted whether or not a level could be read.
        m_Schedule.BatteryRead(id, now);
        break;
    case TDeviceJob::Screenshot:
        if (reply.Ok() && !reply.Output.isEmpty())
            Decode(id, reply.Output);
        else if (reply.Error == TAdbError::Refused)
            // No exec service (an older tablet): the file way from now on.
            m_Schedule.ExecRefused(id, now);
        else
            ShotFinished(id, false);
        break;
    case TDeviceJob::ScreenshotToFile:
        if (reply.Succeeded()) {
            // The schedule marks the pull as running before it is submitted here, without waiting
            // for Pump.
            m_Schedule.StartNow(id, TDeviceJob::ScreenshotPull);
            StartJob(id, TDeviceJob::ScreenshotPull);
        } else {
            ShotFinished(id, false);
        }
        break;
    case TDeviceJob::ScreenshotPull:
        if (reply.Ok() && !reply.Output.isEmpty())
            Decode(id, reply.Output);
        else
            ShotFinished(id, false);
        break;
    case TDeviceJob::None:
        break;
    }
}

void TDeviceMonitor::Decode(int id, const QByteArray& png)
{
    // The size is recorded first, so the pace computed in ShotFinished counts this picture.
    m_Schedule.ShotDecoding(id, png.size());
    const std::shared_ptr<TSelf> self = m_Self;
    // done runs on the decoding pool; self keeps TSelf alive after the monitor is gone, and PostTo
    // hands the rest to the monitor's thread through the mutex-guarded pointer.
    m_Registry->DecodeScreenshot(m_Records.value(id), png, [self, id](bool shown) {
        PostTo<TDeviceMonitor>(self->Mutex, self->Monitor, [id, shown](TDeviceMonitor* monitor) {
            // A tablet gone meanwhile has no slot: nothing to do.
            if (!monitor->m_Schedule.Find(id))
                return;
            monitor->ShotFinished(id, shown);
            monitor->Pump();
        });
    });
}

void TDeviceMonitor::ShotFinished(int id, bool shown)
{
    const TDeviceInfoPtr record = m_Records.value(id);
    const bool busy = record && record->DeviceState == dsBusy;
    // Its pace with the size of this picture counted.
    m_Schedule.SetShotPace(id, PaceMsOf(id));
    // True when this finish completes a round of screenshots.
    if (m_Schedule.ShotFinished(id, shown, busy, Now()))
        m_Registry->ScreenshotRoundDone();
}

// ---- TDeviceMonitorRunner -------------------------------------------------------------

TDeviceMonitorRunner::TDeviceMonitorRunner() : m_Shared(std::make_shared<TShared>()) {}

void TDeviceMonitorRunner::Start(const std::shared_ptr<TDeviceHost>& registry, const std::shared_ptr<TAdbHost>& adb)
{
    bool otherHost = false;
    {
        QMutexLocker lock(&m_Shared->Mutex);
        otherHost = m_Shared->Host && m_Shared->Host != adb;
    }
    if (otherHost)
        Destroy();  // the server's port changed (tests do that)
    {
        // Named before the start is queued: a stop or a destruction that comes before
        // the start has run goes through the same thread, after it, and is not lost.
        QMutexLocker lock(&m_Shared->Mutex);
        m_Shared->Host = adb;
    }
    const std::shared_ptr<TShared> shared = m_Shared;
    adb->Invoke(
        [shared, registry, adb] {
            TDeviceMonitor* monitor = nullptr;
            {
                QMutexLocker lock(&shared->Mutex);
                // A second Start for the same host reuses the monitor, and its Start does nothing
                // when it is already running.
                if (!shared->Monitor) {
                    shared->Monitor = new TDeviceMonitor(registry, adb);
                    shared->Host = adb;
                }
                monitor = shared->Monitor;
            }
            monitor->Start();
        },
        false);
}

void TDeviceMonitorRunner::OnMonitorThread(bool take, bool wait, std::function<void(TDeviceMonitor*)> f)
{
    std::shared_ptr<TAdbHost> host;
    {
        QMutexLocker lock(&m_Shared->Mutex);
        host = m_Shared->Host;
    }
    // No host: no monitor was started or it was already taken, and nothing is queued.
    if (!host)
        return;
    const std::shared_ptr<TShared> shared = m_Shared;
    host->Invoke(
        [shared, take, f = std::move(f)] {
            TDeviceMonitor* monitor = nullptr;
            {
                QMutexLocker lock(&shared->Mutex);
                monitor = shared->Monitor;
                // Cleared under the lock on the monitor's thread, so a later ListNow or Wake finds
                // no monitor and a later Stop or Destroy finds no host.
                if (take) {
                    shared->Monitor = nullptr;
                    shared->Host.reset();
                }
            }
            f(monitor);
        },
        wait);
}

void TDeviceMonitorRunner::Stop()
{
    OnMonitorThread(false, false, [](TDeviceMonitor* monitor) {
        if (monitor)
            monitor->Stop();
    });
}

void TDeviceMonitorRunner::Destroy()
{
    // wait is true here: Destroy returns only after the monitor is deleted.
    OnMonitorThread(true, true, [](TDeviceMonitor* monitor) { delete monitor; });
}

void TDeviceMonitorRunner::ListNow()
{
    PostTo<TDeviceMonitor>(m_Shared->Mutex, m_Shared->Monitor, [](TDeviceMonitor* monitor) { monitor->ListNow(); });
}

void TDeviceMonitorRunner::Wake()
{
    PostTo<TDeviceMonitor>(m_Shared->Mutex, m_Shared->Monitor, [](TDeviceMonitor* monitor) { monitor->Wake(); });
}
