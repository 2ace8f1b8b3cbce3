/*
 * Reads and writes the payload appended to Setup. Append writes the program, the payload and the
 * trailer through a QSaveFile. Open finds the trailer in the last kTrailerSize bytes, checks the
 * size and digest, maps the payload and registers it as a resource tree under a root of its own.
 * Names and Extract read members through that root until the destructor unregisters and unmaps it.
 * IsOpen turns true only after every check and the registration succeed, because m_pData is set
 * last.
 */
#include "setup/Payload.h"

#include "setup/SetupFiles.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QSaveFile>

namespace {

const QByteArray kMagic = QByteArrayLiteral("\n#KESTRO-SETUP-PAYLOAD v1 ");

// Each opened payload is mapped below a root of its own.
QString NextRoot()
{
    // Atomic, so payloads opened on different threads still get distinct roots: /kestro-payload-0,
    // then /kestro-payload-1.
    static QAtomicInt s_nCount;
    return QStringLiteral("/kestro-payload-%1").arg(s_nCount.fetchAndAddRelaxed(1));
}

}  // namespace

TPayload::~TPayload()
{
    // Unregistered before unmapping, since the registered tree reads straight from the mapped
    // bytes.
    if (m_pData)
        QResource::unregisterResource(m_pData, m_strRoot);
    if (m_pMap)
        m_File.unmap(m_pMap);
}

QByteArray TPayload::Trailer(const QByteArray& payload)
{
    QByteArray trailer = kMagic;
    // Magic 26 bytes + "size=" and 20 digits (25) + " sha256=" and 64 hex (72) = 123 bytes, so the
    // padding below adds 4 spaces.
    trailer += "size=" + QByteArray::number(payload.size()).rightJustified(20, '0');
    trailer += " sha256=" + QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    // Padded to 127 so the final '\n' makes exactly kTrailerSize (128) bytes.
    trailer = trailer.leftJustified(kTrailerSize - 1, ' ');
    trailer += '\n';
    return trailer;
}

bool TPayload::Open(const QString& file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (IsOpen())
        return fail(QStringLiteral("the payload is already open"));
    m_File.setFileName(file);
    if (!m_File.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(file, m_File.errorString()));
    const qint64 fileSize = m_File.size();
    if (fileSize < kTrailerSize)
        return fail(QStringLiteral("%1 carries no installation payload").arg(file));
    m_File.seek(fileSize - kTrailerSize);
    const QByteArray trailer = m_File.read(kTrailerSize);
    if (!trailer.startsWith(kMagic))
        return fail(QStringLiteral("%1 carries no installation payload").arg(file));

    // "size=<20 digits> sha256=<64 hex>"
    const QByteArray fields = trailer.mid(kMagic.size()).trimmed();
    bool ok = false;
    // A non-numeric size leaves ok false, and a missing "size=" gives -1; both are rejected below.
    const qint64 size = fields.startsWith("size=") ? fields.mid(5, 20).toLongLong(&ok) : -1;
    const int shaAt = fields.indexOf(" sha256=");
    const QByteArray digest = shaAt > 0 ? QByteArray::fromHex(fields.mid(shaAt + 8, 64)) : QByteArray();
    if (!ok || size <= 0 || digest.size() != 32)
        return fail(QStringLiteral("the payload trailer of %1 is damaged").arg(file));
    // The payload must fit between the program and the trailer.
    if (size > fileSize - kTrailerSize)
        return fail(QStringLiteral("the payload of %1 is cut short").arg(file));

    // For example, a 10,000,000-byte file with size=2000000 puts the payload at offset 10,000,000
    // − 128 − 2,000,000 = 7,999,872.
    const qint64 offset = fileSize - kTrailerSize - size;
    m_pMap = m_File.map(offset, size);
    if (!m_pMap)
        return fail(QStringLiteral("cannot map the payload of %1: %2").arg(file, m_File.errorString()));
    // Wraps the mapped bytes without copying, so the digest runs over the mapping itself.
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(m_pMap), qsizetype(size));
    if (QCryptographicHash::hash(view, QCryptographicHash::Sha256) != digest) {
        // The mapping is released and m_pMap cleared on each failure, so the destructor does not
        // unmap it again.
        m_File.unmap(m_pMap);
        m_pMap = nullptr;
        return fail(QStringLiteral("the payload of %1 is damaged (digest mismatch)").arg(file));
    }
    m_strRoot = NextRoot();
    // Registration fails when the bytes are not in rcc's binary format.
    if (!QResource::registerResource(m_pMap, m_strRoot)) {
        m_File.unmap(m_pMap);
        m_pMap = nullptr;
        return fail(QStringLiteral("the payload of %1 is no resource archive").arg(file));
    }
    m_pData = m_pMap;
    return true;
}

QString TPayload::ResourcePath(const QString& name) const
{
    return QLatin1Char(':') + m_strRoot + QLatin1Char('/') + name;
}

QStringList TPayload::Names() const
{
    if (!IsOpen())
        return {};
    // Only files, sorted by name; the payload is read as flat.
    return QDir(QLatin1Char(':') + m_strRoot).entryList(QDir::Files, QDir::Name);
}

bool TPayload::Extract(const QString& name, const QString& destFile, bool executable, QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!IsOpen())
        return fail(QStringLiteral("no payload is open"));
    // A path such as ":/kestro-payload-0/<name>" inside the registered tree.
    QFile source(ResourcePath(name));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the payload has no %1").arg(name));
    return WriteFileAtomically(source, destFile, executable, error);
}

bool TPayload::Append(const QString& program, const QString& rcc, const QString& outFile, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile programFile(program);
    QFile rccFile(rcc);
    if (!programFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(program, programFile.errorString()));
    if (!rccFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(rcc, rccFile.errorString()));
    const QByteArray payload = rccFile.readAll();
    if (payload.isEmpty())
        return fail(QStringLiteral("%1 is empty").arg(rcc));
    // QSaveFile writes to a temporary file and replaces outFile only on commit, so a failed run
    // leaves an existing output as it was.
    QSaveFile out(outFile);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(outFile, out.errorString()));
    out.write(programFile.readAll());
    out.write(payload);
    out.write(Trailer(payload));
    // Mode 0755: the owner may write; everyone may read and run.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outFile, out.errorString()));
    return true;
}
