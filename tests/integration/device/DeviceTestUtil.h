#pragma once
// Helpers of the device integration tests: waiting on the event loop and a
// registry set up for tests (own screenshot folder, English default tile).
#include "Device.h"
#include "DeviceImage.h"
#include "DeviceModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace devicetest {

// Processes events until cond holds or the deadline passes; returns cond().
template <typename Cond>
bool WaitFor(Cond cond, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline void Drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct TTestRegistry
{
    QTemporaryDir Thumbs;
    std::unique_ptr<TDevice> Device;
    QImage Default = CreateDefaultDeviceImage(TTileLanguage::English);

    explicit TTestRegistry(int threads = 10)
    {
        Device = std::make_unique<TDevice>(Thumbs.path());
        Device->SetThreadCount(threads);
        Device->SetDeviceDefaultImage(Default);
    }
    // One pass on this thread, then its queued changes applied.
    void Refresh()
    {
        Device->RunRefreshPass();
        Drain();
    }
    void Images()
    {
        Device->RunImagePass();
        Drain();
    }
    TDeviceInfo Info(const QString& serial) const { return TDevice::CopyOf(Device->GetDeviceById(serial)); }
    QImage TileImage(const QString& serial) const
    {
        const int row = Device->ListModel()->RowOf(serial);
        return row < 0 ? QImage() : Device->ListModel()->Tile(row).Image;
    }
};

} // namespace devicetest
