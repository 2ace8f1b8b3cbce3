// Two batches on one tablet: the holds that keep it busy until the last of them gives
// it back, and the turns that let one step at a time work on it.
#include "tasks/BatchThread.h"
#include "device/DeviceReservation.h"
#include "tasks/TabletTurn.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>

namespace {

TDeviceInfoPtr Record(const QString& serial)
{
    auto info = std::make_shared<TDeviceInfo>();
    info->DeviceId = serial;
    return info;
}

}  // namespace

TEST(TabletHolds, ATabletIsIdleOnlyWhenTheLastHolderGivesItBack)
{
    const TDeviceInfoPtr tablet = Record(QStringLiteral("hold-1"));
    const TDeviceInfoPtr other = Record(QStringLiteral("hold-2"));
    {
        // The launch holds the ticked tablets while the operator chooses.
        g_DeviceReservations.Reserve(tablet);
        auto first = std::make_unique<TTabletHolds>(TDeviceList{tablet, other});
        g_DeviceReservations.Release(tablet);  // the launch's hold goes once the batch holds it
        EXPECT_EQ(g_DeviceReservations.Holds(tablet->DeviceId), 1);
        auto second = std::make_unique<TTabletHolds>(TDeviceList{tablet});
        EXPECT_EQ(g_DeviceReservations.Holds(tablet->DeviceId), 2);
        EXPECT_EQ(tablet->DeviceState, dsBusy);

        // The batch that came second ends first: the tablet stays busy.
        second->Release(0);
        second->Release(0);  // given back once only
        second.reset();
        EXPECT_EQ(g_DeviceReservations.Holds(tablet->DeviceId), 1);
        EXPECT_EQ(tablet->DeviceState, dsBusy);

        // The tablet leaves and comes back under a new record while the first batch works.
        const TDeviceInfoPtr again = Record(tablet->DeviceId);
        g_DeviceReservations.Track(again);
        EXPECT_EQ(again->DeviceState, dsBusy);

        first->Release(1);
        EXPECT_EQ(other->DeviceState, dsIdle);
        EXPECT_EQ(tablet->DeviceState, dsBusy);
        first.reset();  // what it still held goes with it
        EXPECT_EQ(g_DeviceReservations.Holds(tablet->DeviceId), 0);
        EXPECT_EQ(tablet->DeviceState, dsIdle);
        EXPECT_EQ(again->DeviceState, dsIdle);
    }
    // A release without a hold takes nothing from anybody else's.
    TTabletHolds third(TDeviceList{other});
    g_DeviceReservations.Release(tablet);
    EXPECT_EQ(g_DeviceReservations.Holds(other->DeviceId), 1);
    third.ReleaseAll();
    EXPECT_EQ(g_DeviceReservations.Holds(other->DeviceId), 0);
    // A record registered for a tablet nobody holds is idle.
    const TDeviceInfoPtr fresh = Record(QStringLiteral("hold-3"));
    g_DeviceReservations.Track(fresh);
    EXPECT_EQ(fresh->DeviceState, dsIdle);
}

TEST(TabletTurns, OneStepAtATimePerTabletAndOthersFree)
{
    const QString tablet = QStringLiteral("turn-1");
    auto running = std::make_unique<TTabletTurn>(tablet);
    ASSERT_TRUE(running->Wait({}));
    // Another tablet is not held up.
    {
        TTabletTurn elsewhere(QStringLiteral("turn-2"));
        EXPECT_TRUE(elsewhere.Wait({}));
    }
    // A step without a tablet never waits.
    TTabletTurn none{QString()};
    EXPECT_TRUE(none.Wait([] { return true; }));

    std::atomic_int second{-1};
    std::unique_ptr<QThread> waiter(QThread::create([&] {
        TTabletTurn next(tablet);
        second = next.Wait({}) ? 1 : 0;
    }));
    waiter->start();
    QThread::msleep(200);
    EXPECT_EQ(second, -1);  // waits while the first step works
    EXPECT_EQ(TTabletTurn::InLine(tablet), 2);
    running.reset();
    ASSERT_TRUE(waiter->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(TTabletTurn::InLine(tablet), 0);  // the line goes with its last step
}

TEST(TabletTurns, AStepThatIsToldToStopLeavesTheLineAtOnce)
{
    const QString tablet = QStringLiteral("turn-3");
    auto running = std::make_unique<TTabletTurn>(tablet);
    ASSERT_TRUE(running->Wait({}));
    std::atomic_bool cancel{false};
    std::atomic_int cancelled{-1};
    std::atomic_int after{-1};
    std::unique_ptr<QThread> stopper(QThread::create([&] {
        TTabletTurn step(tablet);
        cancelled = step.Wait([&] { return cancel.load(); }) ? 1 : 0;
    }));
    stopper->start();
    QThread::msleep(100);
    std::unique_ptr<QThread> later(QThread::create([&] {
        TTabletTurn step(tablet);
        after = step.Wait({}) ? 1 : 0;
    }));
    later->start();
    QThread::msleep(100);
    cancel = true;  // the batch of the waiting step is cancelled while the first still works
    ASSERT_TRUE(stopper->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(after, -1);  // the one behind it still waits for the working step
    running.reset();
    ASSERT_TRUE(later->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(after, 1);
}
