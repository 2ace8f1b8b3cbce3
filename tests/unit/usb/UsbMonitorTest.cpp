// The USB monitor's signals, driven through an injected backend and through the
// system's own (which on a machine without udev simply stays silent).
#include <gtest/gtest.h>

#include "usb/UsbMonitor.h"
#include "platform/UsbMonitorBackend.h"

#include <stdexcept>

namespace {

// Hands the monitor's handler to the test, which raises events with it.
class TInjectingBackend : public platform::IUsbMonitorBackend
{
public:
    explicit TInjectingBackend(THandler* handler, bool available = true) : m_pHandler(handler), m_bAvailable(available)
    {
    }
    bool Start(THandler handler) override
    {
        if (!m_bAvailable)
            return false;
        *m_pHandler = std::move(handler);
        return true;
    }

private:
    THandler* m_pHandler;
    bool m_bAvailable;
};

}  // namespace

TEST(UsbMonitor, ArrivalAndRemovalReachTheirSignals)
{
    platform::IUsbMonitorBackend::THandler raise;
    TUSB monitor(std::make_unique<TInjectingBackend>(&raise));
    ASSERT_TRUE(monitor.IsListening());
    ASSERT_TRUE(raise);

    QList<QString> seen;
    QObject::connect(&monitor, &TUSB::OnUSBArrival, [&](QObject* sender) {
        EXPECT_EQ(sender, &monitor);
        seen << "arrival";
    });
    QObject::connect(&monitor, &TUSB::OnUSBRemove, [&](QObject* sender) {
        EXPECT_EQ(sender, &monitor);
        seen << "remove";
    });

    raise({platform::TUsbEvent::Arrival, "1-2.3"});
    raise({platform::TUsbEvent::Removal, "1-2.3"});
    raise({platform::TUsbEvent::Arrival, "2-1"});
    monitor.InjectRemove();
    monitor.InjectArrival();
    EXPECT_EQ(seen, (QList<QString>{"arrival", "remove", "arrival", "remove", "arrival"}));
}

// An error thrown by a handler stays inside the monitor; later events still arrive.
TEST(UsbMonitor, HandlerErrorDoesNotEscape)
{
    platform::IUsbMonitorBackend::THandler raise;
    TUSB monitor(std::make_unique<TInjectingBackend>(&raise));
    int arrivals = 0;
    QObject::connect(&monitor, &TUSB::OnUSBArrival, [&] {
        if (++arrivals == 1)
            throw std::runtime_error("handler failed");
    });
    EXPECT_NO_THROW(raise({platform::TUsbEvent::Arrival, {}}));
    EXPECT_NO_THROW(raise({platform::TUsbEvent::Arrival, {}}));
    EXPECT_EQ(arrivals, 2);
}

TEST(UsbMonitor, WithoutNotificationsNothingHappens)
{
    platform::IUsbMonitorBackend::THandler raise;
    TUSB unavailable(std::make_unique<TInjectingBackend>(&raise, false));
    EXPECT_FALSE(unavailable.IsListening());
    EXPECT_FALSE(raise);

    TUSB noBackend(nullptr);
    EXPECT_FALSE(noBackend.IsListening());
    int events = 0;
    QObject::connect(&noBackend, &TUSB::OnUSBArrival, [&] { ++events; });
    noBackend.InjectArrival();  // injection works without a backend
    EXPECT_EQ(events, 1);
}

// The system's monitor comes up whether or not udev runs here, and goes away cleanly.
TEST(UsbMonitor, ProgramMonitorLifecycle)
{
    ASSERT_EQ(g_UsbMonitor, nullptr);
    CreateUsbMonitor();
    ASSERT_NE(g_UsbMonitor, nullptr);
    TUSB* first = g_UsbMonitor;
    CreateUsbMonitor();  // a second call keeps the one monitor
    EXPECT_EQ(g_UsbMonitor, first);
    DestroyUsbMonitor();
    EXPECT_EQ(g_UsbMonitor, nullptr);
    DestroyUsbMonitor();
}
