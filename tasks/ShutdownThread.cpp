#include "ShutdownThread.h"

TShutdownThread::TShutdownThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount)
{
}

void TShutdownThread::ExecuteDevice(const TDeviceInfoPtr& device)
{
    if (!MayGoOn())
        return;
    const TDeviceInfo info = TDevice::CopyOf(device);
    const QString taskName = DeviceTaskName(
        info.DeviceNo, FormatText(CatalogueText(&TSrsLanguage::SystemPromptShutdownDevice), info.DeviceName));
    // The task's file column names the action, in the language of now.
    RunTaskStep(Batch(), CatalogueText(&TSrsLanguage::SystemPromptShutdown), taskName,
                [&] { return ShutdownDevice(m_Adb, info.DeviceId); });
}
