#pragma once
// Which tablets the batches hold. A tablet is busy while at least one batch (or a
// launch that is still asking the operator) holds it, and idle only when none does:
// each holder reserves it once and releases it once, whatever order the holders end
// in. The holds are counted per tablet (serial), so a tablet that left and came back
// under a new record is still busy while an earlier batch holds it.
//
// This is the one writer of TDeviceInfo::DeviceState: every record of a held tablet
// reads dsBusy (the monitor then takes its screenshots at the slower pace), every
// record of a tablet nobody holds dsIdle.
//
// Thread-safe; its lock is never held while another lock is taken.
#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

#include "device/DeviceInfo.h"

class TDeviceReservations
{
public:
    // One hold more of the record's tablet.
    void Reserve(const TDeviceInfoPtr& info);
    void Reserve(const TDeviceList& list);
    // One hold less; with none left the tablet is idle. A release without a hold
    // changes no count (and leaves the record idle).
    void Release(const TDeviceInfoPtr& info);
    void Release(const TDeviceList& list);
    // How many holders the tablet has.
    int Holds(const QString& deviceId) const;
    // A record registered for a tablet: busy when the tablet is held.
    void Track(const TDeviceInfoPtr& info);

private:
    struct THeld
    {
        int Count = 0;
        // Every record of the tablet seen while it was held (it may come back under a new one).
        QList<std::weak_ptr<TDeviceInfo>> Records;
    };
    void AddRecordLocked(THeld& held, const TDeviceInfoPtr& info);

    mutable QMutex m_Mutex;
    QHash<QString, THeld> m_Held;
};

// The program's holds; never destroyed (a batch may still release a tablet while the
// program exits).
extern TDeviceReservations& g_DeviceReservations;
