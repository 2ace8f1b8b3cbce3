#include "UninstallAppThread.h"

TUninstallAppThread::TUninstallAppThread(TDeviceList DeviceList, const QStringList& PackageList,
                                         const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount), m_PackageList(PackageList)
{
}

void TUninstallAppThread::ExecuteDevice(const TDeviceInfoPtr& device)
{
    // A package that fails does not stop the next one.
    for (const QString& package : std::as_const(m_PackageList)) {
        if (!MayGoOn())
            return;
        const TDeviceInfo info = TDevice::CopyOf(device);
        const QString taskName = DeviceTaskName(
            info.DeviceNo,
            FormatText(CatalogueText(&TSrsLanguage::SystemPromptUninstallAppFromDevice), package, info.DeviceName));
        RunTaskStep(Batch(), package, taskName, [&] {
            QString output;
            const bool ok = m_Adb.UninstallApp(info.DeviceId, package, &output);
            return AnsweringStep(ok, output);
        });
    }
}
