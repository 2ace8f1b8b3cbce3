/*
 * Defines the shared path set and prepares the private screenshot folder, tracing why when it
 * cannot be had.
 */
#include "ui/AppPaths.h"

#include "foundation/Log.h"
#include "platform/PrivateFolder.h"

TAppPaths g_AppPaths;

QString PrepareScreenshotFolder()
{
    QString error;
    const QString path = platform::PreparePrivateFolder(QStringLiteral("device_thumb"), true, &error);
    if (path.isEmpty())
        KestroTrace(QStringLiteral("No screenshot folder: ") + error);
    return path;
}
