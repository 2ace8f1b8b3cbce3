#pragma once
// Writing the delivered files.
#include <QString>

class QIODevice;

// Copies everything source yields into destFile, completely or not at all: the data
// goes to a file beside it that replaces destFile at the end, so a program running
// from destFile keeps its old file and nobody sees half a file. The folder is
// created when missing. Readable by everyone; with executable also runnable.
bool WriteFileAtomically(QIODevice& source, const QString& destFile, bool executable, QString* error);
// The same from a file.
bool CopyFileAtomically(const QString& sourceFile, const QString& destFile, bool executable, QString* error);
