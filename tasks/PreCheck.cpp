/*
 * Reads battery and storage values from device records and keeps the tablets that fall below the
 * given limits. It also sums the local bytes that a batch would write, and builds the library
 * paths whose sizes LocalBytes adds up.
 */
#include "tasks/PreCheck.h"

#include "tasks/BatchThread.h"
#include "device/DeviceParsers.h"

#include <QDirIterator>
#include <QFileInfo>

int BatteryLevelOf(const QString& battery)
{
    bool ok = false;
    const int level = battery.trimmed().toInt(&ok);
    // Surrounding spaces are ignored: " 87 " gives 87, while "101" or text that is not a number
    // gives -1.
    return ok && level >= 0 && level <= 100 ? level : -1;
}

QList<TPreCheckIssue> PreCheckDevices(const QList<TDeviceInfo>& devices, int lowBatteryPercent, qint64 bytesToWrite)
{
    QList<TPreCheckIssue> issues;
    for (const TDeviceInfo& device : devices) {
        TPreCheckIssue issue;
        issue.DeviceId = device.DeviceId;
        issue.DeviceNo = device.DeviceNo;
        issue.DeviceName = device.DeviceName;
        issue.BatteryLevel = BatteryLevelOf(device.Battery);
        // Storage that cannot be read is recorded as -1, and the storage check then passes.
        issue.FreeBytes = StorageFreeBytes(device.Storage).value_or(-1);
        // Example: with a limit of 15, level 10 is low, level 15 is not, and level -1 (unknown) is
        // not.
        issue.LowBattery = lowBatteryPercent > 0 && issue.BatteryLevel >= 0 && issue.BatteryLevel < lowBatteryPercent;
        issue.LowStorage = bytesToWrite > 0 && issue.FreeBytes >= 0 && issue.FreeBytes < bytesToWrite;
        if (issue.LowBattery || issue.LowStorage)
            issues.append(issue);
    }
    return issues;
}

qint64 LocalBytes(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            total += info.size();
            continue;
        }
        if (!info.isDir())
            continue;
        // Symbolic links are skipped and hidden files are counted. Only file sizes are added; the
        // folders themselves add nothing.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
    }
    return total;
}

QStringList AppLibraryPaths(const QString& strPath, const QString& resPathName, const QStringList& apkNames)
{
    QStringList paths;
    for (const QString& name : apkNames)
        paths.append(AppLibraryFile(strPath, resPathName, name));
    return paths;
}

QStringList FileLibraryPaths(const QString& strPath, const QString& resPathName, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths.append(FileLibraryPath(strPath, resPathName, name));
    return paths;
}
