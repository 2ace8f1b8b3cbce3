#pragma once
// The recycle batch: empties the resource folder on every tablet of the list.
#include "tasks/BatchThread.h"

using TDeleteFileFinished = TBatchFinished;

class TDeleteFileThread : public TDeviceBatchThread
{
    Q_OBJECT
public:
    // Adb: the adb operations with the settings of this moment (PATH_NAME included).
    // nThreadCount: most tablets worked on at once (the thread-count setting).
    TDeleteFileThread(TDeviceList DeviceList, const TAdbClient& Adb, int nThreadCount);

    // Set before Start. Runs on this thread after the last step, and owns the list.
    void SetOnDeleteFileFinished(TDeleteFileFinished handler) { m_Finished = std::move(handler); }

protected:
    QList<TStepPlan> PlanDevice(const TDeviceInfo& info) const override;
    void ExecuteDevice(const TDeviceInfoPtr& device, const QList<TTaskHandle>& planned) override;
};
