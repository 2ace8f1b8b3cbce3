#pragma once
// What the tiles show of the batches: each tablet's progress in its latest batch
// (kept by the task list) in the form the tile model takes.
#include <QHash>
#include <QString>

#include "device/DeviceActivity.h"
#include "tasks/TaskList.h"

// What a step of this kind does, in the catalogue's language ("Installing",
// "安装中"); [DEVICE_TILE] STEP_* keys over built-in texts.
QString StepKindText(TStepKind kind);

// One tablet's progress as its tile shows it.
TTileActivity TileActivityOf(const TDeviceProgress& progress);

// Every tablet's, by serial: one copy of the task list's progress, taken under its lock.
QHash<QString, TTileActivity> TileActivities(const TTaskList& list);
