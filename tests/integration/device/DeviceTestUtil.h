#pragma once
// Helpers of the device integration tests: waiting on the event loop and a
// registry set up for tests (own screenshot folder, English default tile).
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace devicetest {

using testsupport::DrainEvents;
using testsupport::WaitFor;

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
        DrainEvents();
    }
    void Images()
    {
        Device->RunImagePass();
        DrainEvents();
    }
    TDeviceInfo Info(const QString& serial) const { return TDeviceInfo::CopyOf(Device->GetDeviceById(serial)); }
    QImage TileImage(const QString& serial) const
    {
        const int row = Device->ListModel()->RowOf(serial);
        return row < 0 ? QImage() : Device->ListModel()->Tile(row).Image;
    }
};

}  // namespace devicetest
