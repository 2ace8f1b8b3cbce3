#pragma once
// Every batch kind as a planner over the one runner (BatchRunner.h): the tablets and
// the chosen items become each tablet's list of steps.
//   install   the APKs one after the other, each a transfer of the APK's size
//   send      the resource folder (short; without it nothing is sent), then each
//             file or folder of the file library, each a transfer
//   uninstall each package (short)
//   recycle   the resource folder's content (short)
//   shutdown  one short step
// Items missing from the library are checked first: each becomes one failed step of
// the batch as a whole and is left out for every tablet.
#include "foundation/SettingKeys.h"
#include "tasks/BatchRunner.h"

#include <QHash>
#include <QStringList>

// What the operator asked a batch to do.
struct TBatchOrder
{
    TBatchOrder(TStepKind kind = TStepKind::Other, QStringList items = {}, int threads = 10, QString programDir = {})
        : Kind(kind), ProgramDir(std::move(programDir)), Items(std::move(items)), Threads(threads)
    {
    }

    TStepKind Kind = TStepKind::Other;  // Install, Uninstall, Push, Recycle or Shutdown
    QString ProgramDir;                 // ends in '/': the libraries lie below it
    QStringList Items;                  // APK names, packages or file-library names
    // A retry: a tablet named here gets these items instead of Items.
    QHash<QString, QStringList> DeviceItems;
    bool InstallAgain = false;  // send APKs a tablet already has at the same version
    int Threads = 10;           // steps at once in all (the thread-count setting)
    int PerLink = kDefaultTransfersPerLink;
};

// The plan of the order on these tablets (what CreateBatch's runner carries out).
TBatchPlan PlanOf(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb);

// The batch for the order on these tablets (in display order), with the adb operations
// of this moment; not started. It holds the tablets from now on and gives each back
// when its part ends. Null for a kind that is no batch.
TBatchRunner* CreateBatch(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb);

// The records of the steps, as the task list keeps them.
TStepPlan InstallStep(const TDeviceInfo& info, const QString& apkName);
TStepPlan FolderStep(const TDeviceInfo& info, const QString& resPathName);
TStepPlan SendStep(const TDeviceInfo& info, const QString& name, bool isFile);
TStepPlan UninstallStep(const TDeviceInfo& info, const QString& package);
TStepPlan RecycleStep(const TDeviceInfo& info, const QString& resPathName);
TStepPlan ShutdownStep(const TDeviceInfo& info);
