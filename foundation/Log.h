#pragma once
// Diagnostics for developers: one logging category, off unless enabled with
// QT_LOGGING_RULES="kestro.debug=true" or the program's --debug switch.
// The operator never sees these lines.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcKestro)

// Writes one diagnostic line (English text, as the callers word it).
void KestroTrace(const QString& text);
