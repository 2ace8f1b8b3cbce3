#pragma once
// Tile pictures: the 180 by 180 default picture of a tablet (Chinese and English
// captions) and the composed tile, the latest screenshot turned into the drawn
// tablet's screen with number badge, name and battery level.
// Pure drawing on QImage: safe on worker threads.
#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include "device/DeviceInfo.h"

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

enum class TTileLanguage { Chinese, English };

// Where a screenshot of width x height (after turning) is drawn on the tile: fitted
// into the 138 x 100 screen area at (23, 17), centred when centre is set.
QRect DeviceScreenRect(int width, int height, bool centre);

// The texts drawn onto a tile.
struct TTileTexts
{
    QString NumberText;  // badge; empty for a tablet without number
    QString DeviceName;
    QString Battery;  // level digits, without percent sign
};

// The composed tile, or a null image when fileName does not exist, is not a .jpg
// or .png file (by its extension, case ignored) or cannot be read.
QImage MakeDeviceImage(const QString& fileName, const QImage& defaultImage, bool centre, const TTileTexts& texts);

// The same from the bytes of a PNG or JPEG screenshot (what `screencap -p` streams),
// decoded straight at the size the tile needs, then turned; a null image when the
// bytes are no picture.
QImage MakeDeviceImageFromData(const QByteArray& data, const QImage& defaultImage, bool centre,
                               const TTileTexts& texts);

// ---- Tiles of tablets that give no screenshot -------------------------------------
// Every kind of tile that shows a tablet's state draws it through DrawTileState, so
// a new state or a new kind of tile changes this one place.

// What is drawn in place of the screenshot: a headline and a hint below it. In
// NoPermissions' hint %1 stands for the tablet's USB vendor id ("18d1").
struct TTileStateText
{
    QString Headline;
    QString Hint;
};

struct TTileStateTexts
{
    TTileStateText Unauthorized;
    TTileStateText Offline;
    TTileStateText Recovery;
    TTileStateText Sideload;
    TTileStateText NoPermissions;
    TTileStateText NotResponding;
    TTileStateText Other;  // headline and hint may hold %1: the state as adb words it

    const TTileStateText& Of(TDeviceConnection connection) const;
};

// The program's own texts, in the two languages it ships.
TTileStateTexts BuiltInTileStateTexts(TTileLanguage language);

// A tablet's state as a tile shows it.
struct TTileState
{
    TDeviceConnection Connection = dcReady;
    QString AdbState;         // as adb lists it
    quint16 UsbVendorId = 0;  // 0: unknown
};

// The headline and hint of a state, placeholders filled in.
TTileStateText TileStateText(const TTileState& state, const TTileStateTexts& texts);

// Paints the state into area (the screen of a tile): a colour of its own, the
// headline and the hint. Nothing for dcReady.
void DrawTileState(QPainter& painter, const QRect& area, const TTileState& state, const TTileStateTexts& texts);

// The tile of a tablet in a state other than dcReady: the default picture with the
// state on its screen, the number badge, name and battery as on a composed tile.
QImage MakeStateTile(const QImage& defaultImage, const TTileState& state, const TTileStateTexts& stateTexts,
                     const TTileTexts& texts);

// Fonts of the tile texts: "Calibri" (Carlito where Calibri is missing).
QFont TileFont(qreal pointSize, bool bold);

// The default tile picture: a tablet held landscape with a dark screen (about x 24
// to 159, y 17 to 116), a camera dot, a battery symbol with three dots and the two
// buttons, "定位" / "详细" or "Location" / "Detailed".
QImage CreateDefaultDeviceImage(TTileLanguage language);

// Areas of the default picture (inclusive pixel bounds as a QRect).
inline constexpr QRect kTileScreenArea{24, 17, 136, 100};      // x 24..159, y 17..116
inline constexpr QRect kTileBatterySymbol{7, 154, 29, 19};     // x 7..35, y 154..172
inline constexpr QRect kTileLocationButton{72, 152, 50, 25};   // x 72..121, y 152..176
inline constexpr QRect kTileDetailedButton{128, 152, 50, 25};  // x 128..177, y 152..176
