#include "DeleteFileThread.h"

TDeleteFileThread::TDeleteFileThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount)
{
}

void TDeleteFileThread::ExecuteDevice(const TDeviceInfoPtr& device)
{
    if (!MayGoOn())
        return;
    const TDeviceInfo info = TDevice::CopyOf(device);
    const QString taskName = DeviceTaskName(
        info.DeviceNo, FormatText(CatalogueText(&TSrsLanguage::SystemPromptDeleteFileFromDevice), info.DeviceName));
    RunTaskStep(Batch(), m_Adb.ResPathName() + QStringLiteral("/*"), taskName,
                [&] { return DeleteResourceFiles(m_Adb, info.DeviceId); });
}
