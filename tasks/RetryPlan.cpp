#include "tasks/RetryPlan.h"

#include "tasks/DeleteFileThread.h"
#include "tasks/InstallAppThread.h"
#include "tasks/PushFileThread.h"
#include "tasks/ShutdownThread.h"
#include "tasks/UninstallAppThread.h"

#include <QSet>

namespace {

// The kind a row is retried as: the resource folder goes with its push.
TStepKind RetryKind(TStepKind kind)
{
    return kind == TStepKind::CreateFolder ? TStepKind::Push : kind;
}

bool HasItems(TStepKind kind)
{
    return kind == TStepKind::Install || kind == TStepKind::Push || kind == TStepKind::Uninstall;
}

// The batch gives its tablets back itself; the list only goes.
void DropList(std::unique_ptr<TDeviceList>) {}

}  // namespace

QStringList TRetryBatch::AllItems() const
{
    QStringList all;
    QSet<QString> seen;
    for (const QString& id : DeviceIds) {
        for (const QString& item : Items.value(id)) {
            if (!seen.contains(item)) {
                seen.insert(item);
                all.append(item);
            }
        }
    }
    return all;
}

QList<TRetryBatch> PlanRetry(const QList<TTaskInfo>& rows)
{
    // The latest row of every (tablet, kind, item): rows stand in the order their
    // batches planned them, so a later row is a later attempt.
    QHash<QString, int> latest;  // key text -> row index
    const auto keyOf = [](const TTaskInfo& row) {
        const QString item = row.Kind == TStepKind::CreateFolder ? QString() : row.FileName;
        return row.DeviceId + QChar(0) + QString::number(int(row.Kind)) + QChar(0) + item;
    };
    for (int i = 0; i < rows.size(); ++i) {
        const TTaskInfo& row = rows.at(i);
        if (!row.DeviceId.isEmpty() && row.Kind != TStepKind::Other)
            latest.insert(keyOf(row), i);
    }

    const TStepKind order[] = {TStepKind::Install, TStepKind::Push, TStepKind::Uninstall, TStepKind::Recycle,
                               TStepKind::Shutdown};
    QList<TRetryBatch> batches;
    for (const TStepKind kind : order) {
        TRetryBatch batch;
        batch.Kind = kind;
        for (int i = 0; i < rows.size(); ++i) {
            const TTaskInfo& row = rows.at(i);
            if (row.DeviceId.isEmpty() || RetryKind(row.Kind) != kind || latest.value(keyOf(row), -1) != i
                || !row.Failed())
                continue;
            ++batch.Steps;
            ++batch.DeviceSteps[row.DeviceId];
            if (!batch.Items.contains(row.DeviceId)) {
                batch.DeviceIds.append(row.DeviceId);
                batch.Items.insert(row.DeviceId, {});
            }
            if (HasItems(row.Kind)) {
                QStringList& items = batch.Items[row.DeviceId];
                if (!items.contains(row.FileName))
                    items.append(row.FileName);
            }
        }
        if (batch.Steps > 0)
            batches.append(batch);
    }
    return batches;
}

TBatchThread* CreateRetryBatch(const TRetryBatch& retry, const TDeviceList& devices, const QString& strPath,
                               const TAdbClient& adb, int nThreadCount)
{
    QHash<QString, QStringList> items;
    for (const TDeviceInfoPtr& device : devices) {
        if (device)
            items.insert(device->DeviceId, retry.Items.value(device->DeviceId));
    }
    switch (retry.Kind) {
    case TStepKind::Install: {
        auto* thread = new TInstallAppThread(devices, strPath, retry.AllItems(), adb, nThreadCount);
        thread->SetDeviceItems(items);
        thread->SetOnInstallAppFinished(DropList);
        return thread;
    }
    case TStepKind::Push: {
        auto* thread = new TPushFileThread(devices, strPath, retry.AllItems(), adb, nThreadCount);
        thread->SetDeviceItems(items);
        thread->SetOnPushFileFinished(DropList);
        return thread;
    }
    case TStepKind::Uninstall: {
        auto* thread = new TUninstallAppThread(devices, retry.AllItems(), adb, nThreadCount);
        thread->SetDevicePackages(items);
        thread->SetOnUninstallAppFinished(DropList);
        return thread;
    }
    case TStepKind::Recycle: {
        auto* thread = new TDeleteFileThread(devices, adb, nThreadCount);
        thread->SetOnDeleteFileFinished(DropList);
        return thread;
    }
    case TStepKind::Shutdown: {
        auto* thread = new TShutdownThread(devices, adb, nThreadCount);
        thread->SetOnShutdownFinished(DropList);
        return thread;
    }
    default:
        return nullptr;
    }
}
