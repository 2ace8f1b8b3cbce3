#pragma once
// The USB monitor: turns the system's notifications about USB devices arriving
// and leaving into two signals on the user-interface thread. Any USB device
// counts, not only tablets. When the system offers no notifications the monitor
// stays silent; nothing is reported.
#include <QObject>

#include <memory>

namespace platform {
class IUsbMonitorBackend;
struct TUsbEvent;
}  // namespace platform

class TUSB : public QObject
{
    Q_OBJECT

public:
    // Listens through the system's backend.
    TUSB();
    // Listens through the given backend (tests hand in one that injects events);
    // none: only injected events.
    explicit TUSB(std::unique_ptr<platform::IUsbMonitorBackend> backend, QObject* parent = nullptr);
    ~TUSB() override;

    // True when the backend delivers notifications.
    bool IsListening() const { return m_bListening; }

    // Raises the signals as if the system had reported a device (the simulated
    // tablet farm and tests use this).
    void InjectArrival();
    void InjectRemove();

signals:
    void OnUSBArrival(QObject* Sender);
    void OnUSBRemove(QObject* Sender);

private:
    void Dispatch(const platform::TUsbEvent& event);

    std::unique_ptr<platform::IUsbMonitorBackend> m_Backend;
    bool m_bListening = false;
};

// The program's monitor: exists from CreateUsbMonitor (after the Qt application
// object, before any window) until DestroyUsbMonitor; null otherwise.
extern TUSB* g_UsbMonitor;
void CreateUsbMonitor();
void DestroyUsbMonitor();
