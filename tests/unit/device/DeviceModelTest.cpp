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
