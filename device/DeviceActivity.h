#pragma once
// TTileActivity: what the batches are doing to a tablet, as its tile shows it. The
// batches' side (tasks/TileActivity) fills it from the task list; the tile model
// (DeviceModel.h) keeps one per tile.
#include <QString>

// Filled from the task list's per-tablet progress on the user-interface thread.
struct TTileActivity
{
    bool Busy = false;      // steps of a batch not finished yet there (running or waiting)
    bool Running = false;   // one of them runs now
    int StepNo = 0;         // the running step, from 1
    int StepCount = 0;      // the batch's steps for the tablet
    int Finished = 0;       // of them finished
    QString StepText;       // what the running step does, in the operator's words ("Installing")
    QString StepItem;       // what it works on (APK, file, package)
    bool Failed = false;    // a step of its batches failed (since it was last idle)
    QString FailureReason;  // the latest failure in the operator's words
    QString FailureDetail;  // and adb's own words

    bool operator==(const TTileActivity& other) const = default;
};
