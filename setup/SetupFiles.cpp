/*
 * Writes a file through QSaveFile, so destFile changes only when commit succeeds and otherwise
 * keeps its old content. CopyFileAtomically opens a source file and passes it to
 * WriteFileAtomically. Each failure returns false and, when error is given, its reason.
 */
#include "setup/SetupFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteFileAtomically(QIODevice& source, const QString& destFile, bool executable, QString* error)
{
    // One place for every failure path: the reason is stored only when the caller passed an error
    // pointer.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(destFile).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(destFile));
    QSaveFile dest(destFile);
    if (!dest.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(destFile, dest.errorString()));
    while (!source.atEnd()) {
        // Reads 1 << 20 bytes (1 MiB) at a time, so a large file is never held whole. An empty
        // read before atEnd counts as a failure, and cancelWriting leaves destFile as it was.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || dest.write(chunk) != chunk.size()) {
            dest.cancelWriting();
            return fail(QStringLiteral("cannot write %1: %2").arg(destFile, dest.errorString()));
        }
    }
    // Mode 0644, or 0755 when executable; set before commit so the file has these permissions once
    // it replaces destFile.
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    dest.setPermissions(permissions);
    if (!dest.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(destFile, dest.errorString()));
    return true;
}

bool CopyFileAtomically(const QString& sourceFile, const QString& destFile, bool executable, QString* error)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(sourceFile, source.errorString());
        return false;
    }
    return WriteFileAtomically(source, destFile, executable, error);
}
