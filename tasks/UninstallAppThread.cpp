/*
 * Runs the uninstall batch tablet by tablet. PlanDevice lists one uninstall step for each package
 * a tablet gets. ExecuteDevice later runs those same packages in the same order and pairs each
 * with the planned task handle of the same index. Each package is uninstalled through adb and its
 * answer is judged as a step.
 */
#include "tasks/UninstallAppThread.h"

TUninstallAppThread::TUninstallAppThread(TDeviceList DeviceList, const QStringList& PackageList, const TAdbClient& Adb,
                                         int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount), m_PackageList(PackageList)
{
}

QStringList TUninstallAppThread::PackagesOf(const QString& deviceId) const
{
    // Planning and execution both read the packages through here, so the i-th planned handle
    // always belongs to the i-th package.
    return m_DevicePackages.value(deviceId, m_PackageList);
}

TStepPlan TUninstallAppThread::Step(const TDeviceInfo& info, const QString& package)
{
    return DeviceStep(info, TStepKind::Uninstall, package,
                      FormatText(Tr(TTextId::SystemPromptUninstallAppFromDevice), package, info.DeviceName));
}

QList<TStepPlan> TUninstallAppThread::PlanDevice(const TDeviceInfo& info) const
{
    QList<TStepPlan> steps;
    for (const QString& package : PackagesOf(info.DeviceId))
        steps.append(Step(info, package));
    return steps;
}

void TUninstallAppThread::ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned)
{
    // A package that fails does not stop the next one.
    const QStringList packages = PackagesOf(device->DeviceId);
    for (int i = 0; i < packages.size(); ++i) {
        // Checked before each package, so a stop between packages leaves the later planned steps
        // unrun.
        if (!MayGoOn())
            return;
        const QString& package = packages.at(i);
        // Copied anew for each package, so each step is named as the tablet is at that moment.
        const TDeviceInfo info = TDeviceInfo::CopyOf(device);
        RunTaskStep(Batch(), planned.value(i), Step(info, package), [&] {
            QString output;
            const bool ok = m_Adb.UninstallApp(info.DeviceId, package, &output);
            return AnsweringStep(ok, output);
        });
    }
}
