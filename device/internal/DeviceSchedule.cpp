/*
 * Keeps one slot of request bookkeeping per tablet, keyed by its id and rebuilt from the
 * registry's list by Follow. The monitor asks Due for the requests to start and WakeIn for when to
 * ask again, and reports every end through Ended, then what the answer gave through the Read
 * calls. Count makes a request count as in flight. A screenshot also holds one of the screenshot
 * places until ShotFinished or ReleaseShot gives it back. CheckRound tells when every ready and
 * responding tablet has had a screenshot.
 */
#include "device/internal/DeviceSchedule.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// A tablet that may be asked something: ready, or ready but not answering lately.
bool Usable(TDeviceConnection connection)
{
    return connection == dcReady || connection == dcNotResponding;
}

}  // namespace

bool IsScreenshotJob(TDeviceJob job)
{
    return job == TDeviceJob::Screenshot || job == TDeviceJob::ScreenshotToFile || job == TDeviceJob::ScreenshotPull;
}

QList<int> TDeviceSchedule::Follow(const QList<TTablet>& tablets, qint64 now)
{
    // Slots of listed tablets move from m_Slots into kept, so whatever remains in m_Slots
    // afterwards belongs to tablets no longer listed.
    QHash<int, TSlot> kept;
    m_Order.clear();
    for (const TTablet& tablet : tablets) {
        const auto it = m_Slots.find(tablet.Id);
        if (it != m_Slots.end()) {
            kept.insert(tablet.Id, *it);
            m_Slots.erase(it);
        } else {
            TSlot slot;
            slot.Connection = tablet.Connection;
            slot.NextShotMs = now;
            slot.NextDetailsMs = now;
            slot.DetailsKnown = tablet.DetailsKnown;
            kept.insert(tablet.Id, slot);
        }
        m_Order.append(tablet.Id);
    }
    // Tablets gone (or come back as new records): their requests are of no use.
    QList<int> abandoned;
    // Only the screenshot places are given back here: m_InFlight still counts the abandoned
    // requests until their ends reach Ended, which decrements it.
    for (auto it = m_Slots.begin(); it != m_Slots.end(); ++it) {
        if (it->Running != TDeviceJob::None)
            abandoned.append(it.key());
        ReleaseShot(*it);
    }
    m_Slots = std::move(kept);
    return abandoned;
}

bool TDeviceSchedule::SetConnection(int id, TDeviceConnection connection, qint64 now)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end() || it->Connection == connection)
        return false;
    TSlot& slot = *it;
    const bool wasUsable = Usable(slot.Connection);
    const bool usable = Usable(connection);
    slot.Connection = connection;
    bool cancel = false;
    if (wasUsable && !usable) {
        cancel = slot.Running != TDeviceJob::None;
        // A screenshot already being decoded keeps its place until ShotFinished releases it, so
        // the place count stays in step with decodes that are still running.
        if (!slot.Decoding)
            ReleaseShot(slot);
        slot.NotResponding = false;
        slot.BackoffMs = 0;
    } else if (!wasUsable && usable) {
        // Ready again (authorized, back from recovery): learn it afresh.
        slot.FeaturesKnown = false;
        slot.NextDetailsMs = now;
        slot.NextShotMs = now;
        slot.ShotDoneMs = -1;
    }
    return cancel;
}

QList<TDeviceSchedule::TStart> TDeviceSchedule::Due(qint64 now)
{
    QList<TStart> starts;
    const int n = int(m_Order.size());
    // Two passes over all tablets, queries first and then screenshots, both stopping at the
    // request cap. A tablet given a query in the first pass has Running set, so the second pass
    // skips it. With m_Turn 2 and four tablets the order is 2, 3, 0, 1.
    for (const bool screenshots : {false, true}) {
        for (int k = 0; k < n && m_InFlight < kMaxRequestsInFlight; ++k) {
            const int id = m_Order[(m_Turn + k) % n];
            TSlot& slot = m_Slots[id];
            // A tablet that already holds a place needs no new one, so the screenshot cap does not
            // stop it.
            if (screenshots && !slot.HoldsShot && m_ShotsInFlight >= kMaxScreenshotsInFlight)
                continue;
            const TDeviceJob job = DueJob(slot, now, screenshots);
            if (job != TDeviceJob::None) {
                Count(slot, job);
                starts.append({id, job});
            }
        }
    }
    // The starting tablet moves on by one per call, so no tablet is always first to meet the caps.
    if (n > 0)
        m_Turn = (m_Turn + 1) % n;
    return starts;
}

qint64 TDeviceSchedule::WakeIn(qint64 now) const
{
    qint64 next = -1;
    const bool shotsOpen = m_ShotsInFlight < kMaxScreenshotsInFlight;
    for (const TSlot& slot : m_Slots) {
        const qint64 due = DueAt(slot, shotsOpen);
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    }
    // With every request place taken, only an end can let something start, so no timer is asked
    // for.
    if (next < 0 || m_InFlight >= kMaxRequestsInFlight)
        return -1;
    // Times in DueAt are absolute. A due time already past gives 0, and one 90 s away gives 60000.
    return qBound<qint64>(0, next - now, qint64(kBackoffMaxMs));
}

QList<int> TDeviceSchedule::Abandon()
{
    // Nothing waits for a tablet: what is in flight is dropped on the floor.
    QList<int> running;
    // m_InFlight is left as it is: each of these requests still ends through Ended, which
    // decrements it.
    for (auto it = m_Slots.begin(); it != m_Slots.end(); ++it) {
        if (it->Running != TDeviceJob::None)
            running.append(it.key());
        it->Running = TDeviceJob::None;
        ReleaseShot(*it);
    }
    return running;
}

TDeviceSchedule::TEndResult TDeviceSchedule::Ended(int id, TDeviceJob job, TEnd end, qint64 now)
{
    // Decremented before any check, because even an end that is no longer wanted was counted when
    // it started.
    --m_InFlight;
    TEndResult result;
    const auto it = m_Slots.find(id);
    // A missing slot or a different running job means the request was abandoned or its tablet
    // left, so its answer is not used.
    if (it == m_Slots.end() || it->Running != job)
        return result;
    TSlot& slot = *it;
    slot.Running = TDeviceJob::None;
    switch (end) {
    case TEnd::Cancelled:
        ReleaseShot(slot);
        return result;
    case TEnd::NotResponding:
        ReleaseShot(slot);
        // The file way starts again with its first step.
        slot.Probe = job == TDeviceJob::ScreenshotPull ? TDeviceJob::ScreenshotToFile : job;
        // Successive timeouts give 2000, 4000, 8000, 16000, 32000 ms, and then 60000 from then on.
        slot.BackoffMs = slot.BackoffMs == 0 ? kBackoffFirstMs : qMin(kBackoffMaxMs, slot.BackoffMs * 2);
        slot.NextProbeMs = now + slot.BackoffMs;
        result.TimedOut = true;
        result.NowNotResponding = !slot.NotResponding;
        slot.NotResponding = true;
        // A hung tablet holds up no round.
        result.RoundDone = CheckRound();
        return result;
    case TEnd::Answered:
        break;
    }
    if (slot.NotResponding) {
        slot.NotResponding = false;
        slot.BackoffMs = 0;
        slot.Probe = TDeviceJob::None;
        result.RespondingAgain = true;
    }
    result.Use = true;
    return result;
}

void TDeviceSchedule::FeaturesRead(int id, bool shellV2)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return;
    it->FeaturesKnown = true;
    it->ShellV2 = shellV2;
}

void TDeviceSchedule::DetailsRead(int id, bool applied, bool known, int sdk, qint64 now)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return;
    // An answer that was not whole leaves the known flag as it was; if the details are still
    // unknown, they are tried again 15 s later.
    if (applied) {
        it->DetailsKnown = known;
        it->NextBatteryMs = now + kBatteryIntervalMs;
        // An SDK of 19, for example, sets NoExec; 0 means unknown and changes nothing.
        if (sdk > 0 && sdk < kFirstSdkWithExec)
            it->NoExec = true;
    }
    if (!it->DetailsKnown)
        it->NextDetailsMs = now + kDetailsRetryMs;
}

void TDeviceSchedule::BatteryRead(int id, qint64 now)
{
    const auto it = m_Slots.find(id);
    if (it != m_Slots.end())
        it->NextBatteryMs = now + kBatteryIntervalMs;
}

void TDeviceSchedule::ShotDecoding(int id, qint64 bytes)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return;
    it->Decoding = true;
    it->ShotBytes = RecentShotBytes(it->ShotBytes, bytes);
}

void TDeviceSchedule::ExecRefused(int id, qint64 now)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return;
    it->NoExec = true;
    // ShotDoneMs -1 stops SetShotPace from pushing this immediate screenshot back.
    it->NextShotMs = now;
    it->ShotDoneMs = -1;
}

void TDeviceSchedule::StartNow(int id, TDeviceJob job)
{
    const auto it = m_Slots.find(id);
    // The pull step finds the place that ScreenshotToFile took still held, so Count does not take
    // a second one.
    if (it != m_Slots.end() && job != TDeviceJob::None)
        Count(*it, job);
}

bool TDeviceSchedule::ShotFinished(int id, bool shown, bool busy, qint64 now)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return false;
    TSlot& slot = *it;
    slot.Decoding = false;
    ReleaseShot(slot);
    int floor = busy ? kBusyShotIntervalMs : kShotIntervalMs;
    if (shown) {
        slot.ShotFailures = 0;
    } else {
        // A tablet whose screenshots keep failing is asked less and less often.
        ++slot.ShotFailures;
        // One failure gives a floor of 2000 ms and three give 8000. From five on, the shift stops
        // at 5 (32000), capped at 30000. A larger busy floor still wins.
        floor = qMax(floor, qMin(kShotFailureMaxMs, kShotIntervalMs << qMin(slot.ShotFailures, 5)));
    }
    slot.ShotFloorMs = floor;
    slot.ShotDoneMs = now;
    // The next screenshot waits for the larger of the floor and the pace the link allows.
    slot.NextShotMs = now + qMax<qint64>(floor, slot.ShotPaceMs);
    slot.ShotThisRound = true;
    return CheckRound();
}

void TDeviceSchedule::SetShotPace(int id, qint64 paceMs)
{
    const auto it = m_Slots.find(id);
    if (it == m_Slots.end())
        return;
    TSlot& slot = *it;
    slot.ShotPaceMs = paceMs;
    // A screenshot on its way keeps its place; the first one of a tablet is not held back.
    if (slot.ShotDoneMs < 0 || slot.Decoding || IsScreenshotJob(slot.Running))
        return;
    // Done at 5000 with a floor of 1000 and a pace of 4000 gives a next shot at 9000.
    slot.NextShotMs = slot.ShotDoneMs + qMax(slot.ShotFloorMs, paceMs);
}

const TDeviceSchedule::TSlot* TDeviceSchedule::Find(int id) const
{
    const auto it = m_Slots.constFind(id);
    return it != m_Slots.constEnd() ? &*it : nullptr;
}

TDeviceJob TDeviceSchedule::DueJob(const TSlot& slot, qint64 now, bool screenshots) const
{
    if (slot.Running != TDeviceJob::None || slot.Decoding || !Usable(slot.Connection))
        return TDeviceJob::None;
    if (slot.NotResponding) {
        // A probe is given only in the pass of its own kind, so a screenshot probe is still
        // subject to the screenshot cap.
        if (now < slot.NextProbeMs || IsScreenshotJob(slot.Probe) != screenshots)
            return TDeviceJob::None;
        return slot.Probe;
    }
    if (!screenshots) {
        // Details first (through shell:, which every tablet has): the tile's name
        // should not wait for anything else.
        if (!slot.DetailsKnown && now >= slot.NextDetailsMs)
            return TDeviceJob::Details;
        // Reached also while the details wait for their retry, so features may be read before the
        // details are known.
        if (!slot.FeaturesKnown)
            return TDeviceJob::Features;
        if (slot.DetailsKnown && now >= slot.NextBatteryMs)
            return TDeviceJob::Battery;
        return TDeviceJob::None;
    }
    // The first screenshot waits for the details, so that its tile carries the name.
    if ((!slot.DetailsKnown && now >= slot.NextDetailsMs) || now < slot.NextShotMs)
        return TDeviceJob::None;
    return slot.NoExec ? TDeviceJob::ScreenshotToFile : TDeviceJob::Screenshot;
}

qint64 TDeviceSchedule::DueAt(const TSlot& slot, bool shotsOpen) const
{
    if (slot.Running != TDeviceJob::None || slot.Decoding || !Usable(slot.Connection))
        return -1;
    // A screenshot that must wait for a free place is not a reason to wake up: the
    // screenshot that frees the place brings the next call. Counting it would spin
    // the timer at 0 ms for as long as the places stay full, a core taken from adb
    // and the decoders.
    const bool shotCanStart = shotsOpen || slot.HoldsShot;
    if (slot.NotResponding)
        return IsScreenshotJob(slot.Probe) && !shotCanStart ? -1 : slot.NextProbeMs;
    // 0 is a time already past, so WakeIn returns 0 and Due hands out the features request at
    // once.
    if (!slot.FeaturesKnown && slot.DetailsKnown)
        return 0;
    const qint64 query = slot.DetailsKnown ? slot.NextBatteryMs : slot.NextDetailsMs;
    return shotCanStart ? qMin(slot.NextShotMs, query) : query;
}

void TDeviceSchedule::Count(TSlot& slot, TDeviceJob job)
{
    slot.Running = job;
    ++m_InFlight;
    if (IsScreenshotJob(job) && !slot.HoldsShot) {
        slot.HoldsShot = true;
        ++m_ShotsInFlight;
    }
}

void TDeviceSchedule::ReleaseShot(TSlot& slot)
{
    // Keeps m_ShotsInFlight equal to the number of slots with HoldsShot, whichever path releases
    // first.
    if (slot.HoldsShot) {
        slot.HoldsShot = false;
        --m_ShotsInFlight;
    }
}

bool TDeviceSchedule::CheckRound()
{
    bool any = false;
    for (const TSlot& slot : std::as_const(m_Slots)) {
        // A tablet whose connection is dcNotResponding is skipped too: only dcReady counts.
        if (slot.Connection != dcReady || slot.NotResponding)
            continue;  // a hung tablet holds up no round
        any = true;
        if (!slot.ShotThisRound)
            return false;
    }
    // With no counted tablet, no round is reported, so an empty list never completes rounds.
    if (!any)
        return false;
    // Every flag is cleared, counted or not, so the next round starts afresh for all tablets.
    for (TSlot& slot : m_Slots)
        slot.ShotThisRound = false;
    return true;
}

double TDeviceSchedule::ShotWeight(TTileView view)
{
    switch (view) {
    case TTileView::Large:
        return 1.0;
    case TTileView::Compact:
        return 0.5;
    case TTileView::Hidden:
        break;
    }
    return 0.0;
}

qint64 TDeviceSchedule::ShotIntervalMs(const TShotPace& pace)
{
    const double weight = ShotWeight(pace.View);
    if (weight <= 0)
        return kHiddenShotIntervalMs;
    double budget = double(pace.BudgetBytesPerSecond);
    if (pace.LinkBusy)
        budget /= kBusyLinkBudgetDivisor;
    if (budget <= 0)
        return kHiddenShotIntervalMs;
    // The tablet itself is in view, so the link's weight is at least its own.
    const double linkWeight = qMax(pace.LinkWeight, weight);
    const double bytes = double(pace.ShotBytes > 0 ? pace.ShotBytes : kAssumedShotBytes);
    // A budget of 4,000,000 B/s, 1 MB shots, weight 1 and link weight 2 give 500 ms, clamped to
    // 1000. With the link busy the budget is 500,000, giving 4000 ms.
    const double ms = 1000.0 * bytes * linkWeight / (weight * budget);
    return std::clamp(qint64(ms), qint64(kShotIntervalMs), qint64(kHiddenShotIntervalMs));
}

qint64 TDeviceSchedule::RecentShotBytes(qint64 recent, qint64 latest)
{
    if (recent <= 0)
        return latest;
    // Weights the old average three to one: a recent size of 2,000,000 followed by a shot of
    // 1,000,000 gives 1,750,000.
    return (3 * recent + latest) / 4;
}
