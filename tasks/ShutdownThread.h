#pragma once
// The shutdown batch: powers off every tablet of the list.
#include "tasks/BatchThread.h"

using TShutdownFinished = TBatchFinished;

class TShutdownThread : public TDeviceBatchThread
{
    Q_OBJECT
public:
    // Adb: the adb operations with the settings of this moment.
    // nThreadCount: most tablets worked on at once (the thread-count setting).
    TShutdownThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount);

    // Set before Start. Runs on this thread after the last step, and owns the list.
    void SetOnShutdownFinished(TShutdownFinished handler) { m_Finished = std::move(handler); }

protected:
    QList<TStepPlan> PlanDevice(const TDeviceInfo& info) const override;
    void ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned) override;
};
