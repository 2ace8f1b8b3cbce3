#pragma once
// Checks before an install or a send: tablets whose battery is low (a step that
// runs for minutes may end with a tablet that switched itself off) or whose free
// storage is smaller than what the batch will write. The operator decides whether
// to leave them out or go on; nothing here asks.
#include <QList>
#include <QString>
#include <QStringList>

#include "device/DeviceInfo.h"

// One tablet that fails a check, with the values it was judged by.
struct TPreCheckIssue
{
    QString DeviceId;
    int DeviceNo = 0;
    QString DeviceName;
    int BatteryLevel = -1;  // percent; -1 when the tablet has not told it
    qint64 FreeBytes = -1;  // -1 when not known
    bool LowBattery = false;
    bool LowStorage = false;
};

// The tablets of the list that fail a check, in list order: battery level below
// lowBatteryPercent (0 turns the check off), free storage below bytesToWrite (0:
// nothing written, no check). A tablet whose level or storage is unknown passes
// that check: nothing says it would fail.
QList<TPreCheckIssue> PreCheckDevices(const QList<TDeviceInfo>& devices, int lowBatteryPercent, qint64 bytesToWrite);

// The battery level of a record's Battery text ("87"), -1 when it is no level.
int BatteryLevelOf(const QString& battery);

// What a batch writes to every tablet: the sizes of these local files and of every
// file below these folders. Missing paths count nothing.
qint64 LocalBytes(const QStringList& paths);

// The batch's items as local paths: APK names in the app library, names in the
// file library (AppLibraryFile / FileLibraryPath of the program folder).
QStringList AppLibraryPaths(const QString& strPath, const QString& resPathName, const QStringList& apkNames);
QStringList FileLibraryPaths(const QString& strPath, const QString& resPathName, const QStringList& names);

// The default of the low-battery setting, in percent.
inline constexpr int kDefaultLowBatteryPercent = 15;
