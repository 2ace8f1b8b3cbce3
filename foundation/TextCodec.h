#pragma once
// The one place that turns the initialisation files' GBK bytes into text and back.
#include <QByteArray>
#include <QString>

// Decodes GBK bytes. *ok (when given) is false when the input held bytes that are no valid GBK.
QString GbkDecode(const QByteArray& bytes, bool* ok = nullptr);
// Encodes text as GBK. *ok (when given) is false when a character has no GBK form
// (it is then written as '?').
QByteArray GbkEncode(const QString& text, bool* ok = nullptr);
