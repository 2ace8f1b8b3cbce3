#pragma once
// TDeviceInfo, one record per tablet that adb lists, whatever its state, and what
// a batch, a dialog or a tile needs to talk about a tablet: the record's shared
// pointer, a list of them, the tablet's batch state and its connection.
//
// Records are shared (TDeviceInfoPtr): the registry (Device.h) drops its reference
// when a tablet goes away, while a batch that holds one keeps it alive. Fields that
// change after a record was registered (name, model, vendor, release, battery,
// storage, adb state; the hub index, link and USB vendor when the USB tree learns the port
// only after adb listed the tablet) are written under the registry lock; read them
// on other threads through TDeviceInfo::CopyOf. DeviceState and Connection are
// atomic; DeviceId, DeviceNo and ImageIndex never change once the record is
// registered.
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

enum TDeviceState { dsIdle = 0, dsBusy = 1 };

// What a tablet's connection allows, from adb's state and the program's own
// experience of it. Only dcReady tablets take commands.
enum TDeviceConnection {
    dcReady = 0,     // "device"
    dcUnauthorized,  // waits for "allow USB debugging" on the tablet
    dcOffline,       // known to adb, not talking ("offline", "connecting", "authorizing")
    dcRecovery,
    dcSideload,
    dcNoPermissions,  // this user may not open the USB device (a udev rule is missing)
    dcNotResponding,  // listed as "device", but a request outlived its time limit
    dcOther,          // any other state adb reports ("bootloader", "rescue", ...)
};

class TDeviceInfo;
using TDeviceInfoPtr = std::shared_ptr<TDeviceInfo>;
using TDeviceList = QList<TDeviceInfoPtr>;

class TDeviceInfo
{
public:
    TDeviceInfo() = default;
    TDeviceInfo(const TDeviceInfo& other);
    TDeviceInfo& operator=(const TDeviceInfo& other);

    int DeviceIndex = 0;  // hub position index; 0 when unknown
    int DeviceNo = 0;     // hand-given number when the tile was created; 0 without one
    QString DeviceId;     // adb serial: the key of the registry and of every adb command
    // dsBusy while a batch holds the tablet; written only by g_DeviceReservations.
    std::atomic<TDeviceState> DeviceState{dsIdle};
    QString DeviceName;  // "Vendor-Model"
    QString Model;
    QString Vendor;
    QString AndroidVer;
    QString Battery;     // level digits, no percent sign
    QString Storage;     // "used / size"
    int ImageIndex = 0;  // picture slot of the tile; never reused
    // What the tablet's connection allows (adb's state, or not responding).
    std::atomic<TDeviceConnection> Connection{dcReady};
    QString AdbState;         // the state as adb lists it ("device", "unauthorized", ...)
    quint16 UsbVendorId = 0;  // of its USB device when the USB tree knows it; 0 otherwise
    // The link whose bandwidth the tablet shares with the others on it (usb/UsbLink.h:
    // "usb:usb1-port2"), read from the USB tree; empty while its place there is unknown.
    // Read it through LinkOf.
    QString Link;

    // Only a tablet ready for commands can be ticked for a batch and given one.
    bool CanTakeBatch() const { return Connection.load() == dcReady; }

    // A consistent copy of a record's fields, taken under the registry lock (an empty
    // record for none). The way for any thread to read a registered record.
    static TDeviceInfo CopyOf(const TDeviceInfoPtr& info);
};

// The key of the tablet's link: Link, or for a tablet whose place in the USB tree is
// unknown (a network tablet, no tree) a link of its own, "serial:" + DeviceId.
QString LinkOf(const TDeviceInfo& info);
