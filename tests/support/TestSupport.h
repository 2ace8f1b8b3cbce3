#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Root of the source tree and folder of the built programs (compile-time paths of this build).
QString SourceDir();
QString BinDir();

// Whole content of a file, or an empty array when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes data to path (parents created); false on failure.
bool WriteAll(const QString& path, const QByteArray& data);

} // namespace testsupport
