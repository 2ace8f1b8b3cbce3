#pragma once
// The language of Qt's own dialogs.
#include <QString>

// Qt's own texts (the buttons of message boxes, the file and folder choosers) in the
// program's language: "CN" loads Qt's Simplified Chinese catalogue, any other code
// Qt's built-in English. False when the catalogue for "CN" cannot be found (Qt's
// English stays).
bool UseStandardDialogLanguage(const QString& language);
