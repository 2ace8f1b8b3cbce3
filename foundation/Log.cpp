/*
 * Defines the kestro category; its debug lines are off by default.
 */
#include "foundation/Log.h"

Q_LOGGING_CATEGORY(lcKestro, "kestro", QtWarningMsg)

void KestroTrace(const QString& text)
{
    qCDebug(lcKestro).noquote() << text;
}
