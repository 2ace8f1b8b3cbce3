#pragma once
// The push batch: TPushFileThread checks the ticked items against the file
// library and starts one TPushFileExecThread per tablet; each of those makes the
// resource folder on its tablet, then pushes the items one after the other (a
// folder with every file below it) and records every step as a task.
#include "tasks/BatchThread.h"

using TPushFileFinished = TBatchFinished;

class TPushFileThread : public TDispatchThread
{
    Q_OBJECT
public:
    // DeviceList: the tablets, in the order the main window listed them.
    // strPath: the program folder (the file library is strPath/PATH_NAME/file/;
    // it must be Adb's program folder, whose library PushFile maps to the tablet).
    // FileList: file-library names, files or folders.
    // Adb: the adb operations with the settings of this moment (PATH_NAME included).
    // nThreadCount: most tablets pushed to at once (the thread-count setting).
    TPushFileThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList, const TAdbClient& Adb,
                    int nThreadCount);
    ~TPushFileThread() override;

    // Set before Start. It runs on this thread once the per-tablet workers are
    // started (not when they end) and then owns the device list; without one the
    // list goes with the thread.
    void SetOnPushFileFinished(TPushFileFinished handler) { m_Finished = std::move(handler); }

protected:
    TDeviceExecThread* CreateWorker(const TDeviceInfoPtr& device, const QStringList& items,
                                    std::shared_ptr<TWorkerGate> gate) override;
    QList<TStepPlan> PlanDevice(const TDeviceInfo& info, const QStringList& items) const override;
};

class TPushFileExecThread : public TDeviceExecThread
{
    Q_OBJECT
public:
    // Gate: shared by the workers of one batch; null: no bound. Batch: the control
    // of the dispatcher's batch; null: a batch of its own.
    TPushFileExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath, const QStringList& FileList,
                        const TAdbClient& Adb, std::shared_ptr<TWorkerGate> Gate = nullptr,
                        TBatchControlPtr Batch = nullptr);

    // The steps on a tablet, named as they are now: the resource folder, then one item.
    static TStepPlan FolderStep(const TDeviceInfo& info, const QString& resPathName);
    static TStepPlan ItemStep(const TDeviceInfo& info, const QString& name, bool isFile);

protected:
    void ExecuteItems() override;

private:
    // name: the item's library name, which the files not sent are listed under.
    TStepResult PushFolder(const QString& strDeviceId, const QString& name, const QString& folder) const;
};
