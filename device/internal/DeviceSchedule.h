#pragma once
// The monitor's schedule of the tablets (internal to the device module): which
// request each tablet is due for and when, within the monitor's bounds. Pure
// bookkeeping: no I/O, no event loop and no clock of its own (every call that needs
// the time is given it, in ms), so each rule can be checked on its own.
// TDeviceMonitor asks adb and tells the schedule how each request ended.
//
// Per tablet ready for commands, at most one request at a time, chosen by urgency:
//   details     model, maker, release, API level, storage and battery in one shell
//               round trip, until they are known (tried again every 15 s)
//   features    once, after the details (does it speak the shell protocol?)
//   battery     every 30 s
//   screenshot  streamed through exec:, or for tablets without the exec service
//               (below Android 5) written to a file on the tablet and read back. The
//               next one comes at the tablet's pace (SetShotPace: its share of its
//               link's budget) after the last was composed, never sooner than 1 s,
//               nor than 10 s while a batch holds the tablet; one that keeps failing
//               is asked less often.
// Requests in flight are bounded (kMaxRequestsInFlight), small queries before
// screenshots, and so are screenshots on their way, from the request until their
// tile is composed (kMaxScreenshotsInFlight). A request past its limit marks the
// tablet not responding: only that request is tried again, after 2 s, then twice as
// long each time up to a minute, until it is answered. Nothing else waits for it.
#include <QHash>
#include <QList>

#include "device/DeviceInfo.h"
#include "device/TileView.h"

// What paces one tablet's screenshots.
struct TShotPace
{
    qint64 BudgetBytesPerSecond = 0;  // its link's screenshot budget (the setting)
    bool LinkBusy = false;            // transfers run on the link: a far smaller share
    double LinkWeight = 0;            // the sum of ShotWeight over the link's tablets in view
    TTileView View = TTileView::Large;
    qint64 ShotBytes = 0;  // the size of its recent pictures (RecentShotBytes); 0: none yet
};

enum class TDeviceJob { None, Features, Details, Battery, Screenshot, ScreenshotToFile, ScreenshotPull };

// Screenshot, ScreenshotToFile and ScreenshotPull.
bool IsScreenshotJob(TDeviceJob job);

class TDeviceSchedule
{
public:
    // At most this many requests in flight at once: each is a socket of this program
    // and one of the adb server, whose single thread relays them all. A hundred
    // tablets' details fit in one wave.
    static constexpr int kMaxRequestsInFlight = 128;
    // At most this many screenshots between request and composed tile: a real
    // tablet's PNG is 1-3 MB, so this bounds what they hold at about 100 MB, while
    // 32 at once already fill the hubs of a room (each moves a few at a time).
    static constexpr int kMaxScreenshotsInFlight = 32;
    static constexpr int kBatteryIntervalMs = 30000;
    static constexpr int kDetailsRetryMs = 15000;
    static constexpr int kShotIntervalMs = 1000;
    // While a batch works on a tablet its screenshots only trickle: they would
    // compete with the batch's transfers for the hub.
    static constexpr int kBusyShotIntervalMs = 10000;
    static constexpr int kShotFailureMaxMs = 30000;
    static constexpr int kBackoffFirstMs = 2000;
    static constexpr int kBackoffMaxMs = 60000;
    // A tile out of view is refreshed this rarely, whatever its link allows; so is a
    // tile in view at the slowest.
    static constexpr int kHiddenShotIntervalMs = 60000;
    // While transfers run on a link its screenshots get this part of its budget.
    static constexpr int kBusyLinkBudgetDivisor = 8;
    // Until a tablet's pictures were measured they count as a real screen's 1 MB.
    static constexpr qint64 kAssumedShotBytes = 1000 * 1000;
    // Below this API level (Android 5) adbd has no exec service.
    static constexpr int kFirstSdkWithExec = 21;

    // A tablet as the registry lists it. Id: its record's picture slot
    // (TDeviceInfo::ImageIndex), never reused, so a tablet that comes back under a
    // new record is a new tablet here.
    struct TTablet
    {
        int Id = 0;
        TDeviceConnection Connection = dcReady;
        bool DetailsKnown = false;
    };

    struct TSlot
    {
        TDeviceConnection Connection = dcReady;  // as last told
        bool ShellV2 = false;
        bool FeaturesKnown = false;
        bool DetailsKnown = false;
        bool NoExec = false;  // no exec service: screenshots the file way
        TDeviceJob Running = TDeviceJob::None;
        bool Decoding = false;
        qint64 NextDetailsMs = 0;
        qint64 NextBatteryMs = 0;
        qint64 NextShotMs = 0;
        int ShotFailures = 0;
        // Not responding: the request that timed out, tried again at NextProbeMs.
        bool NotResponding = false;
        TDeviceJob Probe = TDeviceJob::None;
        qint64 NextProbeMs = 0;
        int BackoffMs = 0;
        bool ShotThisRound = false;
        bool HoldsShot = false;               // counted in ShotsInFlight()
        qint64 ShotBytes = 0;                 // the size of its recent pictures (RecentShotBytes)
        qint64 ShotPaceMs = kShotIntervalMs;  // as SetShotPace gave it
        // When the last screenshot was composed or failed (-1: none since it was ready),
        // and the least time to the next one that its outcome asks for.
        qint64 ShotDoneMs = -1;
        qint64 ShotFloorMs = kShotIntervalMs;
    };

    struct TStart
    {
        int Id = 0;
        TDeviceJob Job = TDeviceJob::None;
        bool operator==(const TStart&) const = default;
    };

    // How a request ended, as far as the schedule is concerned.
    enum class TEnd {
        Answered,  // an answer or an error; the caller judges it
        Cancelled,
        NotResponding,  // past its time limit
    };

    struct TEndResult
    {
        bool Use = false;               // an answer still wanted: judge it and tell what it gave
        bool TimedOut = false;          // the tablet's running request outlived its limit
        bool NowNotResponding = false;  // and the tablet was responding until then
        bool RespondingAgain = false;   // it answered after it was marked not responding
        bool RoundDone = false;         // see ShotFinished
    };

    // The registry's tablets, in its order (the order of the turns). A new one is
    // due for everything at once; one no longer listed leaves. Returns the tablets
    // that left with a request running: it is of no use any more (cancel it; its end
    // still comes through Ended).
    QList<int> Follow(const QList<TTablet>& tablets, qint64 now);
    // The tablet's connection as the registry has it now. True when its running
    // request is of no use any more (the tablet can no longer take requests).
    bool SetConnection(int id, TDeviceConnection connection, qint64 now);
    // The requests to start now, queries before screenshots, taking the tablets in
    // turn from one that moves on at every call; each counts as running from here.
    QList<TStart> Due(qint64 now);
    // The time until the next request falls due (0 .. kBackoffMaxMs), or -1 when
    // nothing waits for a time (an end or a new tablet brings the next one).
    qint64 WakeIn(qint64 now) const;
    // Stops every tablet's request; returns the tablets that had one running (their
    // ends still come through Ended, and are of no use).
    QList<int> Abandon();

    // A request's end. Every request Due or StartNow gave ends here exactly once.
    TEndResult Ended(int id, TDeviceJob job, TEnd end, qint64 now);
    // What an answer gave (after Ended said Use).
    void FeaturesRead(int id, bool shellV2);
    // applied: the answer was whole; known: every detail is known now; sdk: the API
    // level read (0 when unknown).
    void DetailsRead(int id, bool applied, bool known, int sdk, qint64 now);
    void BatteryRead(int id, qint64 now);
    // The screenshot's bytes (this many) went to be decoded; ShotFinished follows.
    void ShotDecoding(int id, qint64 bytes);
    // The tablet refused exec: the file way from now on, at once.
    void ExecRefused(int id, qint64 now);
    // A request started outside Due: the second step of the file way.
    void StartNow(int id, TDeviceJob job);
    // A screenshot composed (shown) or failed; busy: a batch holds the tablet. True
    // when with it every ready and responding tablet has had one since the last time.
    bool ShotFinished(int id, bool shown, bool busy, qint64 now);
    // The time from one of the tablet's pictures to its next as its link and tile allow
    // now (ShotIntervalMs). A change moves the next screenshot already waiting, sooner
    // (a tile scrolled into view) or later (transfers started on its link).
    void SetShotPace(int id, qint64 paceMs);

    // A tile's share of its link's budget (0 for a hidden tile).
    static double ShotWeight(TTileView view);
    // The time from one picture of the tablet to its next: its share of the link's
    // budget (by its tile's weight among the link's tiles in view) spent on pictures of
    // its recent size, never more often than kShotIntervalMs nor more rarely than
    // kHiddenShotIntervalMs.
    static qint64 ShotIntervalMs(const TShotPace& pace);
    // The recent pictures' size after one of latest bytes: a running average that
    // follows a change of screen within a few pictures.
    static qint64 RecentShotBytes(qint64 recent, qint64 latest);

    const TSlot* Find(int id) const;
    int InFlight() const { return m_InFlight; }
    int ShotsInFlight() const { return m_ShotsInFlight; }

private:
    TDeviceJob DueJob(const TSlot& slot, qint64 now, bool screenshots) const;
    qint64 DueAt(const TSlot& slot, bool shotsOpen) const;
    void Count(TSlot& slot, TDeviceJob job);
    void ReleaseShot(TSlot& slot);
    bool CheckRound();

    QHash<int, TSlot> m_Slots;
    QList<int> m_Order;  // ids in registry order, for the turns
    int m_Turn = 0;
    int m_InFlight = 0;
    int m_ShotsInFlight = 0;
};
