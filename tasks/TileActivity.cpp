#include "TileActivity.h"

#include "SrsLanguage.h"

QString StepKindText(TStepKind kind)
{
    switch (kind) {
    case TStepKind::Install:
        return OptionalText("DEVICE_TILE", "STEP_INSTALL", u"安装中", "Installing");
    case TStepKind::Uninstall:
        return OptionalText("DEVICE_TILE", "STEP_UNINSTALL", u"卸载中", "Uninstalling");
    case TStepKind::CreateFolder:
        return OptionalText("DEVICE_TILE", "STEP_CREATE_FOLDER", u"准备目录", "Preparing");
    case TStepKind::Push:
        return OptionalText("DEVICE_TILE", "STEP_PUSH", u"分发中", "Sending");
    case TStepKind::Recycle:
        return OptionalText("DEVICE_TILE", "STEP_RECYCLE", u"回收中", "Recycling");
    case TStepKind::Shutdown:
        return OptionalText("DEVICE_TILE", "STEP_SHUTDOWN", u"关机中", "Shutting down");
    case TStepKind::Other:
        break;
    }
    return OptionalText("DEVICE_TILE", "STEP_OTHER", u"执行中", "Working");
}

TTileActivity TileActivityOf(const TDeviceProgress& progress)
{
    TTileActivity a;
    a.StepCount = progress.StepCount;
    a.Finished = progress.Finished;
    a.Busy = progress.IsBusy();
    a.Running = a.Busy && progress.IsRunning();
    if (a.Running) {
        a.StepNo = progress.RunningStepNo;
        a.StepText = StepKindText(progress.RunningKind);
        a.StepItem = progress.RunningItem;
    }
    a.Failed = progress.HasFailed();
    if (a.Failed) {
        a.FailureReason = progress.LastFailure;
        a.FailureDetail = progress.LastFailureDetail;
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
