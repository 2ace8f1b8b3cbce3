// Tile pictures on pixels: where the turned screenshot lands, the badge, the
// texts, the default pictures and the drawing helpers.
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "usb/DeviceNumbers.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QSet>

#include "TestSupport.h"
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QColor kBackground(128, 128, 128);

// A uniform picture in place of the default one, so untouched pixels are easy to tell.
QImage PlainDefault()
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    return image;
}

// A screenshot whose top half is red and bottom half blue (before turning).
QString WriteShot(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage shot(width, height, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    QPainter(&shot).fillRect(0, 0, width, height / 2, Qt::red);
    const QString file = dir.filePath(name);
    EXPECT_TRUE(shot.save(file, "PNG")) << file.toStdString();
    return file;
}

bool IsBackground(QRgb px)
{
    return QColor(px) == kBackground;
}

// Bounding box of the pixels that differ from the background inside area.
QRect InkBox(const QImage& image, const QRect& area, bool (*isBlank)(QRgb) = IsBackground)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!isBlank(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The area the screenshot can reach, clear of the badge (top left) and the texts (below).
const QRect kShotArea(0, 0, kTileSize, 130);
const QRect kBadge(3, 6, 33, 25);

QRect ShotBox(const QImage& tile)
{
    QRect box;
    for (int y = kShotArea.top(); y <= kShotArea.bottom(); ++y)
        for (int x = kShotArea.left(); x <= kShotArea.right(); ++x)
            if (!kBadge.contains(x, y) && !IsBackground(tile.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool IsWhite(QRgb px)
{
    return qRed(px) > 245 && qGreen(px) > 245 && qBlue(px) > 245;
}

bool IsLight(QRgb px)
{
    return qGray(px) > 200;
}

bool IsDark(QRgb px)
{
    return qGray(px) < 80;
}

int CountIf(const QImage& image, const QRect& area, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(TileGeometry, ScreenshotFitsTheScreenArea)
{
    struct Case
    {
        int w, h;  // after turning
        bool centre;
        QRect expected;
    };
    const Case cases[] = {
        {1280, 800, true, {23, 24, 138, 86}},
        {500, 500, true, {42, 17, 100, 100}},
        {1024, 768, true, {23, 15, 138, 104}},  // 103.5 rounds to the even 104, and overflows by 2 rows
        {1280, 800, false, {23, 17, 138, 86}},
        {720, 1280, true, {64, 17, 56, 100}},   // 56.25: a landscape screenshot after turning
        {1000, 725, true, {23, 17, 138, 100}},  // 100.05 rounds to 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceScreenRect(c.w, c.h, c.centre), c.expected) << c.w << "x" << c.h;
}

TEST(MakeDeviceImage, TurnedScreenshotLandsOnItsRectangle)
{
    QTemporaryDir dir;
    struct Case
    {
        int w, h;  // the screenshot as the tablet took it
        QRect expected;
    };
    const Case cases[] = {
        {800, 1280, {23, 24, 138, 86}},
        {600, 600, {42, 17, 100, 100}},
        {768, 1024, {23, 15, 138, 104}},
    };
    for (const Case& c : cases) {
        const QString file = WriteShot(dir, QStringLiteral("shot%1x%2.png").arg(c.w).arg(c.h), c.w, c.h);
        const QImage tile = MakeDeviceImage(file, PlainDefault(), true, {});
        ASSERT_FALSE(tile.isNull());
        ASSERT_EQ(tile.size(), QSize(kTileSize, kTileSize));
        EXPECT_EQ(ShotBox(tile), c.expected) << c.w << "x" << c.h;
        // A quarter turn counter-clockwise: the top (red) of the screenshot is now at the left.
        const QRect r = c.expected;
        if (r.width() > r.height()) {
            EXPECT_EQ(QColor(tile.pixel(r.left() + 5, r.center().y())), QColor(Qt::red));
            EXPECT_EQ(QColor(tile.pixel(r.right() - 5, r.center().y())), QColor(Qt::blue));
        }
    }
}

TEST(MakeDeviceImage, StreamedBytesLandWhereTheFileDoes)
{
    QTemporaryDir dir;
    for (const QSize size : {QSize(800, 1280), QSize(600, 600), QSize(768, 1024), QSize(1920, 1200)}) {
        const QString file = WriteShot(dir, QStringLiteral("s%1.png").arg(size.width()), size.width(), size.height());
        const QByteArray bytes = testsupport::ReadAll(file);
        const QImage fromFile = MakeDeviceImage(file, PlainDefault(), true, {"3", "N", "5"});
        const QImage fromBytes = MakeDeviceImageFromData(bytes, PlainDefault(), true, {"3", "N", "5"});
        ASSERT_FALSE(fromBytes.isNull()) << size.width();
        EXPECT_EQ(ShotBox(fromBytes), ShotBox(fromFile)) << size.width();
        // Scaled before turning instead of after: the same picture up to rounding.
        const QRect r = ShotBox(fromFile);
        EXPECT_EQ(QColor(fromBytes.pixel(r.left() + 5, r.center().y())),
                  QColor(fromFile.pixel(r.left() + 5, r.center().y())));
        EXPECT_EQ(fromBytes.copy(0, 130, kTileSize, 50), fromFile.copy(0, 130, kTileSize, 50));  // texts alike
    }
    EXPECT_TRUE(MakeDeviceImageFromData("not a picture", PlainDefault(), true, {}).isNull());
    EXPECT_TRUE(MakeDeviceImageFromData({}, PlainDefault(), true, {}).isNull());
    // A picture cut off in the middle of its data is no tile either.
    const QByteArray whole = testsupport::ReadAll(WriteShot(dir, "cut.png", 800, 1280));
    EXPECT_TRUE(MakeDeviceImageFromData(whole.left(whole.size() / 3), PlainDefault(), true, {}).isNull());
}

TEST(StateTile, TheStateIsDrawnWhereTheScreenshotGoesInBothLanguages)
{
    const TDeviceConnection states[] = {dcUnauthorized,  dcOffline,       dcRecovery, dcSideload,
                                        dcNoPermissions, dcNotResponding, dcOther};
    for (const TTileLanguage language : {TTileLanguage::Chinese, TTileLanguage::English}) {
        const QImage background = CreateDefaultDeviceImage(language);
        const TTileStateTexts texts = BuiltInTileStateTexts(language);
        QSet<QRgb> colours;
        for (const TDeviceConnection state : states) {
            SCOPED_TRACE(int(state));
            const QImage tile = MakeStateTile(background, {state, "bootloader", 0x18d1}, texts, {"4", "", ""});
            ASSERT_EQ(tile.size(), QSize(kTileSize, kTileSize));
            // The screen is no longer the dark default one, but a colour of the state
            // with light text on it.
            const QRect inner = kTileScreenArea.adjusted(12, 12, -3, -3);  // clear of the badge
            auto isDefaultScreen = [](QRgb px) { return qGray(px) < 45; };
            EXPECT_EQ(CountIf(background, inner, isDefaultScreen), inner.width() * inner.height());
            EXPECT_EQ(CountIf(tile, inner, isDefaultScreen), 0);
            EXPECT_GT(CountIf(tile, inner, IsLight), 40);
            colours.insert(tile.pixel(kTileScreenArea.left() + 3, kTileScreenArea.bottom() - 3));
            // Details stays; Location is drawn disabled (lighter: no key reaches such a
            // tablet); the badge is drawn.
            EXPECT_EQ(tile.copy(kTileDetailedButton), background.copy(kTileDetailedButton));
            EXPECT_GT(CountIf(tile, kTileLocationButton, IsLight),
                      CountIf(background, kTileLocationButton, IsLight) + kTileLocationButton.width() * 2);
            EXPECT_GT(CountIf(tile, QRect(9, 12, 21, 13), IsDark), 5);
            // Nothing outside the tile's screen but texts and badge: the edges match.
            EXPECT_EQ(tile.copy(0, 0, kTileSize, 4), background.copy(0, 0, kTileSize, 4));
            // No lone "%" for a tablet without battery level.
            EXPECT_EQ(tile.copy(34, 152, 36, 22), background.copy(34, 152, 36, 22));
        }
        EXPECT_GE(colours.size(), 3);  // waiting, broken and other modes look different
    }
    // A ready tablet has no state to draw.
    QImage image = CreateDefaultDeviceImage(TTileLanguage::English);
    const QImage before = image;
    QPainter p(&image);
    DrawTileState(p, kTileScreenArea, {dcReady, "device", 0}, BuiltInTileStateTexts(TTileLanguage::English));
    p.end();
    EXPECT_EQ(image, before);
}

TEST(StateTile, TextsNameTheVendorAndTheStateAdbGave)
{
    const TTileStateTexts texts = BuiltInTileStateTexts(TTileLanguage::English);
    EXPECT_EQ(TileStateText({dcNoPermissions, "no permissions (x)", 0x2207}, texts).Hint,
              "udev rule missing:\nidVendor 2207");
    EXPECT_EQ(TileStateText({dcNoPermissions, "no permissions", 0}, texts).Hint, "udev rule missing:\nidVendor ????");
    EXPECT_EQ(TileStateText({dcOther, "bootloader", 0}, texts).Hint, "adb state: bootloader");
    EXPECT_EQ(TileStateText({dcUnauthorized, "unauthorized", 0}, texts).Hint, "Allow USB debugging on the tablet");
    EXPECT_EQ(TileStateText({dcUnauthorized, "unauthorized", 0}, BuiltInTileStateTexts(TTileLanguage::Chinese)).Hint,
              QString::fromUtf8("请在平板上允许 USB 调试"));
}

TEST(MakeDeviceImage, OnlyReadableJpgAndPngFilesAreComposed)
{
    QTemporaryDir dir;
    QImage shot(40, 60, QImage::Format_RGB32);
    shot.fill(Qt::green);
    ASSERT_TRUE(shot.save(dir.filePath("a.bmp"), "BMP"));
    ASSERT_TRUE(shot.save(dir.filePath("b.PNG"), "PNG"));
    ASSERT_TRUE(shot.save(dir.filePath("c.jpg"), "JPG"));
    ASSERT_TRUE(shot.save(dir.filePath("png-in-disguise.bmp"), "PNG"));
    QFile broken(dir.filePath("d.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    EXPECT_TRUE(MakeDeviceImage(dir.filePath("a.bmp"), PlainDefault(), true, {}).isNull());
    EXPECT_TRUE(MakeDeviceImage(dir.filePath("png-in-disguise.bmp"), PlainDefault(), true, {}).isNull());
    EXPECT_TRUE(MakeDeviceImage(dir.filePath("d.png"), PlainDefault(), true, {}).isNull());
    EXPECT_TRUE(MakeDeviceImage(dir.filePath("missing.png"), PlainDefault(), true, {}).isNull());
    EXPECT_FALSE(MakeDeviceImage(dir.filePath("b.PNG"), PlainDefault(), true, {}).isNull());
    EXPECT_FALSE(MakeDeviceImage(dir.filePath("c.jpg"), PlainDefault(), true, {}).isNull());
}

TEST(MakeDeviceImage, BadgeIsEmptyWithoutNumber)
{
    QTemporaryDir dir;
    const QString file = WriteShot(dir, "s.png", 800, 1280);
    const QRect inside(9, 12, 21, 13);  // within the badge's white fill
    const QImage empty = MakeDeviceImage(file, PlainDefault(), true, {});
    EXPECT_EQ(CountIf(empty, inside, IsDark), 0);
    EXPECT_EQ(CountIf(empty, inside, IsWhite), inside.width() * inside.height());
    // The outline is black all round (the outer half of the 2-pixel pen).
    EXPECT_TRUE(IsDark(empty.pixel(4, 18)));
    EXPECT_TRUE(IsDark(empty.pixel(19, 7)));

    const QImage numbered = MakeDeviceImage(file, PlainDefault(), true, {"12", "", ""});
    const QRect ink = InkBox(numbered, inside, IsWhite);
    EXPECT_GT(CountIf(numbered, inside, IsDark), 10);
    // Centred in the badge: about as much room on the left as on the right.
    EXPECT_LE(std::abs((ink.left() - 5) - (33 - ink.right())), 3) << ink.left() << ".." << ink.right();
}

TEST(MakeDeviceImage, NameAndBatteryStartAtTheirPoints)
{
    QTemporaryDir dir;
    const QString file = WriteShot(dir, "s.png", 800, 1280);
    QImage base = PlainDefault();
    base.fill(Qt::white);
    const QImage tile = MakeDeviceImage(file, base, true, {"", "Lenovo-TB-X606F", "87"});
    const QRect name = InkBox(tile, QRect(0, 128, kTileSize, 24), IsWhite);
    const QRect battery = InkBox(tile, QRect(0, 152, 70, 28), IsWhite);
    ASSERT_FALSE(name.isEmpty());
    ASSERT_FALSE(battery.isEmpty());
    EXPECT_GE(name.left(), 8);
    EXPECT_LE(name.left(), 11);
    EXPECT_GE(name.top(), 131);
    EXPECT_LE(name.bottom(), 150);
    EXPECT_GE(battery.left(), 34);
    EXPECT_LE(battery.left(), 37);
    EXPECT_GE(battery.top(), 154);
    // "87%" in 12 pt: wider than a couple of digits' width, narrower than the buttons' start.
    EXPECT_GT(battery.width(), 15);
    EXPECT_LT(battery.right(), 72);
}

TEST(MakeDeviceImage, TheRegistryTakesTheBadgeFromTheNumberDictionary)
{
    QTemporaryDir dir;
    const QString file = WriteShot(dir, "s.png", 800, 1280);
    TDeviceInfo info;
    info.DeviceId = QStringLiteral("badge-test-serial");
    const QRect inside(9, 12, 21, 13);
    g_DeviceNumbers.Set({info.DeviceId, QStringLiteral("7")});
    EXPECT_GT(CountIf(TDevice::MakeDeviceImage(file, PlainDefault(), true, info), inside, IsDark), 5);
    g_DeviceNumbers.Clear();
    EXPECT_EQ(CountIf(TDevice::MakeDeviceImage(file, PlainDefault(), true, info), inside, IsDark), 0);
}

TEST(TileFonts, CalibriResolvesToCarlitoAndChineseToNotoSansCjkSc)
{
    EXPECT_EQ(QFontInfo(TileFont(12, false)).family(), QStringLiteral("Carlito"));
    QFont cjk;
    cjk.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    EXPECT_EQ(QFontInfo(cjk).family(), QStringLiteral("Noto Sans CJK SC"));
}

TEST(DefaultTile, DrawnToTheAreasOfThePicture)
{
    const QImage cn = CreateDefaultDeviceImage(TTileLanguage::Chinese);
    const QImage en = CreateDefaultDeviceImage(TTileLanguage::English);
    for (const QImage* image : {&cn, &en}) {
        ASSERT_EQ(image->size(), QSize(kTileSize, kTileSize));
        // The dark screen fills its area (corners rounded) and stops at its edges.
        const QRect inner = kTileScreenArea.adjusted(3, 3, -3, -3);
        EXPECT_EQ(CountIf(*image, inner, IsDark), inner.width() * inner.height());
        for (const QPoint p : {QPoint(22, 60), QPoint(161, 60), QPoint(90, 15), QPoint(90, 118)})
            EXPECT_FALSE(IsDark(image->pixel(p))) << p.x() << "," << p.y();
        // White around the tablet, the battery symbol inked inside its box.
        EXPECT_TRUE(IsWhite(image->pixel(2, 2)));
        const QRect battery = InkBox(*image, QRect(0, 140, 70, 40), IsWhite);
        EXPECT_TRUE(kTileBatterySymbol.adjusted(-1, -1, 25, 1).contains(battery)) << battery.x() << "," << battery.y();
        EXPECT_LE(battery.left(), 8);
        // Two blue buttons with white captions.
        for (const QRect& button : {kTileLocationButton, kTileDetailedButton}) {
            const QRect box = InkBox(*image, button.adjusted(-4, -4, 2, 3), IsWhite);
            EXPECT_EQ(box, button);
            const QColor middle(image->pixel(button.left() + 3, button.center().y()));
            EXPECT_GT(middle.blue(), 200);
            EXPECT_LT(middle.red(), 100);
            EXPECT_GT(CountIf(*image, button.adjusted(3, 3, -3, -3), IsLight), 15);
        }
    }
    // The captions differ between the languages; everything else is the same.
    EXPECT_NE(cn.copy(kTileLocationButton), en.copy(kTileLocationButton));
    EXPECT_NE(cn.copy(kTileDetailedButton), en.copy(kTileDetailedButton));
    EXPECT_EQ(cn.copy(0, 0, kTileSize, 150), en.copy(0, 0, kTileSize, 150));
}

TEST(DrawingHelpers, ColorToARGB)
{
    EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u);  // red in the lowest byte
    EXPECT_EQ(ColorToARGB(0x123456), 0xFF563412u);
    EXPECT_EQ(ColorToARGB(0xAB000000), 0xFF000000u);
}

TEST(DrawingHelpers, RoundRectPathAndFillOverOutline)
{
    const QPainterPath path = CreateRoundRectPath(5, 8, 28, 20, 8);
    EXPECT_EQ(path.boundingRect(), QRectF(5, 8, 28, 20));
    EXPECT_TRUE(path.contains(QPointF(19, 18)));
    EXPECT_FALSE(path.contains(QPointF(5.5, 8.5)));         // the rounded corner is cut off
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(5, 16));  // starts at the top-left arc

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawRoundRect(p, 0x000000, 0xFFFFFF, 5, 8, 33, 28, 8, 2, true);
    p.end();
    // The fill is drawn after the 2-pixel outline and covers its inner half.
    EXPECT_TRUE(IsDark(image.pixel(4, 18)));
    EXPECT_TRUE(IsWhite(image.pixel(5, 18)));
    EXPECT_TRUE(IsDark(image.pixel(19, 7)));
    EXPECT_TRUE(IsWhite(image.pixel(19, 8)));
}
