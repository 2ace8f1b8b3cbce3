#pragma once
// The PC's USB topology as the operating system reports it: host controllers,
// their root hubs, hubs below them and every port of every hub in port order.
// Plain values; the USB tree model (usb/) is built from them.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {

struct TUsbHub;

// One downstream port of a hub and what is plugged into it.
struct TUsbPort
{
    int PortNumber = 0;        // 1 to the hub's number of ports
    int ConnectionStatus = 0;  // 0 no device, 1 device connected (2 to 5: failures a system may report)
    quint16 VendorId = 0;      // of the attached device; 0 when none
    quint16 ProductId = 0;
    bool DeviceIsHub = false;
    QString SerialNumber;                // the attached device's serial-number string (what adb lists), trimmed
    QString DeviceName;                  // the system's name of the attached device (sysfs: "1-2.3")
    QString Description;                 // the attached device's product text, else its manufacturer
    std::shared_ptr<const TUsbHub> Hub;  // set when the attached device is a hub that could be read
};

struct TUsbHub
{
    QString HubName;  // the system's name of the hub (sysfs: "usb1", "1-2")
    QString Description;
    int NumberOfPorts = 0;
    // Ports in port order. A port whose device is a hub that cannot be read is left
    // out together with everything below it.
    QList<TUsbPort> Ports;
};

struct TUsbController
{
    QString Name;  // the system's name of the controller (sysfs: the PCI function "0000:00:14.0")
    QString Description;
    // Usually one; a USB 3 controller presents a USB 2 and a USB 3 root hub.
    // Empty when the root hub cannot be read.
    QList<TUsbHub> RootHubs;
};

struct TUsbTopology
{
    QList<TUsbController> Controllers;  // in bus order
};

// The system's own sysfs mount point ("/sys").
QString DefaultUsbSysfsRoot();

// Reads the topology below sysfsRoot (a folder laid out like /sys; the devices are
// read from its bus/usb/devices). Whatever cannot be read is left out silently;
// a missing folder gives an empty topology.
TUsbTopology ReadUsbTopology(const QString& sysfsRoot);

}  // namespace platform
