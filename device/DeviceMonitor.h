#pragma once
// The registry's monitor (internal to the device module): follows adb's list of
// tablets and keeps each tablet on a schedule of its own. Lives on the network
// thread of the registry's TAdbHost, where the answers to its requests arrive, so
// its state needs no lock; what it learns goes into the records under the registry
// lock and reaches the tiles as queued calls.
//
// Per tablet ready for commands, at most one request at a time, chosen by urgency:
//   details     model, maker, release, API level, storage and battery in one shell
//               round trip, until they are known (retried every 15 s)
//   features    once, after the details (does it speak the shell protocol?)
//   battery     every 30 s
//   screenshot  `exec:screencap -p` streamed into memory; tablets without the exec
//               service (Android 4) take it to a file on the tablet and the file is
//               read back through the sync service. The next one comes about 1 s
//               after the last was decoded, 10 s while a batch works on the tablet.
// Requests in flight are bounded (kMaxRequestsInFlight), small queries before
// screenshots, and so are screenshots on their way, from the request until their
// tile is composed (kMaxScreenshotsInFlight): each holds a compressed picture. A request past its limit (10 s for queries, 20 s for screenshots)
// marks the tablet "not responding": only that request is tried again, after 2 s,
// then twice as long each time up to a minute, until it is answered. Nothing else
// waits for it.
#include "AdbHost.h"
#include "Device.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

struct TDeviceCore;
class QTimer;

class TDeviceMonitor : public QObject
{
public:
    // At most this many requests of the monitor in flight at once: each is a socket
    // of this program and one of the adb server, whose single thread relays them all.
    // A hundred tablets' details fit in one wave.
    static constexpr int kMaxRequestsInFlight = 128;
    // At most this many screenshots between request and composed tile: a real
    // tablet's PNG is 1-3 MB, so this bounds what they hold at about 100 MB, while
    // 32 at once already fill the hubs of a room (each moves a few at a time).
    static constexpr int kMaxScreenshotsInFlight = 32;

    TDeviceMonitor(std::shared_ptr<TDeviceCore> core, std::shared_ptr<TAdbHost> host);
    ~TDeviceMonitor() override;

    // Follows the list and schedules the tablets; Stop abandons every request in flight.
    void Start();
    void Stop();
    bool IsRunning() const { return m_bRunning; }

    // A listing by host:devices beside the followed list (the refresh timer's);
    // RefreshPassFinished when it was applied or found unusable.
    void ListNow();

    // A screenshot was decoded (or failed) on the pool.
    void ScreenshotDone(const TDeviceInfoPtr& record, bool shown);

private:
    enum class TJob { None, Features, Details, Battery, Screenshot, ScreenshotToFile, ScreenshotPull };

    struct TSlot
    {
        TDeviceInfoPtr Record;
        bool ShellV2 = false;
        bool FeaturesKnown = false;
        bool DetailsKnown = false;
        bool NoExec = false;          // Android 4: no exec service
        TJob Running = TJob::None;
        quint64 RequestId = 0;
        bool Decoding = false;
        qint64 NextDetailsMs = 0;
        qint64 NextBatteryMs = 0;
        qint64 NextShotMs = 0;
        int ShotFailures = 0;
        // Not responding: the request that timed out, tried again at NextProbeMs.
        bool NotResponding = false;
        TJob Probe = TJob::None;
        qint64 NextProbeMs = 0;
        int BackoffMs = 0;
        bool ShotThisRound = false;
        bool HoldsShot = false;       // counted in m_nShotsInFlight
        TDeviceConnection LastConnection = dcReady;
    };

    void OnDevicesChanged(const QList<TDeviceListEntry>& devices);
    void Apply(const QList<TDeviceListEntry>& devices);
    void SyncSlots();
    void Pump();
    TJob DueJob(const TSlot& slot, qint64 now, bool screenshots) const;
    qint64 DueAt(const TSlot& slot) const;
    void StartJob(TSlot& slot, TJob job);
    void OnReply(const TDeviceInfoPtr& record, TJob job, const TAdbReply& reply);
    void Answered(TSlot& slot, TJob job, const TAdbReply& reply);
    void MarkNotResponding(TSlot& slot, TJob job);
    void ShotFinished(TSlot& slot, bool shown);
    void ReleaseShot(TSlot& slot);
    void CheckRound();
    TSlot* SlotOf(const TDeviceInfoPtr& record);
    qint64 Now() const { return m_Clock.elapsed(); }

    std::shared_ptr<TDeviceCore> m_Core;
    std::shared_ptr<TAdbHost> m_Host;
    TAdbDeviceTracker* m_pTracker = nullptr;
    QTimer* m_pWake = nullptr;
    QElapsedTimer m_Clock;
    bool m_bRunning = false;
    QHash<QString, TSlot> m_Slots;   // by serial
    QStringList m_Order;             // serials in registry order, for round-robin turns
    int m_nTurn = 0;
    int m_nInFlight = 0;
    int m_nShotsInFlight = 0;
    int m_nSeenGeneration = -1;
    bool m_bListing = false;
    bool m_bListAgain = false;
};

// Creates the registry's monitor on its host's thread (once) and starts it.
void StartDeviceMonitor(const std::shared_ptr<TDeviceCore>& core);
// Stops it; requests in flight are abandoned. Returns at once.
void StopDeviceMonitor(const std::shared_ptr<TDeviceCore>& core);
// Stops and destroys it (on its thread; waits only for that).
void DestroyDeviceMonitor(const std::shared_ptr<TDeviceCore>& core);
