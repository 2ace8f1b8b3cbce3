// Compact tiles show each tablet's latest picture: pictures are scaled down once per
// screenshot and kept per tile, so a new screenshot must replace exactly its own
// tile's picture, however many have come before, and tiles that come and go keep
// theirs.
#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "ui/DeviceTileView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace {

QImage Solid(QColor colour)
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TDeviceTile Tile(const QString& id, int slot)
{
    TDeviceTile t;
    t.DeviceId = id;
    t.NumberText = QString::number(slot + 1);
    t.ImageIndex = slot;
    t.Connection = dcReady;
    return t;
}

// The colour in the middle of a tile's compact picture, as the view paints it.
QString Shown(TDeviceTileView& view, TDeviceListModel& model, const QString& id)
{
    QCoreApplication::processEvents();  // the view lays new rows out later
    const QImage shot = view.viewport()->grab().toImage();
    const QRect picture = TDeviceTileView::CompactPictureRect(view.visualRect(model.index(model.RowOf(id))));
    return shot.pixelColor(picture.center() * shot.devicePixelRatio()).name();
}

}  // namespace

TEST(CompactTiles, EveryTileShowsItsLatestPictureThroughManyScreenshotsAndTilesComingAndGoing)
{
    TDeviceListModel model;
    TDeviceTileView view;
    view.SetCompact(true);
    view.setModel(&model);
    view.resize(800, 400);
    view.show();
    const QStringList ids{"A", "B", "C"};
    for (int i = 0; i < ids.size(); ++i) {
        model.AddTile(Tile(ids[i], i));
        model.SetTileImage(i, Solid(Qt::red));
    }
    for (const QString& id : ids)
        EXPECT_EQ(Shown(view, model, id), QColor(Qt::red).name()) << id.toStdString();

    // Hundreds of screenshots, one tile after the other, each seen by a paint.
    QColor last[3];
    for (int n = 0; n < 300; ++n) {
        const int i = n % 3;
        last[i] = QColor::fromHsv((n * 37) % 360, 255, 255);
        model.SetTileImage(i, Solid(last[i]));
        EXPECT_EQ(Shown(view, model, ids[i]), last[i].name()) << n;
        EXPECT_EQ(Shown(view, model, ids[(i + 1) % 3]), (n >= 2 ? last[(i + 1) % 3] : QColor(Qt::red)).name()) << n;
    }

    // A tablet leaves and comes back as a new tile with a new slot; the others keep theirs.
    ASSERT_TRUE(model.RemoveTile("B"));
    model.AddTile(Tile("B", 7));
    model.SetTileImage(7, Solid(Qt::darkGreen));
    EXPECT_EQ(Shown(view, model, "B"), QColor(Qt::darkGreen).name());
    EXPECT_EQ(Shown(view, model, "A"), last[0].name());
    EXPECT_EQ(Shown(view, model, "C"), last[2].name());
}
