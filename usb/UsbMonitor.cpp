/*
 * Wraps a platform backend that reports USB devices arriving and leaving, and turns each event,
 * whether real or injected, into one of two Qt signals through Dispatch. The program's single
 * instance lives in g_UsbMonitor between CreateUsbMonitor and DestroyUsbMonitor.
 */
#include "usb/UsbMonitor.h"

#include "foundation/Log.h"
#include "platform/UsbMonitorBackend.h"

#include <QString>

#include <exception>

TUSB* g_UsbMonitor = nullptr;

TUSB::TUSB() : TUSB(platform::CreateUsbMonitorBackend()) {}

TUSB::TUSB(std::unique_ptr<platform::IUsbMonitorBackend> backend, QObject* parent)
    : QObject(parent), m_Backend(std::move(backend))
{
    // With no backend, or when Start returns false, m_bListening stays false and only injected
    // events are signalled.
    if (m_Backend)
        m_bListening = m_Backend->Start([this](const platform::TUsbEvent& event) { Dispatch(event); });
    if (!m_bListening)
        KestroTrace(QStringLiteral("USB monitor: no device notifications available"));
}

TUSB::~TUSB() = default;

void TUSB::InjectArrival()
{
    Dispatch({platform::TUsbEvent::Arrival, QString()});
}

void TUSB::InjectRemove()
{
    Dispatch({platform::TUsbEvent::Removal, QString()});
}

void TUSB::Dispatch(const platform::TUsbEvent& event)
{
    // A handler's error must not unwind through the event loop.
    try {
        if (event.Kind == platform::TUsbEvent::Arrival)
            emit OnUSBArrival(this);
        else
            emit OnUSBRemove(this);
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("USB event handler error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("USB event handler error"));
    }
}

void CreateUsbMonitor()
{
    // A second call keeps the existing monitor instead of building another.
    if (!g_UsbMonitor)
        g_UsbMonitor = new TUSB();
}

void DestroyUsbMonitor()
{
    delete g_UsbMonitor;
    // Reset so that a later CreateUsbMonitor builds a new monitor.
    g_UsbMonitor = nullptr;
}
