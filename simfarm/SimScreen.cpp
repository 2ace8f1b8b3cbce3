#include "simfarm/SimScreen.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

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

QByteArray EncodePng(const QImage& image, int quality)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "png");
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

namespace {

// An app's screen: status and title bars, rows of text-like detail on white, and a
// photo (a sky and hills with grain) covering photoRows rows from the top of the
// content. The grain is what makes a real photo cost bytes in a PNG.
QImage RenderRealisticScreen(const QSize& size, int variant, int photoRows)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 250));
    const int w = size.width();
    const int h = size.height();
    std::minstd_rand random(1234u + unsigned(variant) * 7919u);
    const int hue = (variant * 83 + 200) % 360;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int statusBar = qMax(8, h / 40);
    const int titleBar = qMax(16, h / 14);
    p.fillRect(QRect(0, 0, w, statusBar), QColor::fromHsv(hue, 200, 110));
    p.fillRect(QRect(0, statusBar, w, titleBar), QColor::fromHsv(hue, 180, 170));
    const int top = statusBar + titleBar;
    const int photo = std::clamp(photoRows, 0, h - top);

    // Rows of a list: an icon, a line of "words" and a lighter line below it.
    const int rowHeight = qMax(20, h / 16);
    const int unit = qMax(2, rowHeight / 8);
    for (int y = top + photo; y + rowHeight <= h; y += rowHeight) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(int(random() % 360), 150, 220));
        p.drawEllipse(QRect(unit * 2, y + unit * 2, rowHeight - unit * 4, rowHeight - unit * 4));
        for (int line = 0; line < 2; ++line) {
            const QColor ink = line == 0 ? QColor(40, 40, 40) : QColor(130, 130, 130);
            int x = rowHeight + unit * 2;
            const int ly = y + unit * 2 + line * unit * 3;
            while (x < w - unit * 8) {
                const int word = unit * int(2 + random() % 7);
                // Letters: thin strokes of varying height, as small text looks.
                for (int cx = x; cx < x + word && cx < w - unit * 4; cx += qMax(2, unit)) {
                    const int ch = unit + int(random() % unsigned(unit + 1));
                    p.fillRect(QRect(cx, ly + unit * 2 - ch, qMax(1, unit - 1), ch), ink);
                }
                x += word + unit * 2;
            }
        }
        p.fillRect(QRect(rowHeight, y + rowHeight - 1, w - rowHeight, 1), QColor(225, 225, 225));
    }
    p.end();

    // The photo, pixel by pixel: gradient sky, hills, and grain.
    std::uniform_int_distribution<int> grain(-10, 10);
    for (int y = top; y < top + photo; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double fy = double(y - top) / qMax(1, photo);
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w;
            const double hill = 0.55 + 0.12 * std::sin(fx * 6.3 + variant) + 0.05 * std::sin(fx * 23.0);
            int r, g, b;
            if (fy < hill) {
                r = int(90 + 80 * fy);
                g = int(150 + 60 * fy);
                b = int(230 - 30 * fy);
            } else {
                r = int(60 + 40 * fx);
                g = int(120 - 50 * (fy - hill));
                b = int(50 + 20 * fx);
            }
            const int n = grain(random);
            line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
        }
    }
    return img;
}

// PNG as screencap writes it: zlib's default effort.
QByteArray EncodeScreencapPng(const QImage& image)
{
    return EncodePng(image, -1);
}

}  // namespace

QByteArray RealisticScreenPng(const QSize& size, qint64 targetBytes, int variant)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> made;
    // How many rows of photo give targetBytes at a size, found with variant 0.
    static QHash<QString, int> photoRowsOf;
    variant = ((variant % kRealisticVariants) + kRealisticVariants) % kRealisticVariants;
    const QString sizeKey = QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(targetBytes);
    const QString key = sizeKey + QStringLiteral("/%1").arg(variant);
    // Made under the lock: tablets that ask at once wait for one making, not make it twice.
    QMutexLocker lock(&mutex);
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    if (!photoRowsOf.contains(sizeKey)) {
        // The bytes grow about linearly with the photo's rows: two measures and a line.
        const int rows = size.height();
        const qint64 without = EncodeScreencapPng(RenderRealisticScreen(size, 0, 0)).size();
        const qint64 full = EncodeScreencapPng(RenderRealisticScreen(size, 0, rows)).size();
        const double share = full > without ? double(targetBytes - without) / double(full - without) : 1.0;
        photoRowsOf.insert(sizeKey, std::clamp(int(share * rows), 0, rows));
    }
    const QByteArray png = EncodeScreencapPng(RenderRealisticScreen(size, variant, photoRowsOf.value(sizeKey)));
    made.insert(key, png);
    return png;
}
