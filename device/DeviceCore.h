#pragma once
// State the registry shares with its passes (internal to the device module).
// A pass holds the core through a shared pointer, so the registry object may be
// destroyed while the pass still runs: the pass then finds no owner to report to.
#include "Device.h"

#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

class TUsbMapping;

// The registry lock: guards the record list of every registry and the fields of
// records that change after registration. Never held while a child process runs.
QMutex& DeviceRegistryLock();

struct TDeviceCore
{
    // Under DeviceRegistryLock().
    TDeviceList DeviceList;
    QString ProgramDir;
    QString ResPathName = QStringLiteral("syncfile");
    QString DeviceImagePath;
    QImage DefaultImage;
    int ThreadCount = 10;
    bool Sequential = false;
    std::shared_ptr<const TUsbMapping> UsbMapping;

    std::atomic_bool bRefreshDevice{false};
    std::atomic_bool bGetDeviceImage{false};
    std::atomic_int NextImageIndex{0};

    // The registry object that receives the passes' queued calls; null once it is gone.
    QMutex OwnerMutex;
    TDevice* Owner = nullptr;

    // Queues f for the owner's thread; dropped when the owner is gone. Calls
    // queued from one thread run in the order they were queued.
    void Post(std::function<void(TDevice*)> f);

    // Under the lock.
    TAdbClient AdbLocked() const { return TAdbClient(ProgramDir, ResPathName); }
    int ParallelismLocked() const { return Sequential ? 1 : ThreadCount; }
    bool IsRegisteredLocked(const TDeviceInfoPtr& info) const { return DeviceList.contains(info); }
};

// Hub position index of a tablet from the current USB tree and a port mapping
// (none: every PC port maps to 0); 0 when its port is unknown. Takes no registry lock.
int DeviceIndexOf(const TUsbMapping* mapping, const QString& serial);
