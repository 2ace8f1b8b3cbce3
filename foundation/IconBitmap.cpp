#include "foundation/IconBitmap.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

QImage ResizeImageToBitmap(const QString& imageFile, const QString& bitmapFile, int width)
{
    const QImage source(imageFile);
    if (source.isNull() || width <= 0)
        return QImage();
    // Height by the aspect ratio, rounded, for every shape: a tall image stays undistorted.
    const int height = qMax(1, int(qRound64(double(width) * source.height() / source.width())));
    QImage bitmap(width, height, QImage::Format_RGB16);
    // 16-bit colour has no alpha: transparent parts of an icon come out white.
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), source);
    }
    // Complete or not at all: a half-written icon cache would load as garbage later.
    QSaveFile file(bitmapFile);
    if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, "bmp");
        if (writer.write(bitmap))
            file.commit();
        else
            file.cancelWriting();
    }
    return bitmap;
}
