#pragma once
// Ending stray copies of a tool by the file they run from.
#include <QString>

// Ends at once every process whose executable file name equals that of exePath,
// compared without case (and, with sameDirOnly, whose executable lies in exactly the
// same folder). Links are resolved on both sides: the system reports a process's real
// executable, and exePath (when it exists) is resolved to its real file before the
// compare, so a link tools/adb -> /usr/lib/.../adb names that adb and its folder.
// The calling process is never ended. True when the last attempted termination
// succeeded; false when none was attempted.
bool KillProcessByPath(const QString& exePath, bool sameDirOnly);
