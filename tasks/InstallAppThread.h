#pragma once
// The install batch: TInstallAppThread checks the ticked APKs against the app
// library and starts one TInstallAppExecThread per tablet; each of those installs
// the APKs one after the other and records every install as a task.
#include "tasks/BatchThread.h"

using TInstallAppFinished = TBatchFinished;

class TInstallAppThread : public TDispatchThread
{
    Q_OBJECT
public:
    // DeviceList: the tablets, in the order the main window listed them.
    // strPath: the program folder (the app library is strPath/PATH_NAME/app/).
    // FileList: APK names as the library lists them (reader.apk, stored as [reader].apk).
    // Adb: the adb operations with the settings of this moment (PATH_NAME included).
    // nThreadCount: most tablets installed to at once (the thread-count setting).
    TInstallAppThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                      const TAdbClient& Adb, int nThreadCount);
    ~TInstallAppThread() override;

    // Set before Start. It runs on this thread once the per-tablet workers are
    // started (not when they end) and then owns the device list; without one the
    // list goes with the thread.
    void SetOnInstallAppFinished(TInstallAppFinished handler) { m_Finished = std::move(handler); }

protected:
    TDeviceExecThread* CreateWorker(const TDeviceInfoPtr& device, const QStringList& items,
                                    std::shared_ptr<TWorkerGate> gate) override;
    QList<TStepPlan> PlanDevice(const TDeviceInfo& info, const QStringList& items) const override;
};

class TInstallAppExecThread : public TDeviceExecThread
{
    Q_OBJECT
public:
    // Gate: shared by the workers of one batch; null: no bound. Batch: the control
    // of the dispatcher's batch; null: a batch of its own.
    TInstallAppExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath, const QStringList& FileList,
                          const TAdbClient& Adb, std::shared_ptr<TWorkerGate> Gate = nullptr,
                          TBatchControlPtr Batch = nullptr);

    // One install step of the APK on the tablet, named as it is now.
    static TStepPlan Step(const TDeviceInfo& info, const QString& apkName);

protected:
    void ExecuteItems() override;
};
