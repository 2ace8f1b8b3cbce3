#pragma once
// App icons scaled into the small bitmaps the icon cache keeps.
#include <QImage>
#include <QString>

// Loads imageFile, scales it smoothly into a 16-bit colour bitmap (RGB16) `width`
// pixels wide, its height by the aspect ratio, rounded (for tall images too, so nothing
// is distorted), transparent parts white; saves it to bitmapFile as BMP (written
// completely or not at all) and returns it. A file that is no readable image, or a
// width below 1, gives a null image and writes nothing.
QImage ResizeImageToBitmap(const QString& imageFile, const QString& bitmapFile, int width);
