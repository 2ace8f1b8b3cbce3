#pragma once
// The folder and file choosers. User-interface thread only; a test answers them
// instead (ModalScript.h).
#include <QString>
#include <QStringList>

class QWidget;

// Folder chooser titled "请选择目录...", starting at initialDir (when given; else where
// the last chooser of this run was left). The chosen folder ending in '/', or empty
// text when the operator cancels or the choice is no existing folder.
QString PickFolder(QWidget* parent, const QString& initialDir);

// File chooser for existing files, several at once, opening where the last chooser of
// this run was left (an operator imports from one folder many times). filter in either form:
// "*.apk|*.apk" (description|patterns pairs, patterns separated by ';') or Qt's
// "APK (*.apk);;All (*)". defaultExt (".apk" or "apk") may be empty. Empty list on cancel.
QStringList PickOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt);

// File chooser for a file to write, proposing proposedName in the folder where the
// last chooser of this run was left (the home folder at first). filter as for
// PickOpenFiles; defaultExt is added to a name typed without it. Replacing an
// existing file is confirmed by the chooser. The chosen path, or empty on cancel.
QString PickSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                     const QString& proposedName);
