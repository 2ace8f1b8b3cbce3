/*
 * Provides the single registry lock and TDeviceInfo's copying: the atomic fields are loaded one by
 * one, and CopyOf takes the lock so all copied fields come from one moment of the registry.
 */
#include "device/DeviceInfo.h"

#include "device/internal/DeviceLock.h"

#include <QMutexLocker>

QMutex& DeviceRegistryLock()
{
    // Built once, on the first call and thread-safely; every caller gets this same lock.
    static QMutex lock;
    return lock;
}

// std::atomic members cannot be copied, so copying goes through operator=.
TDeviceInfo::TDeviceInfo(const TDeviceInfo& other)
{
    *this = other;
}

TDeviceInfo& TDeviceInfo::operator=(const TDeviceInfo& other)
{
    if (this == &other)
        return *this;
    DeviceIndex = other.DeviceIndex;
    DeviceNo = other.DeviceNo;
    DeviceId = other.DeviceId;
    DeviceState = other.DeviceState.load();
    DeviceName = other.DeviceName;
    Model = other.Model;
    Vendor = other.Vendor;
    AndroidVer = other.AndroidVer;
    Battery = other.Battery;
    Storage = other.Storage;
    ImageIndex = other.ImageIndex;
    Connection = other.Connection.load();
    AdbState = other.AdbState;
    UsbVendorId = other.UsbVendorId;
    Link = other.Link;
    return *this;
}

TDeviceInfo TDeviceInfo::CopyOf(const TDeviceInfoPtr& info)
{
    if (!info)
        return {};
    QMutexLocker lock(&DeviceRegistryLock());
    return *info;
}

QString LinkOf(const TDeviceInfo& info)
{
    return info.Link.isEmpty() ? QStringLiteral("serial:") + info.DeviceId : info.Link;
}
