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
// PNG bytes, compressed lightly: screencap runs often and the host pulls it at once.
QByteArray EncodePng(const QImage& image);
