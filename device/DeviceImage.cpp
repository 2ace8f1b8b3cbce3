/*
 * Draws the tile pictures on QImage: the default tablet picture, tiles made from a screenshot, and
 * tiles that show a tablet's state. Screenshot and state tiles both start from a copy of the
 * default picture that TileBackground sets to 96 dpi, paint into the drawn screen and end with
 * DrawTileTexts for the badge, name and battery. Screenshots are turned a quarter turn and fitted
 * by DeviceScreenRect; the byte path decodes straight to the fitted size. State tiles take a
 * headline and hint from TTileStateTexts, with placeholders filled by TileStateText, and
 * DrawTileState shrinks the fonts until the text fits. Coordinates are fixed pixels of the 180 by
 * 180 tile and match kTileScreenArea and the button rectangles.
 */
#include "device/DeviceImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// Tiles are drawn at 96 dots per inch whatever the screen, so point sizes give
// the same pixels everywhere (12 pt = 16 px).
constexpr int kTileDotsPerMeter = 3780;

// Nearest integer, halves to the even neighbour.
int RoundEven(double value)
{
    // std::nearbyint follows the current floating rounding mode; in the default mode 62.5 gives 62
    // and 63.5 gives 64, which sets DeviceScreenRect's fitted sizes.
    return int(std::nearbyint(value));
}

QColor ArgbColor(quint32 color)
{
    return QColor::fromRgba(ColorToARGB(color));
}

// A colour value in the red-lowest byte order ColorToARGB takes.
constexpr quint32 Rgb(int r, int g, int b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}

void PrepareTileImage(QImage& image)
{
    // Both axes get the same density; QFontMetricsF and QPainter read it from the image, so text
    // measured against the tile matches text drawn on it.
    image.setDotsPerMeterX(kTileDotsPerMeter);
    image.setDotsPerMeterY(kTileDotsPerMeter);
}

// Black text on a solid white background, its box's top left corner at (x, y).
void DrawTileText(QPainter& painter, const QFont& font, qreal x, qreal y, const QString& text)
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    // The box spans the text's advance and the full font height, so the white fill hides whatever
    // lies under the line; the baseline then sits one ascent below y.
    const QRectF box(x, y, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

}  // namespace

quint32 ColorToARGB(quint32 color)
{
    // Bits above the blue byte are dropped and alpha is always 255: red 0x1E, green 0x8C and blue
    // 0xFF, passed in as 0x00FF8C1E, give 0xFF1E8CFF.
    const quint32 r = color & 0xff;
    const quint32 g = (color >> 8) & 0xff;
    const quint32 b = (color >> 16) & 0xff;
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

QPainterPath CreateRoundRectPath(qreal x, qreal y, qreal width, qreal height, qreal radius)
{
    // Angles turn clockwise on screen (y down); Qt counts them the other way round.
    const qreal d = 2 * radius;
    QPainterPath path;
    // Starts at the left end of the top-left arc, (x, y + radius); each arcTo joins the previous
    // arc's end to the next arc's start with a straight edge, which draws the four sides.
    path.arcMoveTo(QRectF(x, y, d, d), -180);
    path.arcTo(QRectF(x, y, d, d), -180, -90);
    path.arcTo(QRectF(x + width - d, y, d, d), -270, -90);
    path.arcTo(QRectF(x + width - d, y + height - d, d, d), 0, -90);
    path.arcTo(QRectF(x, y + height - d, d, d), -90, -90);
    path.closeSubpath();
    return path;
}

void DrawRoundRect(QPainter& graphics, quint32 penColor, quint32 fillColor, qreal left, qreal top, qreal right,
                   qreal bottom, qreal radius, qreal penWidth, bool fill)
{
    const QPainterPath path = CreateRoundRectPath(left, top, right - left, bottom - top, radius);
    // save and restore keep the antialiasing hint from leaking into the caller's painter.
    graphics.save();
    graphics.setRenderHint(QPainter::Antialiasing, true);
    graphics.strokePath(path, QPen(ArgbColor(penColor), penWidth));
    if (fill)
        graphics.fillPath(path, ArgbColor(fillColor));
    graphics.restore();
}

QRect DeviceScreenRect(int width, int height, bool centre)
{
    int w = 0;
    int h = 0;
    // The longer side of the turned picture fills the area: 2560 x 1600 gives w 138 and h
    // RoundEven(86.25) = 86, centred at y 17 + 7 = 24; 1200 x 1920 gives h 100 and w
    // RoundEven(62.5) = 62, centred at x 23 + 38 = 61. A square takes the second branch and
    // becomes 100 by 100.
    if (width > height) {
        w = 138;
        h = RoundEven(double(height) * 138 / width);
    } else {
        h = 100;
        // A height of zero here means a width of zero or less; the result is then 0 by 100, which
        // callers reject as empty.
        w = height > 0 ? RoundEven(double(width) * 100 / height) : 0;
    }
    // Integer division truncates towards zero, as the offsets must.
    const int x = centre ? 23 + (138 - w) / 2 : 23;
    const int y = centre ? 17 + (100 - h) / 2 : 17;
    return QRect(x, y, w, h);
}

QFont TileFont(qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

// Badge, name and battery over a tile picture.
void DrawTileTexts(QPainter& painter, const QImage& tile, const TTileTexts& texts, bool battery = true)
{
    // The badge box spans x 5 to 33 and y 8 to 28, 28 by 20 pixels; the number is centred in it
    // below.
    DrawRoundRect(painter, Rgb(0, 0, 0), Rgb(255, 255, 255), 5, 8, 33, 28, 8, 2, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont badgeFont = TileFont(10, true);
    if (!texts.NumberText.isEmpty()) {
        // Measured against the tile so its 96 dpi applies: a text 14 px wide and 17 px high gets
        // left 5 + 7 = 12 and top 8 + RoundEven(1.5) = 10, and is drawn one pixel lower.
        const QFontMetricsF metrics(badgeFont, &tile);
        const qreal tw = metrics.horizontalAdvance(texts.NumberText);
        const qreal th = metrics.height();
        const int left = 5 + RoundEven((28 - tw) / 2);
        const int top = 8 + RoundEven((20 - th) / 2);
        DrawTileText(painter, badgeFont, left, top + 1, texts.NumberText);
    }
    const QFont textFont = TileFont(12, false);
    // Name and battery sit below the drawn tablet; the battery text starts at x 34, on the row
    // where CreateDefaultDeviceImage puts its three placeholder dots.
    DrawTileText(painter, textFont, 8, 131, texts.DeviceName);
    if (battery)
        DrawTileText(painter, textFont, 34, 154, texts.Battery + QLatin1Char('%'));
}

QImage TileBackground(const QImage& defaultImage)
{
    // defaultImage is const and stays as it is; only the returned image gets the tile density.
    QImage tile = defaultImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PrepareTileImage(tile);
    return tile;
}

// The turned and sized screenshot drawn at target, then the texts.
QImage ComposeTile(const QImage& sized, const QRect& target, const QImage& defaultImage, const TTileTexts& texts)
{
    QImage tile = TileBackground(defaultImage);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target.topLeft(), sized);
    DrawTileTexts(painter, tile, texts);
    painter.end();
    return tile;
}

}  // namespace

QImage MakeDeviceImage(const QString& fileName, const QImage& defaultImage, bool centre, const TTileTexts& texts)
{
    const QFileInfo info(fileName);
    const QString ext = info.suffix().toLower();
    // The extension is checked before loading, so a file with another extension is never opened,
    // whatever it holds.
    if (!info.isFile() || (ext != QLatin1String("jpg") && ext != QLatin1String("png")))
        return {};
    QImage shot;
    if (!shot.load(fileName) || shot.isNull())
        return {};

    // A quarter turn counter-clockwise: a portrait screenshot lies like the drawn tablet.
    shot = shot.transformed(QTransform().rotate(270));
    const QRect target = DeviceScreenRect(shot.width(), shot.height(), centre);
    // A very flat picture can round to nothing: 3000 x 10 after turning gives h RoundEven(0.46) =
    // 0, and no tile is made.
    if (target.width() <= 0 || target.height() <= 0)
        return {};
    const QImage sized = shot.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ComposeTile(sized, target, defaultImage, texts);
}

QImage MakeDeviceImageFromData(const QByteArray& data, const QImage& defaultImage, bool centre, const TTileTexts& texts)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // QImageReader reads the size from the header without decoding; bytes that are no picture give
    // an invalid size and a null image.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    // Fitted as the turned picture will lie; decoded at that size before turning, so
    // no full-size copy is kept, let alone turned.
    const QRect target = DeviceScreenRect(full.height(), full.width(), centre);
    if (target.width() <= 0 || target.height() <= 0)
        return {};
    // The scaled size is set before turning, 86 x 138 in that example, so the turned result is
    // exactly 138 x 86.
    reader.setScaledSize(QSize(target.height(), target.width()));
    QImage sized = reader.read();
    if (sized.isNull())
        return {};
    sized = sized.transformed(QTransform().rotate(270));
    return ComposeTile(sized, target, defaultImage, texts);
}

// ---- State tiles ------------------------------------------------------------------------

const TTileStateText& TTileStateTexts::Of(TDeviceConnection connection) const
{
    switch (connection) {
    case dcUnauthorized:
        return Unauthorized;
    case dcOffline:
        return Offline;
    case dcRecovery:
        return Recovery;
    case dcSideload:
        return Sideload;
    case dcNoPermissions:
        return NoPermissions;
    case dcNotResponding:
        return NotResponding;
    // dcReady and dcOther both fall through to Other; DrawTileState draws nothing at all for
    // dcReady.
    case dcReady:
    case dcOther:
        break;
    }
    return Other;
}

TTileStateTexts BuiltInTileStateTexts(TTileLanguage language)
{
    TTileStateTexts t;
    if (language == TTileLanguage::Chinese) {
        // Among these texts, %1 appears only in NoPermissions' hint and in Other's hint;
        // TileStateText fills it.
        t.Unauthorized = {QStringLiteral("等待授权"), QStringLiteral("请在平板上允许 USB 调试")};
        t.Offline = {QStringLiteral("离线"), QStringLiteral("正在重新连接")};
        t.Recovery = {QStringLiteral("恢复模式"), QStringLiteral("重启进入系统后可用")};
        t.Sideload = {QStringLiteral("线刷模式"), QStringLiteral("sideload 结束后可用")};
        t.NoPermissions = {QStringLiteral("无 USB 权限"), QStringLiteral("缺少 udev 规则：\nidVendor %1")};
        t.NotResponding = {QStringLiteral("无响应"), QStringLiteral("稍后自动重试")};
        t.Other = {QStringLiteral("不可用"), QStringLiteral("adb 状态：%1")};
    } else {
        t.Unauthorized = {QStringLiteral("Waiting for approval"), QStringLiteral("Allow USB debugging on the tablet")};
        t.Offline = {QStringLiteral("Offline"), QStringLiteral("Reconnecting")};
        t.Recovery = {QStringLiteral("Recovery mode"), QStringLiteral("Usable once restarted into the system")};
        t.Sideload = {QStringLiteral("Sideload mode"), QStringLiteral("Usable once the sideload ends")};
        t.NoPermissions = {QStringLiteral("No USB permission"), QStringLiteral("udev rule missing:\nidVendor %1")};
        t.NotResponding = {QStringLiteral("Not responding"), QStringLiteral("Retrying by itself")};
        t.Other = {QStringLiteral("Not usable"), QStringLiteral("adb state: %1")};
    }
    return t;
}

TTileStateText TileStateText(const TTileState& state, const TTileStateTexts& texts)
{
    TTileStateText text = texts.Of(state.Connection);
    if (state.Connection == dcNoPermissions) {
        const QString vendor = state.UsbVendorId != 0
                                   ? QStringLiteral("%1").arg(state.UsbVendorId, 4, 16, QLatin1Char('0'))
                                   : QStringLiteral("????");
        // arg is called only when a line holds %1, so a set of texts may leave the placeholder out
        // of either line.
        if (text.Headline.contains(QLatin1String("%1")))
            text.Headline = text.Headline.arg(vendor);
        if (text.Hint.contains(QLatin1String("%1")))
            text.Hint = text.Hint.arg(vendor);
    } else if (state.Connection == dcOther) {
        // adb's state words stop before any explanation in brackets.
        const QString word = state.AdbState.section(QLatin1Char(' '), 0, 0);
        if (text.Headline.contains(QLatin1String("%1")))
            text.Headline = text.Headline.arg(word);
        if (text.Hint.contains(QLatin1String("%1")))
            text.Hint = text.Hint.arg(word);
    }
    return text;
}

namespace {

QColor StateColour(TDeviceConnection connection)
{
    switch (connection) {
    case dcUnauthorized:
        return QColor(196, 120, 0);  // waits for the operator: amber
    case dcNoPermissions:
    case dcNotResponding:
        return QColor(176, 40, 40);  // needs a fix or waits for the tablet: red
    case dcRecovery:
    case dcSideload:
        return QColor(40, 92, 150);  // another mode of the tablet: blue
    case dcOffline:
    case dcOther:
    case dcReady:
        break;
    }
    return QColor(92, 96, 104);  // grey
}

QFont StateFont(qreal pointSize, bool bold)
{
    QFont font = TileFont(pointSize, bold);
    // Chinese texts need a font that has them, named: the fallback picks Japanese forms.
    font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("Noto Sans CJK SC")});
    return font;
}

}  // namespace

void DrawTileState(QPainter& painter, const QRect& area, const TTileState& state, const TTileStateTexts& texts)
{
    if (state.Connection == dcReady)
        return;
    const TTileStateText text = TileStateText(state, texts);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillPath(CreateRoundRectPath(area.x(), area.y(), area.width(), area.height(), 3),
                     StateColour(state.Connection));
    // A 6-pixel margin: within kTileScreenArea, 136 x 100, the text gets 124 x 88.
    const QRect inner = area.adjusted(6, 6, -6, -6);
    // The headline at the top half, the hint below; both wrap and shrink to fit.
    QFont headline = StateFont(11, true);
    QFont hint = StateFont(8.5, false);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    auto heightOf = [&](const QFont& font, const QString& s) {
        // The text's height once wrapped to inner's width; an empty line adds no height, though
        // the 4-pixel gap is still counted.
        return s.isEmpty() ? 0 : QFontMetrics(font, painter.device()).boundingRect(inner, flags, s).height();
    };
    // At most six half-point steps: the headline ends at 8 pt and the hint stops at 6 pt after
    // five steps; text that still overflows is drawn at those sizes.
    for (int i = 0; i < 6 && heightOf(headline, text.Headline) + 4 + heightOf(hint, text.Hint) > inner.height(); ++i) {
        headline.setPointSizeF(headline.pointSizeF() - 0.5);
        hint.setPointSizeF(qMax(6.0, hint.pointSizeF() - 0.5));
    }
    const int h1 = heightOf(headline, text.Headline);
    const int h2 = heightOf(hint, text.Hint);
    // The block is centred vertically: h1 18 and h2 24 in 88 rows leave (88 - 46) / 2 = 21 rows
    // above; a block taller than inner starts at inner's top.
    const int top = inner.top() + qMax(0, (inner.height() - h1 - 4 - h2) / 2);
    painter.setPen(Qt::white);
    painter.setFont(headline);
    painter.drawText(QRect(inner.left(), top, inner.width(), h1), flags, text.Headline);
    painter.setFont(hint);
    painter.setPen(QColor(255, 255, 255, 225));
    painter.drawText(QRect(inner.left(), top + h1 + 4, inner.width(), h2), flags, text.Hint);
    painter.restore();
}

QImage MakeStateTile(const QImage& defaultImage, const TTileState& state, const TTileStateTexts& stateTexts,
                     const TTileTexts& texts)
{
    QImage tile = TileBackground(defaultImage);
    QPainter painter(&tile);
    // kTileScreenArea is the rectangle that CreateDefaultDeviceImage fills as the dark screen, so
    // the state covers it exactly.
    DrawTileState(painter, kTileScreenArea, state, stateTexts);
    // Lighting the screen needs a tablet that answers: its button is shown disabled.
    if (state.Connection != dcReady)
        painter.fillRect(kTileLocationButton, QColor(255, 255, 255, 170));
    // A tablet that never answered has no battery level: no lone "%" then.
    DrawTileTexts(painter, tile, texts, !texts.Battery.isEmpty());
    painter.end();
    return tile;
}

QImage CreateDefaultDeviceImage(TTileLanguage language)
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    // The density is set before painting, so text sizes here match those of the tiles later drawn
    // over this picture.
    PrepareTileImage(image);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // The tablet, held landscape: body, dark screen, camera dot in the left bezel.
    DrawRoundRect(p, Rgb(96, 96, 96), Rgb(236, 238, 241), 12.5, 9.5, 171.5, 124.5, 10, 2, true);
    // This rectangle is kTileScreenArea; DeviceScreenRect's area at (23, 17), 138 wide, reaches
    // one pixel further to the left and right.
    p.fillPath(CreateRoundRectPath(24, 17, 136, 100, 3), QColor(32, 34, 38));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 72, 76));
    p.drawEllipse(QPointF(18, 67), 2.5, 2.5);

    // Battery symbol: body, nub, charge; then three small dots where the level goes.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(80, 80, 80), 2));
    p.drawRoundedRect(QRectF(8, 155, 24, 17), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    p.drawRect(QRectF(32, 160, 4, 7));
    p.setBrush(QColor(76, 175, 80));
    p.drawRect(QRectF(11, 158, 15, 11));
    p.setBrush(QColor(120, 120, 120));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(42 + 6 * i, 167), 1.5, 1.5);

    // The two buttons.
    const bool chinese = language == TTileLanguage::Chinese;
    const QString captions[2] = {chinese ? QStringLiteral("定位") : QStringLiteral("Location"),
                                 chinese ? QStringLiteral("详细") : QStringLiteral("Detailed")};
    const QRect buttons[2] = {kTileLocationButton, kTileDetailedButton};
    QFont font;
    if (chinese) {
        // Named explicitly: the fallback would pick the Japanese glyph variant.
        font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
        font.setPointSizeF(9);
    } else {
        font = TileFont(9, false);
    }
    for (int i = 0; i < 2; ++i) {
        // Inset by half a pixel and shrunk by one so the 1-pixel outline lies on pixel centres
        // inside the button's inclusive bounds.
        const QRectF r(buttons[i].x() + 0.5, buttons[i].y() + 0.5, buttons[i].width() - 1, buttons[i].height() - 1);
        DrawRoundRect(p, Rgb(20, 110, 200), Rgb(30, 140, 255), r.left(), r.top(), r.right(), r.bottom(), 5, 1, true);
        QFont fitted = font;
        // A caption gets the button width less 6 pixels, 44 here; its size drops half a point at a
        // time until it fits or reaches 6 pt.
        const qreal room = buttons[i].width() - 6;
        while (QFontMetricsF(fitted, &image).horizontalAdvance(captions[i]) > room && fitted.pointSizeF() > 6)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
        p.setFont(fitted);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, captions[i]);
    }
    p.end();
    return image;
}
