/*
 * Turns the task list's per-tablet progress into what each device tile shows. TileActivities takes
 * one copy of every tablet's progress and passes each through TileActivityOf. That function fills
 * in the running step's number, its kind worded by StepKindText, and its item, and adds the latest
 * failure's reason and detail when the progress has one.
 */
#include "tasks/TileActivity.h"

#include "foundation/Texts.h"

QString StepKindText(TStepKind kind)
{
    switch (kind) {
    case TStepKind::Install:
        return Tr(TTextId::DeviceTileStepInstall);
    case TStepKind::Uninstall:
        return Tr(TTextId::DeviceTileStepUninstall);
    case TStepKind::CreateFolder:
        return Tr(TTextId::DeviceTileStepCreateFolder);
    case TStepKind::Push:
        return Tr(TTextId::DeviceTileStepPush);
    case TStepKind::Recycle:
        return Tr(TTextId::DeviceTileStepRecycle);
    case TStepKind::Shutdown:
        return Tr(TTextId::DeviceTileStepShutdown);
    case TStepKind::Other:
        break;
    }
    // Other falls through to here, and so does any value the switch does not list, so every kind
    // gets some text.
    return Tr(TTextId::DeviceTileStepOther);
}

TTileActivity TileActivityOf(const TDeviceProgress& progress)
{
    TTileActivity a;
    a.StepCount = progress.StepCount;
    a.Finished = progress.Finished;
    a.Busy = progress.IsBusy();
    // Running is only true while busy, so an idle tablet never gets a step number; StepNo,
    // StepText and StepItem are only filled while a step runs.
    a.Running = a.Busy && progress.IsRunning();
    if (a.Running) {
        a.StepNo = progress.RunningStepNo;
        a.StepText = StepKindText(progress.RunningKind);
        a.StepItem = progress.RunningItem;
    }
    a.Failed = progress.HasFailed();
    if (a.Failed) {
        a.FailureReason = progress.LastFailureText();
        a.FailureDetail = progress.LastFailureDetailText();
    }
    return a;
}

QHash<QString, TTileActivity> TileActivities(const TTaskList& list)
{
    const QHash<QString, TDeviceProgress> progress = list.DeviceProgress();
    QHash<QString, TTileActivity> activities;
    activities.reserve(progress.size());
    for (auto it = progress.constBegin(); it != progress.constEnd(); ++it)
        activities.insert(it.key(), TileActivityOf(it.value()));
    return activities;
}
