#include "tasks/DeleteFileThread.h"

namespace {

// The recycle step: rm's exit status decides, as it came back at the end of its
// answer; the reason is read from the tablet's words ("Permission denied",
// "Read-only file system"), which the failure detail quotes. Without its exit
// status and without a word of adb's own the answer stopped short: the link went
// while rm ran (it may have deleted some). adb's own error lines say the rest (no
// tablet, no server, adb not started).
TStepResult RecycleResourceFolder(const TAdbClient& adb, const QString& serial)
{
    TStepResult result;
    bool ended = false;
    result.Ok = adb.DelFile(serial, QStringLiteral("*"), &result.Output, &ended);
    if (!result.Ok && !ended && !AdbReportedError(result.Output))
        result.Link = TAdbLink::Lost;
    return result;
}

}  // namespace

TDeleteFileThread::TDeleteFileThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount)
{
}

QList<TStepPlan> TDeleteFileThread::PlanDevice(const TDeviceInfo& info) const
{
    return {DeviceStep(info, TStepKind::Recycle, m_Adb.ResPathName() + QStringLiteral("/*"),
                       FormatText(Tr(TTextId::SystemPromptDeleteFileFromDevice), info.DeviceName))};
}

void TDeleteFileThread::ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned)
{
    if (!MayGoOn())
        return;
    const TDeviceInfo info = TDeviceInfo::CopyOf(device);
    RunTaskStep(Batch(), planned.value(0), PlanDevice(info).first(),
                [&] { return RecycleResourceFolder(m_Adb, info.DeviceId); });
}
