#include "foundation/StrayProcesses.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool KillProcessByPath(const QString& exePath, bool sameDirOnly)
{
    // The system reports a process's executable with every link resolved, so the given
    // path is resolved the same way: a link (tools/adb -> the system's adb) names the
    // file it points to, and "the same folder" means the folder of that real file.
    const QFileInfo given(exePath);
    const QString target = given.exists() ? given.canonicalFilePath() : QDir::cleanPath(given.absoluteFilePath());
    const QFileInfo targetInfo(target);
    const QString name = targetInfo.fileName();
    const QString dir = targetInfo.absolutePath();
    if (name.isEmpty())
        return false;

    const qint64 self = QCoreApplication::applicationPid();
    bool attempted = false;
    bool lastResult = false;
    for (const platform::TProcessEntry& process : platform::ListProcesses()) {
        if (process.Pid == self)
            continue;
        const QFileInfo running(process.ExePath);
        if (running.fileName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Folder names are compared exactly: two folders that differ in case are two folders here.
        if (sameDirOnly && running.absolutePath() != dir)
            continue;
        attempted = true;
        lastResult = platform::KillProcess(process.Pid);
    }
    return attempted && lastResult;
}
