#pragma once
// Notifications of USB devices arriving and leaving, as the operating system
// delivers them. The program's monitor (usb/UsbMonitor.h) wraps one backend;
// tests hand it a backend of their own to inject events.
#include <QString>

#include <functional>
#include <memory>

namespace platform {

struct TUsbEvent
{
    enum TKind { Arrival, Removal };
    TKind Kind = Arrival;
    QString DeviceName;  // the system's name of the device (sysfs: "1-2.3"), empty when unknown
};

class IUsbMonitorBackend
{
public:
    using THandler = std::function<void(const TUsbEvent&)>;

    virtual ~IUsbMonitorBackend() = default;
    // Starts delivering events to handler on the calling thread (which must run a Qt
    // event loop). False when the system offers no notifications: then none ever come.
    virtual bool Start(THandler handler) = 0;
};

// The system's backend: on Linux a udev monitor for USB devices (not interfaces).
std::unique_ptr<IUsbMonitorBackend> CreateUsbMonitorBackend();

}  // namespace platform
