#pragma once
// Copying files and folders with the operator's questions before a file is replaced
// (what the shell's copy did). User-interface thread only; a test answers the
// questions instead (ModalScript.h).
#include <QString>
#include <QStringList>

#include "foundation/widgets/ModalScript.h"

class QWidget;

// Asks whether the existing file target may be replaced by source: Yes, Yes to all, No
// or Cancel (closing the box). The question names the file, in the program's language.
TReplaceAnswer AskReplaceFile(QWidget* parent, const QString& target, const QString& source);

// Copies every source (a file, or a folder with all it holds) into destDir, where it
// arrives as destDir/<its name>; destDir is created when missing. Before an existing
// file is replaced the operator is asked: Yes, Yes to all, No (that file is skipped)
// or Cancel (the copy stops). Files are written completely or not at all. False when
// the operator cancels, a source is missing, a folder would be copied into itself, or
// a file cannot be written; true otherwise.
bool ShellCopy(QWidget* parent, const QStringList& sources, const QString& destDir);
