/*
 * Turns task rows into retry batches in two passes. The first pass records, for each tablet, kind
 * and item, the index of the last row. The second pass runs once per kind in a fixed order and
 * keeps the failed rows that are that latest one. RetryOrder then fills a batch order from one
 * retry batch, with each tablet's own items.
 */
#include "tasks/RetryPlan.h"

#include <QSet>

namespace {

// The kind a row is retried as: the resource folder goes with its push.
TStepKind RetryKind(TStepKind kind)
{
    return kind == TStepKind::CreateFolder ? TStepKind::Push : kind;
}

// Recycle and Shutdown rows name no item, so their tablet joins the batch with an empty item list.
bool HasItems(TStepKind kind)
{
    return kind == TStepKind::Install || kind == TStepKind::Push || kind == TStepKind::Uninstall;
}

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
        // A folder row leaves its FileName out of the key, so each tablet has one folder key and
        // only its latest folder attempt counts.
        const QString item = row.Kind == TStepKind::CreateFolder ? QString() : row.FileName;
        // The NUL separators keep two different triples from running together into the same text.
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
            // A failed CreateFolder row passes here under Push, because RetryKind maps it there;
            // it adds its tablet but no item.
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

// base keeps its other settings. A listed tablet with no failures in the retry gets an empty list,
// and retry tablets not in devices are left out.
TBatchOrder RetryOrder(const TRetryBatch& retry, const TDeviceList& devices, TBatchOrder base)
{
    base.Kind = retry.Kind;
    base.Items = retry.AllItems();
    base.DeviceItems.clear();
    for (const TDeviceInfoPtr& device : devices) {
        if (device)
            base.DeviceItems.insert(device->DeviceId, retry.Items.value(device->DeviceId));
    }
    return base;
}
