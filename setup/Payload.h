#pragma once
// The delivery carried inside Setup: a Qt binary resource file (rcc --binary)
// appended to the program, followed by a fixed-size text trailer that gives its
// size and SHA-256 digest. Opening checks both before anything is read from it.
//
//   <Setup program> <payload.rcc> "\n#KESTRO-SETUP-PAYLOAD v1 size=<20 digits> sha256=<64 hex>...\n"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

class TPayload
{
public:
    TPayload() = default;
    ~TPayload();
    TPayload(const TPayload&) = delete;
    TPayload& operator=(const TPayload&) = delete;

    // Opens the payload at the end of file. False, with the reason in error, when the
    // file has none, it is cut short or its digest does not match.
    bool Open(const QString& file, QString* error);
    bool IsOpen() const { return m_pData != nullptr; }

    // Names of the members (flat, no folders).
    QStringList Names() const;
    // Writes member name to destFile, completely or not at all (replacing a file that
    // is there), readable by everyone and, with executable, runnable.
    bool Extract(const QString& name, const QString& destFile, bool executable, QString* error) const;

    // Writes program followed by the payload rcc and its trailer to outFile (made
    // executable). False with the reason in error.
    static bool Append(const QString& program, const QString& rcc, const QString& outFile, QString* error);

    // Size of the trailer in bytes.
    static constexpr int kTrailerSize = 128;
    // The trailer for a payload of this content.
    static QByteArray Trailer(const QByteArray& payload);

private:
    QString ResourcePath(const QString& name) const;

    QFile m_File;
    uchar* m_pMap = nullptr;
    const uchar* m_pData = nullptr;
    QString m_strRoot;
};
