#pragma once
// The shared helpers that show a window: message box, folder and file choosers, and
// copying with questions. User-interface thread only. Every window they open can be
// answered by a test instead (ModalScript.h).
#include <QString>
#include <QStringList>

#include <memory>

#include "ModalScript.h"

class QMessageBox;
class QWidget;

// Message-box style word: one button set plus at most one icon (and default-button bits).
enum TMsgBoxFlag : int {
    mbOk = 0x00,
    mbOkCancel = 0x01,
    mbAbortRetryIgnore = 0x02,
    mbYesNoCancel = 0x03,
    mbYesNo = 0x04,
    mbRetryCancel = 0x05,
    mbIconError = 0x10,
    mbIconQuestion = 0x20,
    mbIconWarning = 0x30,
    mbIconInformation = 0x40,
    mbDefButton2 = 0x100,
    mbDefButton3 = 0x200,
};

// Number of the button pressed.
enum TMsgBoxResult : int { idOk = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// Flags after completion: 0 gains the information icon, 1 to 5 the question icon,
// anything else is used unchanged. (0 -> 64, 4 -> 36.)
int CompleteMsgBoxFlags(int flags);

// The result of a message box closed without a button: No for Yes/No, Abort for
// Abort/Retry/Ignore, OK for a lone OK button, Cancel otherwise.
int MsgBoxCloseResult(int flags);

// Modal message box captioned with the application's display name (the catalogue's
// SystemTitle, set at start-up). Returns the button's number (TMsgBoxResult); closing
// the box counts as Cancel, or as No for Yes/No, or OK for a lone OK button. Called
// off the user-interface thread it shows nothing and returns idCancel.
int ShowMsgBox(const QString& text, int flags, QWidget* parent = nullptr);
// The box ShowMsgBox shows, not yet shown (flags as given to ShowMsgBox).
std::unique_ptr<QMessageBox> MakeMsgBox(const QString& text, int flags, QWidget* parent = nullptr);

// Qt's own texts (the buttons of message boxes, the file and folder choosers) in the
// program's language: "CN" loads Qt's Simplified Chinese catalogue, any other code
// Qt's built-in English. False when the catalogue for "CN" cannot be found (Qt's
// English stays).
bool UseStandardDialogLanguage(const QString& language);

// Folder chooser titled "请选择目录...", starting at initialDir (when given; else where
// the last chooser of this run was left). The chosen folder ending in '/', or empty
// text when the operator cancels or the choice is no existing folder.
QString PickFolder(QWidget* parent, const QString& initialDir);

// File chooser for existing files, several at once, opening where the last chooser of
// this run was left (an operator imports from one folder many times). filter in either form:
// "*.apk|*.apk" (description|patterns pairs, patterns separated by ';') or Qt's
// "APK (*.apk);;All (*)". defaultExt (".apk" or "apk") may be empty. Empty list on cancel.
QStringList PickOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt);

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

// File chooser for a file to write, proposing proposedName in the folder where the
// last chooser of this run was left (the home folder at first). filter as for
// PickOpenFiles; defaultExt is added to a name typed without it. Replacing an
// existing file is confirmed by the chooser. The chosen path, or empty on cancel.
QString PickSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                     const QString& proposedName);
