#include "DeleteFileThread.h"

TDeleteFileThread::TDeleteFileThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount)
{
}

QList<TStepPlan> TDeleteFileThread::PlanDevice(const TDeviceInfo& info) const
{
    return {DeviceStep(info, TStepKind::Recycle, m_Adb.ResPathName() + QStringLiteral("/*"),
                       FormatText(CatalogueText(&TSrsLanguage::SystemPromptDeleteFileFromDevice), info.DeviceName))};
}

void TDeleteFileThread::ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned)
{
    if (!MayGoOn())
        return;
    const TDeviceInfo info = TDevice::CopyOf(device);
    RunTaskStep(Batch(), planned.value(0), PlanDevice(info).first(),
                [&] { return DeleteResourceFiles(m_Adb, info.DeviceId); });
}
