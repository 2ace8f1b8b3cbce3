#pragma once
// Folder names as the platform services return them: with one trailing slash, so
// callers append file names directly.
#include <QString>

namespace platform {

inline QString WithSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace platform
