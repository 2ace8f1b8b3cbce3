#pragma once
// "Retry failed": the failed steps of the task list run again as new batches, one
// batch per kind of step, each tablet with exactly the items that failed on it.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "device/DeviceInfo.h"
#include "tasks/BatchPlans.h"
#include "tasks/TaskList.h"

// The steps of one kind to run again.
struct TRetryBatch
{
    TStepKind Kind = TStepKind::Other;  // Install, Push, Uninstall, Recycle or Shutdown
    QStringList DeviceIds;              // in the order their first failed step stands in the list
    QHash<QString, QStringList> Items;  // per tablet: APK names, file-library names or packages
    int Steps = 0;                      // failed steps it covers
    QHash<QString, int> DeviceSteps;    // of them, per tablet

    // Every item of every tablet, each once, in order of first appearance.
    QStringList AllItems() const;
};

// The failed steps of these rows that are worth another run, grouped into batches
// (Install, Push, Uninstall, Recycle, Shutdown, in that order; empty ones left out).
// A step counts when its tablet's latest row for the same item and kind failed:
// a later success, a running or waiting attempt, or a cancel supersedes an earlier
// failure. A failed resource folder brings its push to the tablet back (the push
// makes the folder first). Steps without a tablet (an item missing from the
// library) cannot be retried and are left out.
QList<TRetryBatch> PlanRetry(const QList<TTaskInfo>& rows);

// The order of a planned retry on these tablets (those still connected): base with the
// retry's kind and each tablet's own items.
TBatchOrder RetryOrder(const TRetryBatch& retry, const TDeviceList& devices, TBatchOrder base);
