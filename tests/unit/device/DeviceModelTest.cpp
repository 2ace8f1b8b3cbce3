// The tile model: order by number, number changes, pictures by slot, ticks.
#include "device/DeviceModel.h"
#include "foundation/SrsLanguage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

namespace {

// The picture slot is slot and DeviceIndex is ten times it, so a role that reads DeviceIndex can
// be told apart from one that reads ImageIndex (slot 3 gives "30").
TDeviceTile Tile(const QString& id, const QString& number, int slot)
{
    TDeviceTile t;
    t.DeviceId = id;
    t.NumberText = number;
    t.ImageIndex = slot;
    t.DeviceIndex = slot * 10;
    return t;
}

}  // namespace

TEST(DeviceModel, TilesOrderedByNumberThenSerial)
{
    TDeviceListModel model;
    // The tester checks every signal and row change of the model against Qt's model rules and
    // stops the test at the first breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::pair<const char*, const char*> tiles[] = {
        {"S-ten", "10"}, {"S-b", "2"},     {"S-none", ""}, {"S-text", "abc"},
        {"S-a", "2"},    {"S-big", "007"}, {"A-none", ""},
    };
    int slot = 0;
    // slot counts up, so each tile gets its own picture slot 0..6 in the order it was added.
    for (const auto& [id, number] : tiles)
        model.AddTile(Tile(id, number, slot++));
    // Numbers ascending as integers ("007" is 7), equal numbers by serial, the rest after them by serial.
    EXPECT_EQ(model.DeviceIds(), QStringList({"S-a", "S-b", "S-big", "S-ten", "A-none", "S-none", "S-text"}));
}

TEST(DeviceModel, SubItemsAsRoles)
{
    TDeviceListModel model;
    model.AddTile(Tile("R52N50ABCDE", "", 3));
    const QModelIndex idx = model.index(0);
    // The display text is empty; the serial reaches views through DeviceIdRole and the tool tip
    // instead.
    EXPECT_EQ(idx.data(Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(idx.data(TDeviceListModel::DeviceIdRole).toString(), "R52N50ABCDE");
    EXPECT_EQ(idx.data(TDeviceListModel::DeviceIndexTextRole).toString(), "30");
    EXPECT_EQ(idx.data(TDeviceListModel::NumberTextRole).toString(), "");
    EXPECT_EQ(idx.data(TDeviceListModel::ImageIndexRole).toInt(), 3);
    EXPECT_EQ(idx.data(Qt::ToolTipRole).toString(), "R52N50ABCDE");
    // A new tile starts unticked.
    EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST(DeviceModel, NumberChangeKeepsOrderUntilSorted)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.AddTile(Tile("A", "1", 0));
    model.AddTile(Tile("B", "2", 1));
    model.AddTile(Tile("C", "3", 2));
    // A persistent index taken before the number change and the sort shows whether the model moves
    // it along with its row.
    const QPersistentModelIndex a(model.index(0));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Changing the number updates data in place with one dataChanged; rows move only when Sort is
    // called.
    model.SetDeviceNumberText("A", "9");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.DeviceIds(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(model.index(0).data(TDeviceListModel::NumberTextRole).toString(), "9");
    model.Sort();
    // Compared as integers, 9 sorts after 2 and 3.
    EXPECT_EQ(model.DeviceIds(), QStringList({"B", "C", "A"}));
    // A view's current tile follows its tile through the sort.
    EXPECT_EQ(a.row(), 2);
    EXPECT_EQ(a.data(TDeviceListModel::DeviceIdRole).toString(), "A");
}

TEST(DeviceModel, RemoveAndPictureBySlot)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.AddTile(Tile("A", "1", 0));
    model.AddTile(Tile("B", "2", 1));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // SetTileImage is addressed by picture slot, not by row; B holds slot 1.
    EXPECT_TRUE(model.SetTileImage(1, red));
    EXPECT_EQ(model.index(model.RowOf("B")).data(Qt::DecorationRole).value<QImage>(), red);
    EXPECT_FALSE(model.SetTileImage(7, red));  // a slot whose tablet went away
    EXPECT_TRUE(model.RemoveTile("A"));
    // Removing a serial that is no longer there returns false and changes nothing.
    EXPECT_FALSE(model.RemoveTile("A"));
    // Slot 0 belonged to A, which was removed, so no tile takes this picture.
    EXPECT_FALSE(model.SetTileImage(0, red));
    EXPECT_EQ(model.DeviceIds(), QStringList({"B"}));
}

TEST(DeviceModel, Ticks)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Tiles T0..T3 are numbered 1..4 in slots 0..3, so the rows start in the same order.
    for (int i = 0; i < 4; ++i)
        model.AddTile(Tile(QStringLiteral("T%1").arg(i), QString::number(i + 1), i));
    EXPECT_TRUE(model.flags(model.index(0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.GetCheckedCount(), 1);
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T1"}));
    // Inverting flips every tile: T1 becomes unticked and the other three become ticked.
    model.InvertChecked();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T0", "T2", "T3"}));
    model.SetAllChecked(true);
    EXPECT_EQ(model.GetCheckedCount(), 4);
    model.SetAllChecked(false);
    EXPECT_EQ(model.GetCheckedCount(), 0);
    // Ticks stay with their tiles when the order changes.
    model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole);
    model.SetDeviceNumberText("T0", "99");
    // T0 is now 99, the highest number, so the sort moves it to the last row with its tick.
    model.Sort();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T0"}));
    EXPECT_EQ(model.RowOf("T0"), 3);
}

TEST(DeviceModel, OnlyTilesOfReadyTabletsCanBeTicked)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // W waits for USB approval and H does not respond; only R1 and R2 are ready.
    TDeviceTile waiting = Tile("W", "1", 0);
    waiting.Connection = dcUnauthorized;
    TDeviceTile hung = Tile("H", "2", 1);
    hung.Connection = dcNotResponding;
    model.AddTiles({waiting, hung, Tile("R1", "3", 2), Tile("R2", "4", 3)});
    // Both connections that are not ready count as waiting.
    EXPECT_EQ(model.ReadyCount(), 2);
    EXPECT_EQ(model.WaitingCount(), 2);
    // A tile that is not ready loses its checkable flag, so views show it no box to tick.
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(model.index(2)) & Qt::ItemIsUserCheckable);

    // A direct tick, select-all and invert all leave the waiting tiles unticked.
    EXPECT_FALSE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
    model.SetAllChecked(true);
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"R1", "R2"}));
    model.SetAllChecked(false);
    model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole);
    // R1 was ticked and R2, the only other ready tile, was not, so inverting leaves only R2
    // ticked.
    model.InvertChecked();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"R2"}));

    // A ticked tablet that stops being ready loses its tick; ready again, it may be ticked.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QImage state(4, 4, QImage::Format_RGB32);
    state.fill(Qt::red);
    // Addressed by slot 3, which is R2's: the call replaces R2's picture and clears its tick in
    // one dataChanged whose roles include CheckStateRole.
    EXPECT_TRUE(model.SetTileConnection(3, dcOffline, state));
    EXPECT_TRUE(model.CheckedDeviceIds().isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().contains(Qt::CheckStateRole));
    EXPECT_EQ(model.Tile(model.RowOf("R2")).Image, state);
    EXPECT_EQ(model.index(model.RowOf("R2")).data(TDeviceListModel::ConnectionRole).toInt(), int(dcOffline));
    // W, in slot 0, becomes ready and may then be ticked.
    EXPECT_TRUE(model.SetTileConnection(0, dcReady, state));
    EXPECT_TRUE(model.setData(model.index(model.RowOf("W")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.SetTileConnection(99, dcReady, state));  // gone meanwhile
}

// ---- Selection by range, band and state -------------------------------------------------

namespace {

// Six tiles numbered 1..6; tile 3 waits for approval, tile 5 is offline.
struct TRoomModel
{
    // Serials S1..S6 go into slots 0..5, and their numbers ascend, so row i holds S(i+1).
    TRoomModel()
    {
        for (int i = 0; i < 6; ++i) {
            TDeviceTile t = Tile(QStringLiteral("S%1").arg(i + 1), QString::number(i + 1), i);
            t.Connection = i == 2 ? dcUnauthorized : i == 4 ? dcOffline : dcReady;
            model.AddTile(t);
        }
    }
    QStringList Ticked() const { return model.CheckedDeviceIds(); }
    // An activity that finished both of its steps and ended in a failure with a reason.
    TTileActivity Failed() const
    {
        TTileActivity a;
        a.StepCount = 2;
        a.Finished = 2;
        a.Failed = true;
        a.FailureReason = "not enough storage";
        return a;
    }
    // An activity that is busy and running on step 2 of 5, with one step finished.
    TTileActivity Running() const
    {
        TTileActivity a;
        a.Busy = a.Running = true;
        a.StepCount = 5;
        a.StepNo = 2;
        a.Finished = 1;
        a.StepText = "Installing";
        a.StepItem = "reader.apk";
        return a;
    }
    TDeviceListModel model;
};

}  // namespace

TEST(DeviceModelSelection, RangesAndBandsNeverTickATabletThatCannotTakeABatch)
{
    TRoomModel room;
    QAbstractItemModelTester tester(&room.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A range over tiles 2..6 ticks the ready ones only.
    EXPECT_EQ(room.model.CheckRows({1, 2, 3, 4, 5}), 3);
    EXPECT_EQ(room.Ticked(), QStringList({"S2", "S4", "S6"}));
    // Ticking again counts nothing new; rows out of range are ignored.
    EXPECT_EQ(room.model.CheckRows({1, 3, 99, -1}), 0);
    // A band's exact set: what it covers, never the waiting tiles.
    room.model.SetCheckedRows({0, 1, 2});
    // SetCheckedRows replaces every tick. Row 2 is S3, which is waiting, so only rows 0 and 1 end
    // up ticked.
    EXPECT_EQ(room.Ticked(), QStringList({"S1", "S2"}));
    EXPECT_EQ(room.model.CheckedRows(), QSet<int>({0, 1}));
    // An empty set unticks everything.
    room.model.SetCheckedRows({});
    EXPECT_TRUE(room.Ticked().isEmpty());
}

TEST(DeviceModelSelection, SelectFailedAndSelectIdleTickExactlyTheirTablets)
{
    TRoomModel room;
    QHash<QString, TTileActivity> activities;
    activities.insert("S1", room.Failed());
    activities.insert("S2", room.Running());
    activities.insert("S3", room.Failed());  // failed, then lost its approval
    TTileActivity failedStillBusy = room.Running();
    failedStillBusy.Failed = true;
    activities.insert("S4", failedStillBusy);
    room.model.SetActivities(activities);
    // S6 is ticked first, to show that each selection replaces the ticks rather than adding to
    // them.
    room.model.setData(room.model.index(5), Qt::Checked, Qt::CheckStateRole);

    // S1 and S4 carry Failed and S4 is still busy, yet both are ticked. S3 failed too but is not
    // ready, so it is left out.
    room.model.SelectFailed();
    EXPECT_EQ(room.Ticked(), QStringList({"S1", "S4"}));
    // Ticks the ready tablets that are not busy: S1, which has finished, and S6, which has no
    // activity. S2 and S4 are busy, and S3 and S5 are not ready.
    room.model.SelectIdle();
    EXPECT_EQ(room.Ticked(), QStringList({"S1", "S6"}));
}

TEST(DeviceModelActivity, StatesResultsAndTheLowBatteryMark)
{
    TRoomModel room;
    QSignalSpy changed(&room.model, &QAbstractItemModel::dataChanged);
    QHash<QString, TTileActivity> activities{{"S1", room.Running()}, {"S2", room.Failed()}};
    // Busy but not running, at step 0 with no step text, so the tile shows waiting with its
    // finished count.
    TTileActivity waiting = room.Running();
    waiting.Running = false;
    waiting.StepNo = 0;
    waiting.StepText.clear();
    activities.insert("S4", waiting);
    TTileActivity done;
    done.StepCount = 3;
    done.Finished = 3;
    activities.insert("S6", done);
    room.model.SetActivities(activities);
    // Rows 1-2 and 4 and 6 changed: three runs of neighbouring rows.
    EXPECT_EQ(changed.count(), 3);
    changed.clear();
    // The same activities a second time change no row, so nothing is signalled.
    room.model.SetActivities(activities);
    EXPECT_EQ(changed.count(), 0);

    // Row is the model row, with S1..S6 in rows 0..5. S4 in row 3 shows 1/5 although its step
    // number is 0, matching its one finished step. S6 finished all 3 steps without failing, so it
    // reads Ready and Succeeded.
    const struct
    {
        int Row;
        const char* State;
        const char* Result;
        const char* Progress;
    } cases[] = {
        {0, "Installing 2/5", "", "2/5"},
        {1, "Failed: not enough storage", "not enough storage", ""},
        {2, "Waiting for approval", "", ""},
        {3, "Waiting 1/5", "", "1/5"},
        {4, "Offline", "", ""},
        {5, "Ready", "Succeeded", ""},
    };
    for (const auto& c : cases) {
        const QModelIndex idx = room.model.index(c.Row);
        EXPECT_EQ(idx.data(TDeviceListModel::StateTextRole).toString(), c.State) << c.Row;
        EXPECT_EQ(idx.data(TDeviceListModel::ResultTextRole).toString(), c.Result) << c.Row;
        EXPECT_EQ(idx.data(TDeviceListModel::StepProgressRole).toString(), c.Progress) << c.Row;
    }
    // The tool tip names the serial, the step and the failure.
    EXPECT_EQ(room.model.index(0).data(Qt::ToolTipRole).toString(), "S1\nInstalling reader.apk (2/5)");
    EXPECT_EQ(room.model.index(1).data(Qt::ToolTipRole).toString(), "S2\nFailed: not enough storage");

    // Low battery: below the setting, not at it; unknown levels and 0 (off) never.
    room.model.SetTileDetails("S1", "Simfarm-SimTab 10", "14");
    room.model.SetTileDetails("S2", "Simfarm-SimTab 10", "15");
    // An empty battery text counts as an unknown level and is never marked low.
    room.model.SetTileDetails("S3", "Simfarm-SimTab 10", "");
    EXPECT_TRUE(room.model.IsLowBattery(0));
    EXPECT_FALSE(room.model.IsLowBattery(1));
    EXPECT_FALSE(room.model.IsLowBattery(2));
    EXPECT_TRUE(room.model.index(0).data(Qt::ToolTipRole).toString().endsWith("\nLow battery: 14%"));
    // A setting of 0 turns the mark off for every level.
    room.model.SetLowBatteryPercent(0);
    EXPECT_FALSE(room.model.IsLowBattery(0));
    room.model.SetLowBatteryPercent(20);
    // With a threshold of 20, S2's 15 is below it.
    EXPECT_TRUE(room.model.IsLowBattery(1));
}

TEST(DeviceColumns, TheListFollowsTheTilesSortsByValueAndTicksThroughThem)
{
    TDeviceListModel tiles;
    // Presents the tile model's rows as a table and follows the tile model's changes.
    TDeviceColumnsModel columns(&tiles);
    QAbstractItemModelTester tester(&columns, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&columns);
    // Sorting reads SortRole, so numbers and battery levels compare as values rather than as
    // display texts.
    sorted.setSortRole(TDeviceColumnsModel::SortRole);
    const struct
    {
        const char* Id;
        const char* Number;
        const char* Battery;
    } rows[] = {{"S-ten", "10", "9"}, {"S-two", "2", "100"}, {"S-none", "", "55"}};
    int slot = 0;
    for (const auto& r : rows) {
        tiles.AddTile(Tile(r.Id, r.Number, slot++));
        tiles.SetTileDetails(r.Id, "Simfarm-SimTab 10", r.Battery);
    }
    // Collects the display texts of column c in the proxy's sorted order.
    auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < sorted.rowCount(); ++row)
            texts << sorted.index(row, c).data().toString();
        return texts;
    };
    // Numbers as numbers (2 before 10), tablets without one last.
    sorted.sort(TDeviceColumnsModel::colNumber, Qt::AscendingOrder);
    EXPECT_EQ(column(TDeviceColumnsModel::colSerial), QStringList({"S-two", "S-ten", "S-none"}));
    sorted.sort(TDeviceColumnsModel::colBattery, Qt::AscendingOrder);
    // Battery texts gain "%", and 9 sorts before 55 and 100 by value.
    EXPECT_EQ(column(TDeviceColumnsModel::colBattery), QStringList({"9%", "55%", "100%"}));

    // A tick in the list is a tick of the tile; a waiting tablet's is refused.
    const QModelIndex two = columns.index(tiles.RowOf("S-two"), TDeviceColumnsModel::colNumber);
    EXPECT_TRUE(columns.setData(two, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(tiles.CheckedDeviceIds(), QStringList({"S-two"}));
    // SetTileConnection takes a slot, so S-ten's slot is looked up from its row first.
    tiles.SetTileConnection(tiles.Tile(tiles.RowOf("S-ten")).ImageIndex, dcUnauthorized, QImage());
    EXPECT_FALSE(columns.setData(columns.index(tiles.RowOf("S-ten"), 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(columns.flags(columns.index(tiles.RowOf("S-ten"), 0)) & Qt::ItemIsUserCheckable);

    // New tiles, a new order and removals reach the list.
    tiles.AddTile(Tile("S-one", "1", slot++));
    EXPECT_EQ(columns.rowCount(), 4);
    // The number 0 puts S-none ahead of every other tile once the list is sorted by number again.
    tiles.SetDeviceNumberText("S-none", "0");
    tiles.Sort();
    sorted.sort(TDeviceColumnsModel::colNumber, Qt::AscendingOrder);
    EXPECT_EQ(column(TDeviceColumnsModel::colSerial), QStringList({"S-none", "S-one", "S-two", "S-ten"}));
    EXPECT_TRUE(tiles.RemoveTile("S-two"));
    EXPECT_EQ(column(TDeviceColumnsModel::colSerial), QStringList({"S-none", "S-one", "S-ten"}));
    // S-two was the only ticked tile, so removing it leaves no ticks.
    EXPECT_TRUE(tiles.CheckedDeviceIds().isEmpty());
}

// An old picture says how old once it is older than three of its gaps and 10 s, in
// the catalogue's words of either language; a fresh one, and a tablet not ready, say nothing.
TEST(DeviceModel, AnOldPictureSaysHowOld)
{
    // Loads the catalogue from the source tree and installs it as g_SrsLanguage for
    // PictureAgeText; the previous pointer is restored at the end.
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    language.SetLanguage("EN");
    // Text appears only once the age reaches both 10 s and three gaps. With a 20000 ms gap, 59000
    // is below 60000 and 60000 is exactly three gaps; 179000 stays below three 60000 ms gaps.
    const struct
    {
        qint64 AgeMs;
        qint64 GapMs;
        const char* Text;
    } cases[] = {
        {0, 0, ""},
        {9999, 1000, ""},           // at least 10 s
        {10000, 1000, "10 s"},      //
        {12500, 1000, "12 s"},      // whole seconds
        {59000, 20000, ""},         // three gaps of a slow tablet
        {60000, 20000, "1 min"},    //
        {179000, 60000, ""},        // a tile that was out of view
        {3599999, 1000, "59 min"},  //
        {7200000, 1000, "2 h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureAgeText(c.AgeMs, c.GapMs), QString::fromUtf8(c.Text)) << c.AgeMs << " " << c.GapMs;
    language.SetLanguage("CN");
    EXPECT_EQ(PictureAgeText(180000, 1000), QString::fromUtf8("3 分钟前"));

    language.SetLanguage("EN");
    qint64 now = 1000;
    TDeviceListModel model;
    // The model reads time from now, so ages come from the test's own milliseconds.
    model.SetClock([&now] { return now; });
    model.AddTile(Tile("a", "1", 0));
    const QModelIndex a = model.index(0);
    now += 60000;
    EXPECT_EQ(a.data(TDeviceListModel::PictureAgeRole).toString(), "");  // the default picture is no screenshot
    QImage picture(10, 10, QImage::Format_RGB32);
    model.SetTileImage(0, picture);
    now += 2000;
    // Two pictures 2000 ms apart set the gap to 2 s. Three gaps make 6 s, so the 10 s floor is the
    // threshold that applies.
    model.SetTileImage(0, picture);  // pictures 2 s apart
    now += 5999;
    // The age is 5999 ms, still below 10 s.
    EXPECT_EQ(a.data(TDeviceListModel::PictureAgeRole).toString(), "");
    now += 14001;
    // The age is now 20000 ms, past both 10 s and three 2 s gaps, and is shown in whole seconds.
    EXPECT_EQ(a.data(TDeviceListModel::PictureAgeRole).toString(), "20 s");
    // Once the tablet goes offline, its tile shows no age even though its picture keeps getting
    // older.
    model.SetTileConnection(0, dcOffline, picture);
    EXPECT_EQ(a.data(TDeviceListModel::PictureAgeRole).toString(), "");
    // Restores the previous catalogue pointer so later tests see the one they had.
    g_SrsLanguage = saved;
}
