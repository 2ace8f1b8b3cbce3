#include "foundation/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

// A converter per call: the converters carry state and the callers run on many threads.
// Stateless, so that a truncated multi-byte character at the end counts as an error
// instead of waiting silently for more input.

QString GbkDecode(const QByteArray& bytes, bool* ok)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        if (ok)
            *ok = false;
        return QString::fromLatin1(bytes);
    }
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

QByteArray GbkEncode(const QString& text, bool* ok)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) {
        if (ok)
            *ok = false;
        return text.toLatin1();
    }
    QByteArray bytes = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}
