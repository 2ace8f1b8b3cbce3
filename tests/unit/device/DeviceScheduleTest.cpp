// The monitor's schedule on its own: which request each tablet is due for and when,
// the bounds on requests and screenshots in flight, the back-off of a tablet that
// does not answer, the pace of screenshots, and tablets that leave. Time is given.
#include "device/internal/DeviceSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using TJob = TDeviceJob;
using TEnd = TDeviceSchedule::TEnd;
using TStart = TDeviceSchedule::TStart;

// Readable jobs in failure messages.
void PrintTo(TDeviceJob job, std::ostream* os)
{
    static const char* const names[] = {"None",       "Features",         "Details",       "Battery",
                                        "Screenshot", "ScreenshotToFile", "ScreenshotPull"};
    *os << names[int(job)];
}

void PrintTo(const TStart& start, std::ostream* os)
{
    *os << "{" << start.Id << ", ";
    PrintTo(start.Job, os);
    *os << "}";
}

namespace {

constexpr qint64 kMinute = 60000;

QList<TDeviceSchedule::TTablet> Tablets(int count, int firstId = 0, bool detailsKnown = false)
{
    QList<TDeviceSchedule::TTablet> tablets;
    for (int i = 0; i < count; ++i)
        tablets.append({firstId + i, dcReady, detailsKnown});
    return tablets;
}

// Answers every request due now as a tablet with every detail would (API level sdk).
void Learn(TDeviceSchedule& schedule, qint64 now, int sdk = 30)
{
    for (const TStart& start : schedule.Due(now)) {
        ASSERT_EQ(start.Job, TJob::Details);
        ASSERT_TRUE(schedule.Ended(start.Id, start.Job, TEnd::Answered, now).Use);
        schedule.DetailsRead(start.Id, true, true, sdk, now);
    }
    for (const TStart& start : schedule.Due(now)) {
        ASSERT_EQ(start.Job, TJob::Features);
        ASSERT_TRUE(schedule.Ended(start.Id, start.Job, TEnd::Answered, now).Use);
        schedule.FeaturesRead(start.Id, true);
    }
}

// The tablet's screenshot, due now, taken and composed (shown or not); a battery
// query due at the same time goes first and is answered.
void TakeShot(TDeviceSchedule& schedule, int id, qint64 now, bool shown = true, bool busy = false)
{
    QList<TStart> due = schedule.Due(now);
    if (due == QList<TStart>({{id, TJob::Battery}})) {
        ASSERT_TRUE(schedule.Ended(id, TJob::Battery, TEnd::Answered, now).Use);
        schedule.BatteryRead(id, now);
        due = schedule.Due(now);
    }
    ASSERT_EQ(due, QList<TStart>({{id, TJob::Screenshot}}));
    ASSERT_TRUE(schedule.Ended(id, TJob::Screenshot, TEnd::Answered, now).Use);
    schedule.ShotDecoding(id, 1000);
    schedule.ShotFinished(id, shown, busy, now);
}

}  // namespace

TEST(DeviceSchedule, ATabletIsAskedDetailsFeaturesScreenshotsAndBatteryEachInItsTime)
{
    TDeviceSchedule s;
    EXPECT_TRUE(s.Follow(Tablets(1), 0).isEmpty());
    // The details first: the tile's name should wait for nothing else, and the first
    // screenshot waits for them.
    EXPECT_EQ(s.Due(0), QList<TStart>({{0, TJob::Details}}));
    EXPECT_EQ(s.Due(0), QList<TStart>());  // one request per tablet at a time
    ASSERT_TRUE(s.Ended(0, TJob::Details, TEnd::Answered, 100).Use);
    s.DetailsRead(0, true, true, 30, 100);
    EXPECT_EQ(s.WakeIn(100), 0);
    EXPECT_EQ(s.Due(100), QList<TStart>({{0, TJob::Features}}));
    ASSERT_TRUE(s.Ended(0, TJob::Features, TEnd::Answered, 200).Use);
    s.FeaturesRead(0, true);
    EXPECT_TRUE(s.Find(0)->ShellV2);

    const struct
    {
        qint64 Now;
        TDeviceJob Due;
    } steps[] = {
        {200, TJob::Screenshot},  // the first screenshot at once
        {1199, TJob::None},       // the next about a second after the last was composed
        {1200, TJob::Screenshot},
        {30100, TJob::Battery},  // 30 s after the details, before the screenshot due too
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Now);
        const QList<TStart> due = s.Due(step.Now);
        if (step.Due == TJob::None) {
            EXPECT_TRUE(due.isEmpty());
            continue;
        }
        ASSERT_EQ(due, QList<TStart>({{0, step.Due}}));
        ASSERT_TRUE(s.Ended(0, step.Due, TEnd::Answered, step.Now).Use);
        if (step.Due == TJob::Screenshot) {
            s.ShotDecoding(0, 1000);
            EXPECT_TRUE(s.Due(step.Now).isEmpty());  // nothing while its picture is decoded
            s.ShotFinished(0, true, false, step.Now);
        } else {
            s.BatteryRead(0, step.Now);
        }
    }
    EXPECT_EQ(s.Find(0)->NextBatteryMs, 30100 + TDeviceSchedule::kBatteryIntervalMs);
}

TEST(DeviceSchedule, DetailsNotReadAreAskedAgainAndAQueryGoesBeforeAScreenshot)
{
    TDeviceSchedule s;
    s.Follow(Tablets(1), 0);
    ASSERT_EQ(s.Due(0), QList<TStart>({{0, TJob::Details}}));
    // A broken answer: asked again 15 s later; the rest goes on meanwhile.
    ASSERT_TRUE(s.Ended(0, TJob::Details, TEnd::Answered, 0).Use);
    s.DetailsRead(0, false, false, 0, 0);
    EXPECT_EQ(s.Find(0)->NextDetailsMs, TDeviceSchedule::kDetailsRetryMs);
    EXPECT_EQ(s.Due(0), QList<TStart>({{0, TJob::Features}}));
    s.Ended(0, TJob::Features, TEnd::Answered, 0);
    s.FeaturesRead(0, false);
    EXPECT_EQ(s.Due(0), QList<TStart>({{0, TJob::Screenshot}}));
    s.Ended(0, TJob::Screenshot, TEnd::Answered, 0);
    s.ShotFinished(0, true, false, 0);
    // Details and a screenshot due at once: the query first.
    EXPECT_EQ(s.Due(TDeviceSchedule::kDetailsRetryMs), QList<TStart>({{0, TJob::Details}}));
}

TEST(DeviceSchedule, TheNextScreenshotFollowsThePaceOfTheTablet)
{
    // Each case: the outcomes of the tablet's screenshots in turn; the time from the
    // last one to the next.
    const struct
    {
        const char* Name;
        QList<bool> Shown;
        bool Busy;
        qint64 Next;
    } cases[] = {
        {"shown", {true}, false, 1000},
        {"shown while a batch holds it", {true}, true, 10000},
        {"failed once", {false}, false, 2000},
        {"failed twice", {false, false}, false, 4000},
        {"failed four times", {false, false, false, false}, false, 16000},
        {"failed five times: at most 30 s", {false, false, false, false, false}, false, 30000},
        {"failed seven times", {false, false, false, false, false, false, false}, false, 30000},
        {"failed, busy", {false}, true, 10000},
        {"failed five times, busy", {false, false, false, false, false}, true, 30000},
        {"failed, then shown", {false, false, true}, false, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceSchedule s;
        s.Follow(Tablets(1), 0);
        Learn(s, 0);
        qint64 now = 0;
        for (const bool shown : c.Shown) {
            now = s.Find(0)->NextShotMs;
            TakeShot(s, 0, now, shown, c.Busy);
        }
        EXPECT_EQ(s.Find(0)->NextShotMs - now, c.Next);
        EXPECT_FALSE(s.Due(now + c.Next - 1).contains(TStart{0, TJob::Screenshot}));
    }
}

// The pace its link and tile give a tablet, against the floors of its own outcomes;
// a change of pace moves the screenshot already waiting.
TEST(DeviceSchedule, ThePaceOfTheLinkSpacesScreenshotsAndAChangeMovesTheWaitingOne)
{
    const struct
    {
        const char* Name;
        qint64 Pace;  // set before the shot
        bool Shown;
        bool Busy;
        qint64 Next;  // from the shot
        qint64 LaterPace;
        qint64 LaterNext;  // from the shot, after the later pace
    } cases[] = {
        {"a slow link", 4000, true, false, 4000, 4000, 4000},
        {"scrolled out of view after the shot", 1000, true, false, 1000, 60000, 60000},
        {"scrolled back into view", 60000, true, false, 60000, 3000, 3000},
        {"a batch's 10 s hold a fast pace does not shorten", 1000, true, true, 10000, 2000, 10000},
        {"a slow pace over a batch's hold", 30000, true, true, 30000, 20000, 20000},
        {"a failure's pause a fast pace does not shorten", 1000, false, false, 2000, 1000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceSchedule s;
        s.Follow(Tablets(1), 0);
        Learn(s, 0);
        s.SetShotPace(0, c.Pace);
        TakeShot(s, 0, 0, c.Shown, c.Busy);
        EXPECT_EQ(s.Find(0)->NextShotMs, c.Next);
        s.SetShotPace(0, c.LaterPace);
        EXPECT_EQ(s.Find(0)->NextShotMs, c.LaterNext);
        TakeShot(s, 0, c.LaterNext);
    }
    // The first picture of a tablet comes at once, whatever its pace; a tablet ready
    // again after a pause is a first picture too.
    TDeviceSchedule s;
    s.Follow(Tablets(1), 0);
    Learn(s, 0);
    s.SetShotPace(0, 60000);
    EXPECT_EQ(s.Due(0), QList<TStart>({{0, TJob::Screenshot}}));
    ASSERT_TRUE(s.Ended(0, TJob::Screenshot, TEnd::Answered, 0).Use);
    s.ShotDecoding(0, 900000);
    EXPECT_EQ(s.Find(0)->ShotBytes, 900000);
    s.ShotFinished(0, true, false, 0);
    s.SetConnection(0, dcOffline, 5000);
    s.SetConnection(0, dcReady, 6000);
    s.SetShotPace(0, 60000);
    EXPECT_EQ(s.Find(0)->NextShotMs, 6000);
}

TEST(DeviceSchedule, ATabletNotRespondingIsAskedAgainAfterADoublingPauseUpToAMinute)
{
    TDeviceSchedule s;
    s.Follow(Tablets(2), 0);
    Learn(s, 0);
    ASSERT_EQ(s.Due(0), QList<TStart>({{0, TJob::Screenshot}, {1, TJob::Screenshot}}));
    // Tablet 0's screenshot outlives its limit: it alone is held back.
    qint64 now = 20000;
    TDeviceSchedule::TEndResult end = s.Ended(0, TJob::Screenshot, TEnd::NotResponding, now);
    EXPECT_FALSE(end.Use);
    EXPECT_TRUE(end.TimedOut);
    EXPECT_TRUE(end.NowNotResponding);
    EXPECT_EQ(s.ShotsInFlight(), 1);
    ASSERT_TRUE(s.Ended(1, TJob::Screenshot, TEnd::Answered, now).Use);
    s.ShotDecoding(1, 1000);
    // A hung tablet holds up no round: tablet 1's screenshot completes it.
    EXPECT_TRUE(s.ShotFinished(1, true, false, now));

    const qint64 pauses[] = {2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (const qint64 pause : pauses) {
        SCOPED_TRACE(pause);
        EXPECT_EQ(s.Find(0)->BackoffMs, pause);
        EXPECT_EQ(s.Find(0)->NextProbeMs, now + pause);
        EXPECT_FALSE(s.Due(now + pause - 1).contains(TStart{0, TJob::Screenshot}));
        now += pause;
        // Only the request that timed out is tried again (no details, no battery).
        ASSERT_TRUE(s.Due(now).contains(TStart{0, TJob::Screenshot}));
        end = s.Ended(0, TJob::Screenshot, TEnd::NotResponding, now);
        EXPECT_TRUE(end.TimedOut);
        EXPECT_FALSE(end.NowNotResponding);
        // Tablet 1 keeps its own pace meanwhile.
        if (s.Find(1)->Running == TJob::Screenshot) {
            s.Ended(1, TJob::Screenshot, TEnd::Answered, now);
            s.ShotFinished(1, true, false, now);
        }
    }
    // It answers: responding again, the pause forgotten.
    now += 60000;
    ASSERT_TRUE(s.Due(now).contains(TStart{0, TJob::Screenshot}));
    end = s.Ended(0, TJob::Screenshot, TEnd::Answered, now);
    EXPECT_TRUE(end.Use);
    EXPECT_TRUE(end.RespondingAgain);
    EXPECT_FALSE(s.Find(0)->NotResponding);
    EXPECT_EQ(s.Find(0)->BackoffMs, 0);
}

TEST(DeviceSchedule, TheFileWayStartsAgainWithItsFirstStepAfterATimeout)
{
    TDeviceSchedule s;
    s.Follow(Tablets(1), 0);
    Learn(s, 0, 19);  // Android 4.4: no exec service
    ASSERT_EQ(s.Due(0), QList<TStart>({{0, TJob::ScreenshotToFile}}));
    ASSERT_TRUE(s.Ended(0, TJob::ScreenshotToFile, TEnd::Answered, 0).Use);
    s.StartNow(0, TJob::ScreenshotPull);
    EXPECT_EQ(s.InFlight(), 1);
    EXPECT_EQ(s.ShotsInFlight(), 1);  // one place for both steps
    s.Ended(0, TJob::ScreenshotPull, TEnd::NotResponding, 20000);
    EXPECT_EQ(s.Find(0)->Probe, TJob::ScreenshotToFile);
    EXPECT_EQ(s.Due(22000), QList<TStart>({{0, TJob::ScreenshotToFile}}));

    // A tablet that refuses exec takes the file way at once.
    TDeviceSchedule t;
    t.Follow(Tablets(1), 0);
    Learn(t, 0);
    ASSERT_EQ(t.Due(0), QList<TStart>({{0, TJob::Screenshot}}));
    ASSERT_TRUE(t.Ended(0, TJob::Screenshot, TEnd::Answered, 5).Use);
    t.ExecRefused(0, 5);
    EXPECT_EQ(t.Due(5), QList<TStart>({{0, TJob::ScreenshotToFile}}));
}

TEST(DeviceSchedule, RequestsAndScreenshotsInFlightStayWithinTheirBounds)
{
    TDeviceSchedule s;
    s.Follow(Tablets(200), 0);
    // Details of 200 new tablets: 128 at once, the others as places free up.
    QList<TStart> due = s.Due(0);
    EXPECT_EQ(due.size(), TDeviceSchedule::kMaxRequestsInFlight);
    EXPECT_EQ(s.InFlight(), TDeviceSchedule::kMaxRequestsInFlight);
    EXPECT_EQ(s.WakeIn(0), -1);  // an end brings the next one
    s.Ended(due[0].Id, TJob::Details, TEnd::Answered, 0);
    s.DetailsRead(due[0].Id, true, true, 30, 0);
    EXPECT_EQ(s.Due(0).size(), 1);
    EXPECT_EQ(s.InFlight(), TDeviceSchedule::kMaxRequestsInFlight);

    // 100 tablets that know their details: 32 screenshots at once.
    TDeviceSchedule shots;
    shots.Follow(Tablets(100), 0);
    Learn(shots, 0);
    due = shots.Due(0);
    EXPECT_EQ(due.size(), TDeviceSchedule::kMaxScreenshotsInFlight);
    EXPECT_EQ(shots.ShotsInFlight(), TDeviceSchedule::kMaxScreenshotsInFlight);
    // Places full: screenshots waiting for one are no reason to wake (the timer would
    // spin); the battery is.
    EXPECT_EQ(shots.WakeIn(0), TDeviceSchedule::kBatteryIntervalMs);
    // An answered screenshot keeps its place until its picture is composed.
    shots.Ended(due[0].Id, TJob::Screenshot, TEnd::Answered, 10);
    shots.ShotDecoding(due[0].Id, 1000);
    EXPECT_TRUE(shots.Due(10).isEmpty());
    shots.ShotFinished(due[0].Id, true, false, 10);
    EXPECT_EQ(shots.ShotsInFlight(), TDeviceSchedule::kMaxScreenshotsInFlight - 1);
    EXPECT_EQ(shots.Due(10).size(), 1);
    EXPECT_EQ(shots.ShotsInFlight(), TDeviceSchedule::kMaxScreenshotsInFlight);
}

TEST(DeviceSchedule, ATabletThatLeavesTakesItsRequestAndItsPlaceWithIt)
{
    TDeviceSchedule s;
    s.Follow(Tablets(3), 0);
    Learn(s, 0);
    ASSERT_EQ(s.Due(0).size(), 3);
    ASSERT_EQ(s.ShotsInFlight(), 3);
    // Tablet 1 leaves with its screenshot running; tablet 2 leaves while its picture
    // is decoded; tablet 1 comes back under a new record (id 7).
    s.Ended(2, TJob::Screenshot, TEnd::Answered, 0);
    s.ShotDecoding(2, 1000);
    QList<TDeviceSchedule::TTablet> now = Tablets(1);
    now.append({7, dcReady, false});
    EXPECT_EQ(s.Follow(now, 50), QList<int>({1}));
    EXPECT_EQ(s.ShotsInFlight(), 1);
    EXPECT_FALSE(s.Find(1));
    EXPECT_FALSE(s.Find(2));
    // Their ends come later and are of no use.
    EXPECT_FALSE(s.Ended(1, TJob::Screenshot, TEnd::Cancelled, 60).Use);
    EXPECT_FALSE(s.ShotFinished(2, true, false, 60));
    EXPECT_EQ(s.InFlight(), 1);
    // The new record is a new tablet: its details first.
    EXPECT_EQ(s.Due(60), QList<TStart>({{7, TJob::Details}}));
}

TEST(DeviceSchedule, ATabletThatCannotTakeRequestsIsLeftAloneUntilItIsReadyAgain)
{
    TDeviceSchedule s;
    s.Follow(Tablets(1), 0);
    Learn(s, 0);
    ASSERT_EQ(s.Due(0), QList<TStart>({{0, TJob::Screenshot}}));
    // Unauthorized while its screenshot runs: the request is of no use.
    EXPECT_TRUE(s.SetConnection(0, dcUnauthorized, 10));
    EXPECT_EQ(s.ShotsInFlight(), 0);
    EXPECT_FALSE(s.Ended(0, TJob::Screenshot, TEnd::Cancelled, 20).Use);
    EXPECT_TRUE(s.Due(kMinute).isEmpty());
    EXPECT_EQ(s.WakeIn(kMinute), -1);
    // Ready again: learnt afresh at once.
    EXPECT_FALSE(s.SetConnection(0, dcReady, kMinute));
    EXPECT_EQ(s.Due(kMinute), QList<TStart>({{0, TJob::Features}}));
    // Between ready and not responding nothing is cancelled or forgotten.
    EXPECT_FALSE(s.SetConnection(0, dcNotResponding, kMinute));
    EXPECT_EQ(s.Find(0)->Running, TJob::Features);
}

TEST(DeviceSchedule, ARoundEndsWhenEveryReadyRespondingTabletHadAScreenshot)
{
    TDeviceSchedule s;
    QList<TDeviceSchedule::TTablet> tablets = Tablets(2);
    tablets.append({2, dcOffline, false});  // not ready: holds up no round
    s.Follow(tablets, 0);
    Learn(s, 0);
    ASSERT_EQ(s.Due(0).size(), 2);
    s.Ended(0, TJob::Screenshot, TEnd::Answered, 0);
    EXPECT_FALSE(s.ShotFinished(0, true, false, 0));
    s.Ended(1, TJob::Screenshot, TEnd::Answered, 0);
    EXPECT_TRUE(s.ShotFinished(1, false, false, 0));  // a failed one counts too
    // The next round starts from nothing.
    TakeShot(s, 0, 1000);
    EXPECT_TRUE(s.Find(0)->ShotThisRound);
    EXPECT_FALSE(s.Find(1)->ShotThisRound);
}

TEST(DeviceSchedule, AStopAbandonsEveryRunningRequest)
{
    TDeviceSchedule s;
    s.Follow(Tablets(3), 0);
    Learn(s, 0);
    ASSERT_EQ(s.Due(0).size(), 3);
    s.Ended(0, TJob::Screenshot, TEnd::Answered, 0);
    s.ShotDecoding(0, 1000);
    QList<int> abandoned = s.Abandon();
    std::sort(abandoned.begin(), abandoned.end());
    EXPECT_EQ(abandoned, QList<int>({1, 2}));
    EXPECT_EQ(s.ShotsInFlight(), 0);
    EXPECT_FALSE(s.Ended(1, TJob::Screenshot, TEnd::Cancelled, 5).Use);
    EXPECT_FALSE(s.Ended(2, TJob::Screenshot, TEnd::Answered, 5).Use);
    EXPECT_EQ(s.InFlight(), 0);
}

// A tablet's picture interval from its link's budget (here 4 MB/s), its tile's view
// and the size of its recent pictures.
TEST(DeviceSchedule, TheScreenshotPaceSharesTheLinksBudgetByTheTilesInView)
{
    constexpr qint64 kBudget = 4000 * 1000;
    constexpr qint64 kMb = 1000 * 1000;
    const struct
    {
        const char* name;
        TShotPace pace;
        qint64 intervalMs;
    } cases[] = {
        {"alone on its link: never more often than once a second", {kBudget, false, 1, TTileView::Large, kMb}, 1000},
        {"sixteen large tiles of 1 MB share 4 MB/s", {kBudget, false, 16, TTileView::Large, kMb}, 4000},
        {"before its first picture it counts as 1 MB", {kBudget, false, 16, TTileView::Large, 0}, 4000},
        {"a large tile beside eight compact ones", {kBudget, false, 12, TTileView::Large, kMb}, 3000},
        {"a compact tile takes half a large one's share", {kBudget, false, 12, TTileView::Compact, kMb}, 6000},
        {"transfers on the link: an eighth of the budget", {kBudget, true, 4, TTileView::Large, kMb}, 8000},
        {"small pictures come at the fastest pace", {kBudget, false, 16, TTileView::Large, 60 * 1000}, 1000},
        {"out of view: rarely, whatever the link allows", {kBudget, false, 1, TTileView::Hidden, 1000}, 60000},
        {"never more rarely than a hidden tile", {kBudget, true, 16, TTileView::Large, 3 * kMb}, 60000},
        {"a link weight left at 0 counts the tablet itself", {kBudget, false, 0, TTileView::Large, 8 * kMb}, 2000},
        {"no budget", {0, false, 16, TTileView::Large, kMb}, 60000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDeviceSchedule::ShotIntervalMs(c.pace), c.intervalMs) << c.name;
}

TEST(DeviceSchedule, RecentPictureSizeFollowsAChangeOfScreenWithinAFewPictures)
{
    EXPECT_EQ(TDeviceSchedule::RecentShotBytes(0, 900000), 900000);  // the first one as it is
    qint64 recent = 1000000;
    for (int i = 0; i < 8; ++i)
        recent = TDeviceSchedule::RecentShotBytes(recent, 100000);
    EXPECT_LT(recent, 200000);
    EXPECT_GT(TDeviceSchedule::RecentShotBytes(1000000, 100000), 500000);  // one small picture is no trend
}
