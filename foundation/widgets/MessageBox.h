#pragma once
// The program's message box: the style word and button numbers it keeps, captioned
// with the application's name. User-interface thread only; a test answers it
// instead (ModalScript.h).
#include <QString>

#include <memory>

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
