#pragma once
// Tile pictures: the 180 by 180 default picture of a tablet (Chinese and English
// captions) and the composed tile, the latest screenshot turned into the drawn
// tablet's screen with number badge, name and battery level.
// Pure drawing on QImage: safe on worker threads.
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

class QPainter;

// A colour value whose lowest byte is red, then green, then blue, as the opaque
// 32-bit value alpha 255, red, green, blue from the highest byte down.
quint32 ColorToARGB(quint32 color);

// A closed rounded rectangle made of four quarter arcs of 2 * radius squares.
QPainterPath CreateRoundRectPath(qreal x, qreal y, qreal width, qreal height, qreal radius);

// Outlines the rounded rectangle with a pen of penColor and width penWidth, then,
// when fill is set, fills it with fillColor (covering the inner half of the outline).
// Colours as ColorToARGB takes them.
void DrawRoundRect(QPainter& graphics, quint32 penColor, quint32 fillColor, qreal left, qreal top, qreal right,
                   qreal bottom, qreal radius, qreal penWidth, bool fill);

inline constexpr int kTileSize = 180;

// Where a screenshot of width x height (after turning) is drawn on the tile: fitted
// into the 138 x 100 screen area at (23, 17), centred when centre is set.
QRect DeviceScreenRect(int width, int height, bool centre);

// The texts drawn onto a tile.
struct TTileTexts
{
    QString NumberText;  // badge; empty for a tablet without number
    QString DeviceName;
    QString Battery;     // level digits, without percent sign
};

// The composed tile, or a null image when fileName does not exist, is not a .jpg
// or .png file (by its extension, case ignored) or cannot be read.
QImage MakeDeviceImage(const QString& fileName, const QImage& defaultImage, bool centre, const TTileTexts& texts);

// Fonts of the tile texts: "Calibri" (Carlito where Calibri is missing).
QFont TileFont(qreal pointSize, bool bold);

enum class TTileLanguage { Chinese, English };

// The default tile picture: a tablet held landscape with a dark screen (about x 24
// to 159, y 17 to 116), a camera dot, a battery symbol with three dots and the two
// buttons, "定位" / "详细" or "Location" / "Detailed".
QImage CreateDefaultDeviceImage(TTileLanguage language);

// Areas of the default picture (inclusive pixel bounds as a QRect).
inline constexpr QRect kTileScreenArea{24, 17, 136, 100};      // x 24..159, y 17..116
inline constexpr QRect kTileBatterySymbol{7, 154, 29, 19};     // x 7..35, y 154..172
inline constexpr QRect kTileLocationButton{72, 152, 50, 25};   // x 72..121, y 152..176
inline constexpr QRect kTileDetailedButton{128, 152, 50, 25};  // x 128..177, y 152..176
