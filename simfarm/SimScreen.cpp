#include "simfarm/SimScreen.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

QImage RenderSimScreen(const TSimScreenInfo& info)
{
    QImage img(info.Size, QImage::Format_RGB32);
    if (!info.On) {
        img.fill(Qt::black);
        return img;
    }
    const qint64 sec = info.TimeMs / 1000;
    const int hue = int((sec * 7 + info.Seed * 37) % 360);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, img.height());
    bg.setColorAt(0, QColor::fromHsv(hue, 140, 230));
    bg.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 120));
    p.fillRect(img.rect(), bg);

    // A block that steps across the screen once a minute.
    const int w = img.width(), h = img.height();
    const int step = int(sec % 60);
    const int bx = (w - w / 5) * step / 59;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 220, 250));
    p.drawRoundedRect(QRectF(bx, h * 0.62, w / 5.0, w / 5.0), 12, 12);
    // App icons in a grid, as on a home screen.
    for (int i = 0; i < 8; ++i) {
        const int col = i % 4, row = i / 4;
        p.setBrush(QColor::fromHsv((hue + i * 40) % 360, 160, 240));
        p.drawEllipse(QRectF(w * (0.08 + col * 0.23), h * (0.78 + row * 0.09), w * 0.14, w * 0.14));
    }

    // Text needs the font database of a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        p.setPen(Qt::white);
        QFont f;
        f.setPixelSize(qMax(12, w / 8));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, h * 0.12, w, h * 0.15), Qt::AlignCenter,
                   QDateTime::fromMSecsSinceEpoch(info.TimeMs).toString(QStringLiteral("hh:mm:ss")));
        f.setPixelSize(qMax(10, w / 16));
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRectF(0, h * 0.30, w, h * 0.08), Qt::AlignCenter, info.Title);
        p.drawText(QRectF(0, h * 0.38, w, h * 0.08), Qt::AlignCenter, info.Subtitle);
    }
    return img;
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "png");
    writer.setQuality(80);  // low zlib effort: fast, and the picture is mostly flat colour
    writer.write(image);
    return out;
}
