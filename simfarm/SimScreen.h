#pragma once
// What a virtual tablet's screen shows: a picture that changes every second
// (so that tiles visibly live), with the tablet's name on it; black when off.
#include <QImage>
#include <QString>

struct TSimScreenInfo
{
    QSize Size = QSize(800, 1280);
    bool On = true;
    QString Title;      // model
    QString Subtitle;   // serial
    qint64 TimeMs = 0;  // the moment shown
    int Seed = 0;       // gives each tablet its own colours
};

QImage RenderSimScreen(const TSimScreenInfo& info);
// Qt's PNG quality 80: low zlib effort, fast, and the quick picture is mostly flat colour.
inline constexpr int kQuickPngQuality = 80;
// PNG bytes, by default compressed lightly: screencap runs often and the host pulls it
// at once. quality -1: zlib's default effort.
QByteArray EncodePng(const QImage& image, int quality = kQuickPngQuality);

// A screenshot as a real tablet's `screencap -p` gives it: a PNG of about targetBytes
// at the screen's size whose content compresses like a real screen (an app's bars,
// rows of text-like detail, a photo), not like noise or flat colour. variant picks
// one of a few screens (kRealisticVariants), so that a tile still changes. Made
// once per size, size target and variant and kept for the life of the process: a
// farm of a hundred tablets costs the PC the making of a handful. Thread-safe.
constexpr int kRealisticVariants = 4;
QByteArray RealisticScreenPng(const QSize& size, qint64 targetBytes, int variant);
