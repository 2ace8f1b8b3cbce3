// The tile model: order by number, number changes, pictures by slot, ticks.
#include "DeviceModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

namespace {

TDeviceTile Tile(const QString& id, const QString& number, int slot)
{
    TDeviceTile t;
    t.DeviceId = id;
    t.NumberText = number;
    t.ImageIndex = slot;
    t.DeviceIndex = slot * 10;
    return t;
}

} // namespace

TEST(DeviceModel, TilesOrderedByNumberThenSerial)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::pair<const char*, const char*> tiles[] = {
        {"S-ten", "10"}, {"S-b", "2"}, {"S-none", ""}, {"S-text", "abc"}, {"S-a", "2"}, {"S-big", "007"}, {"A-none", ""},
    };
    int slot = 0;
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
    EXPECT_EQ(idx.data(Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(idx.data(TDeviceListModel::DeviceIdRole).toString(), "R52N50ABCDE");
    EXPECT_EQ(idx.data(TDeviceListModel::DeviceIndexTextRole).toString(), "30");
    EXPECT_EQ(idx.data(TDeviceListModel::NumberTextRole).toString(), "");
    EXPECT_EQ(idx.data(TDeviceListModel::ImageIndexRole).toInt(), 3);
    EXPECT_EQ(idx.data(Qt::ToolTipRole).toString(), "R52N50ABCDE");
    EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST(DeviceModel, NumberChangeKeepsOrderUntilSorted)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.AddTile(Tile("A", "1", 0));
    model.AddTile(Tile("B", "2", 1));
    model.AddTile(Tile("C", "3", 2));
    const QPersistentModelIndex a(model.index(0));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetDeviceNumberText("A", "9");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.DeviceIds(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(model.index(0).data(TDeviceListModel::NumberTextRole).toString(), "9");
    model.Sort();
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
    EXPECT_TRUE(model.SetTileImage(1, red));
    EXPECT_EQ(model.index(model.RowOf("B")).data(Qt::DecorationRole).value<QImage>(), red);
    EXPECT_FALSE(model.SetTileImage(7, red));  // a slot whose tablet went away
    EXPECT_TRUE(model.RemoveTile("A"));
    EXPECT_FALSE(model.RemoveTile("A"));
    EXPECT_FALSE(model.SetTileImage(0, red));
    EXPECT_EQ(model.DeviceIds(), QStringList({"B"}));
}

TEST(DeviceModel, Ticks)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 4; ++i)
        model.AddTile(Tile(QStringLiteral("T%1").arg(i), QString::number(i + 1), i));
    EXPECT_TRUE(model.flags(model.index(0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.GetCheckedCount(), 1);
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T1"}));
    model.InvertChecked();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T0", "T2", "T3"}));
    model.SetAllChecked(true);
    EXPECT_EQ(model.GetCheckedCount(), 4);
    model.SetAllChecked(false);
    EXPECT_EQ(model.GetCheckedCount(), 0);
    // Ticks stay with their tiles when the order changes.
    model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole);
    model.SetDeviceNumberText("T0", "99");
    model.Sort();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"T0"}));
    EXPECT_EQ(model.RowOf("T0"), 3);
}

TEST(DeviceModel, OnlyTilesOfReadyTabletsCanBeTicked)
{
    TDeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDeviceTile waiting = Tile("W", "1", 0);
    waiting.Connection = dcUnauthorized;
    TDeviceTile hung = Tile("H", "2", 1);
    hung.Connection = dcNotResponding;
    model.AddTiles({waiting, hung, Tile("R1", "3", 2), Tile("R2", "4", 3)});
    EXPECT_EQ(model.ReadyCount(), 2);
    EXPECT_EQ(model.WaitingCount(), 2);
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(model.index(2)) & Qt::ItemIsUserCheckable);

    // A direct tick, select-all and invert all leave the waiting tiles unticked.
    EXPECT_FALSE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
    model.SetAllChecked(true);
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"R1", "R2"}));
    model.SetAllChecked(false);
    model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole);
    model.InvertChecked();
    EXPECT_EQ(model.CheckedDeviceIds(), QStringList({"R2"}));

    // A ticked tablet that stops being ready loses its tick; ready again, it may be ticked.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QImage state(4, 4, QImage::Format_RGB32);
    state.fill(Qt::red);
    EXPECT_TRUE(model.SetTileConnection(3, dcOffline, state));
    EXPECT_TRUE(model.CheckedDeviceIds().isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().contains(Qt::CheckStateRole));
    EXPECT_EQ(model.Tile(model.RowOf("R2")).Image, state);
    EXPECT_EQ(model.index(model.RowOf("R2")).data(TDeviceListModel::ConnectionRole).toInt(), int(dcOffline));
    EXPECT_TRUE(model.SetTileConnection(0, dcReady, state));
    EXPECT_TRUE(model.setData(model.index(model.RowOf("W")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.SetTileConnection(99, dcReady, state));  // gone meanwhile
}
