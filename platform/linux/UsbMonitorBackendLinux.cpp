// USB arrival and removal from udev: a monitor on the udev netlink group,
// filtered to subsystem "usb", device type "usb_device" (one event per device,
// none per interface), read when its socket turns readable.
#include "platform/UsbMonitorBackend.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace platform {

namespace {

class TUdevUsbMonitor final : public IUsbMonitorBackend
{
public:
    TUdevUsbMonitor() = default;
    TUdevUsbMonitor(const TUdevUsbMonitor&) = delete;
    TUdevUsbMonitor& operator=(const TUdevUsbMonitor&) = delete;

    ~TUdevUsbMonitor() override
    {
        m_Notifier.reset();
        if (m_Monitor)
            udev_monitor_unref(m_Monitor);
        if (m_Udev)
            udev_unref(m_Udev);
    }

    bool Start(THandler handler) override
    {
        if (m_Notifier)
            return false;
        m_Udev = udev_new();
        if (!m_Udev)
            return false;
        m_Monitor = udev_monitor_new_from_netlink(m_Udev, "udev");
        if (!m_Monitor)
            return false;
        if (udev_monitor_filter_add_match_subsystem_devtype(m_Monitor, "usb", "usb_device") < 0
            || udev_monitor_enable_receiving(m_Monitor) < 0)
            return false;
        const int fd = udev_monitor_get_fd(m_Monitor);
        if (fd < 0)
            return false;
        m_Handler = std::move(handler);
        m_Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_Notifier.get(), &QSocketNotifier::activated, m_Notifier.get(), [this] { Drain(); });
        return true;
    }

private:
    // The socket is non-blocking: take every queued device, then wait for the next wake-up.
    void Drain()
    {
        while (udev_device* device = udev_monitor_receive_device(m_Monitor)) {
            const char* action = udev_device_get_action(device);
            const char* sysName = udev_device_get_sysname(device);
            TUsbEvent event;
            event.DeviceName = QString::fromUtf8(sysName ? sysName : "");
            const QByteArray actionText(action ? action : "");
            bool known = true;
            if (actionText == "add")
                event.Kind = TUsbEvent::Arrival;
            else if (actionText == "remove")
                event.Kind = TUsbEvent::Removal;
            else
                known = false;  // bind, unbind, change: the device neither came nor went
            udev_device_unref(device);
            if (known && m_Handler)
                m_Handler(event);
        }
    }

    udev* m_Udev = nullptr;
    udev_monitor* m_Monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_Notifier;
    THandler m_Handler;
};

}  // namespace

std::unique_ptr<IUsbMonitorBackend> CreateUsbMonitorBackend()
{
    return std::make_unique<TUdevUsbMonitor>();
}

}  // namespace platform
