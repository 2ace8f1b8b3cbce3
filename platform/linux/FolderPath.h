#pragma once
// Folder names as the platform services return them: with one trailing slash, so
// callers append file names directly. Platform sits below foundation, so this private
// copy stays; everything above platform uses foundation's WithSlash (Paths.h).
#include <QString>

namespace platform {

inline QString WithSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

}  // namespace platform
