// The order in which tablets' steps are let in across USB links.
#include "tasks/LinkAdmission.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Tablets 1..count on hubs of `perHub` in number order ("hub1" holds 1..perHub).
QList<TAdmissionItem> OnHubs(int count, int perHub, bool transfer = true)
{
    QList<TAdmissionItem> items;
    for (int n = 1; n <= count; ++n)
        items.append({QStringLiteral("t%1").arg(n), QStringLiteral("hub%1").arg((n - 1) / perHub + 1), n, transfer});
    return items;
}

TAdmissionItem Tablet(int number, const QString& link, bool transfer = true)
{
    return {QStringLiteral("t%1").arg(number), link, number, transfer};
}

// Takes steps until none may begin; the tablets in the order they were let in.
QStringList TakeAll(TLinkAdmission& admission)
{
    QStringList taken;
    while (const auto item = admission.Take())
        taken.append(item->Tablet);
    return taken;
}

}  // namespace

TEST(LinkAdmission, TheFirstStepsSpreadAcrossLinksWithinTheBounds)
{
    QList<TAdmissionItem> unknown = OnHubs(4, 16);
    // Network tablets without a place in the USB tree: a link each, no number.
    for (const char* serial : {"10.0.0.7:5555", "10.0.0.5:5555"})
        unknown.append({QString::fromLatin1(serial), QStringLiteral("serial:") + serial, 0, true});

    QList<TAdmissionItem> mixed;
    for (int n : {4, 1, 6, 2, 5, 3})  // offered out of order: taken in number order
        mixed.append(Tablet(n, QStringLiteral("hub1"), n <= 4));

    const struct
    {
        const char* Name;
        int Threads;
        int PerLink;
        QList<TAdmissionItem> Items;
        QStringList Taken;
    } cases[] = {
        {"one hub: its share, not the thread count", 10, 3, OnHubs(16, 16), {"t1", "t2", "t3"}},
        {"seven hubs: round-robin up to the thread count",
         10,
         3,
         OnHubs(100, 16),
         {"t1", "t17", "t33", "t49", "t65", "t81", "t97", "t2", "t18", "t34"}},
        {"seven hubs, room for all: three per hub", 30, 3, OnHubs(100, 16), {"t1",  "t17", "t33", "t49", "t65", "t81",
                                                                             "t97", "t2",  "t18", "t34", "t50", "t66",
                                                                             "t82", "t98", "t3",  "t19", "t35", "t51",
                                                                             "t67", "t83", "t99"}},
        {"unknown links are links of their own", 10, 1, unknown, {"t1", "10.0.0.7:5555", "10.0.0.5:5555"}},
        {"short steps take no link place", 10, 3, mixed, {"t1", "t2", "t3", "t5", "t6"}},
        {"short steps still take a thread", 2, 3, OnHubs(8, 4, false), {"t1", "t5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkAdmission admission(c.Threads, c.PerLink);
        for (const TAdmissionItem& item : c.Items)
            admission.Offer(item);
        EXPECT_EQ(TakeAll(admission), c.Taken);
        EXPECT_EQ(admission.Running(), c.Taken.size());
        EXPECT_EQ(admission.Waiting(), c.Items.size() - c.Taken.size());
    }
}

TEST(LinkAdmission, AFreedPlaceGoesToTheNextTabletOfThatLinkWhileOtherLinksKeepTheirs)
{
    TLinkAdmission admission(10, 2);
    for (const TAdmissionItem& item : OnHubs(12, 4))  // hub1: 1-4, hub2: 5-8, hub3: 9-12
        admission.Offer(item);
    EXPECT_EQ(TakeAll(admission), QStringList({"t1", "t5", "t9", "t2", "t6", "t10"}));
    EXPECT_EQ(admission.BusyLinks(), 3);

    // t6's transfer ends and its next step is a transfer again: by its number it
    // goes before t7, which has waited longer.
    admission.Release(QStringLiteral("t6"));
    admission.Offer(Tablet(6, QStringLiteral("hub2")));
    EXPECT_EQ(TakeAll(admission), QStringList({"t6"}));
    admission.Release(QStringLiteral("t5"));
    EXPECT_EQ(TakeAll(admission), QStringList({"t7"}));

    // A tablet withdrawn while waiting (its batch was cancelled) is never let in.
    admission.Withdraw(QStringLiteral("t3"));
    admission.Release(QStringLiteral("t1"));
    EXPECT_EQ(TakeAll(admission), QStringList({"t4"}));
    EXPECT_EQ(admission.TransfersOn(QStringLiteral("hub1")), 2);

    // A link with nothing at work is no longer busy.
    for (const char* tablet : {"t9", "t10"})
        admission.Release(QString::fromLatin1(tablet));
    admission.Withdraw(QStringLiteral("t11"));
    admission.Withdraw(QStringLiteral("t12"));
    EXPECT_EQ(admission.BusyLinks(), 2);
    EXPECT_EQ(admission.Running(), 4);
}

TEST(LinkAdmission, ATabletUnderWayGoesOnBeforeTabletsThatHaveNotBegun)
{
    // Every tablet a link of its own (no USB tree), two threads: the freed thread goes
    // to the tablet whose next step waits, not round the links to a new tablet, so
    // tablets finish, and come free, one after the other.
    TLinkAdmission admission(2, 3);
    for (int n = 1; n <= 4; ++n)
        admission.Offer(Tablet(n, QStringLiteral("serial:t%1").arg(n)));
    EXPECT_EQ(TakeAll(admission), QStringList({"t1", "t2"}));
    admission.Release(QStringLiteral("t1"));
    TAdmissionItem next = Tablet(1, QStringLiteral("serial:t1"));
    next.Started = true;
    admission.Offer(next);
    EXPECT_EQ(TakeAll(admission), QStringList({"t1"}));

    // One that may not go yet (its link is full) leaves the place to the others.
    TLinkAdmission hubs(3, 1);
    for (const TAdmissionItem& item : OnHubs(4, 2))  // hub1: 1-2, hub2: 3-4
        hubs.Offer(item);
    EXPECT_EQ(TakeAll(hubs), QStringList({"t1", "t3"}));
    TAdmissionItem waiting = Tablet(9, QStringLiteral("hub1"));
    waiting.Tablet = QStringLiteral("t9");
    waiting.Started = true;
    hubs.Offer(waiting);
    EXPECT_TRUE(TakeAll(hubs).isEmpty());
    hubs.Release(QStringLiteral("t1"));
    EXPECT_EQ(TakeAll(hubs), QStringList({"t9"}));
}
