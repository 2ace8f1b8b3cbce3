/*
 * Powers off each tablet with one planned task step; PlanDevice names the step and ExecuteDevice
 * runs it while MayGoOn allows.
 */
#include "tasks/ShutdownThread.h"

TShutdownThread::TShutdownThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount)
    : TDeviceBatchThread(std::move(DeviceList), Adb, nThreadCount)
{
}

QList<TStepPlan> TShutdownThread::PlanDevice(const TDeviceInfo& info) const
{
    // The task's file column names the action, in the language of now.
    return {DeviceStep(info, TStepKind::Shutdown, Tr(TTextId::SystemPromptShutdown),
                       FormatText(Tr(TTextId::SystemPromptShutdownDevice), info.DeviceName))};
}

void TShutdownThread::ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned)
{
    if (!MayGoOn())
        return;
    const TDeviceInfo info = TDeviceInfo::CopyOf(device);
    // planned.value(0) gives an empty handle when nothing was planned; the plan is rendered again
    // here, in the texts of the moment the step runs.
    RunTaskStep(Batch(), planned.value(0), PlanDevice(info).first(),
                [&] { return ShutdownDevice(m_Adb, info.DeviceId); });
}
