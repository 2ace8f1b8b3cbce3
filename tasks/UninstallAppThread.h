#pragma once
// The uninstall batch: on every tablet of the list, every package in order.
#include "BatchThread.h"

using TUninstallAppFinished = TBatchFinished;

class TUninstallAppThread : public TDeviceBatchThread
{
    Q_OBJECT
public:
    // DeviceList: the tablets (one, from the device detail dialog). PackageList:
    // Android package names. Adb: the adb operations with the settings of this
    // moment. nThreadCount: most tablets worked on at once (the thread-count setting).
    TUninstallAppThread(TDeviceList DeviceList, const QStringList& PackageList, const TAdbClient& Adb,
                        int nThreadCount);

    // Set before Start. Runs on this thread after the last step, and owns the list.
    void SetOnUninstallAppFinished(TUninstallAppFinished handler) { m_Finished = std::move(handler); }

protected:
    void ExecuteDevice(const TDeviceInfoPtr& device) override;

private:
    QStringList m_PackageList;
};
