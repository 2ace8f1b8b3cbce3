#pragma once
// The uninstall batch: on every tablet of the list, every package in order.
#include "tasks/BatchThread.h"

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
    // Packages of their own for some tablets (retrying failed steps): a tablet named
    // here gets these, the others the batch's list. Set before Start.
    void SetDevicePackages(const QHash<QString, QStringList>& packages) { m_DevicePackages = packages; }

    // One uninstall step of the package on the tablet, named as it is now.
    static TStepPlan Step(const TDeviceInfo& info, const QString& package);

protected:
    QList<TStepPlan> PlanDevice(const TDeviceInfo& info) const override;
    void ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned) override;

private:
    QStringList PackagesOf(const QString& deviceId) const;

    QStringList m_PackageList;
    QHash<QString, QStringList> m_DevicePackages;
};
