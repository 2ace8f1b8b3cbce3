// The registry and its monitor without tablets: an adb stand-in answers from
// files (captured listings), so failed and empty listings, timer rules and the
// life of queued changes can be checked exactly. Real adb against virtual
// tablets is in tests/integration/device.
#include "Device.h"
#include "DeviceModel.h"
#include "Lifecycle.h"
#include "TestSupport.h"
#include "UsbMonitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// tools/adb below a temporary program folder: `adb devices` prints devices.txt,
// `adb -s S shell C` prints S/C (blanks of C as '_') or adb's error for an unknown
// tablet. Every run's arguments go to adb.log.
class ScriptedAdb
{
public:
    ScriptedAdb()
    {
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "d='%1'\n"
            "printf '%s|' \"$@\" >> \"$d/adb.log\"; echo >> \"$d/adb.log\"\n"
            "if [ \"$1\" = devices ]; then cat \"$d/devices.txt\"; exit 0; fi\n"
            "if [ \"$1\" = -s ] && [ \"$3\" = shell ]; then\n"
            "  f=\"$d/$2/$(printf '%s' \"$4\" | tr ' ' _)\"\n"
            "  if [ -f \"$f\" ]; then cat \"$f\"; else echo \"error: device '$2' not found\"; fi\n"
            "fi\n").arg(m_Dir.path());
        QDir(m_Dir.path()).mkpath("tools");
        const QString adb = m_Dir.filePath("tools/adb");
        testsupport::WriteAll(adb, script.toUtf8());
        QFile::setPermissions(adb, QFile::permissions(adb) | QFileDevice::ExeOwner);
        SetListing("List of devices attached\n\n");
    }
    QString ProgramDir() const { return m_Dir.path(); }
    void SetListing(const QByteArray& text) { testsupport::WriteAll(m_Dir.filePath("devices.txt"), text); }
    void SetListingFixture(const char* name)
    {
        SetListing(testsupport::ReadAll(testsupport::SourceDir() + "/tests/fixtures/adb/" + name));
    }
    void SetAnswer(const QString& serial, const QString& command, const QByteArray& text)
    {
        QString name = command;
        name.replace(' ', '_');
        testsupport::WriteAll(m_Dir.filePath(serial + "/" + name), text);
    }
    QStringList Log() const
    {
        return QString::fromUtf8(testsupport::ReadAll(m_Dir.filePath("adb.log"))).split('\n', Qt::SkipEmptyParts);
    }
    void ClearLog() { QFile::remove(m_Dir.filePath("adb.log")); }

private:
    QTemporaryDir m_Dir;
};

using testsupport::WaitFor;

using testsupport::DrainEvents;

struct Fixture
{
    ScriptedAdb adb;
    QTemporaryDir thumbs;
    std::unique_ptr<TDevice> device;
    Fixture()
    {
        device = std::make_unique<TDevice>(thumbs.path());
        device->SetProgramDir(adb.ProgramDir());
    }
    // One refresh pass on this thread, then its queued changes applied.
    void Refresh()
    {
        device->RunRefreshPass();
        DrainEvents();
    }
};

} // namespace

TEST(DeviceRegistry, ReadyTabletsGetRecordsAndTilesInReverseListingOrder)
{
    Fixture f;
    f.adb.SetListingFixture("devices_mixed_states_crlf.txt");
    QStringList order;
    QObject::connect(f.device.get(), &TDevice::DeviceAdded, [&](const QString& id) { order << id; });
    QSignalSpy changed(f.device.get(), &TDevice::DeviceListChanged);
    f.Refresh();
    // Unauthorized and offline tablets get no tile.
    EXPECT_EQ(order, QStringList({"HT7A1B201234", "R52N50ABCDE"}));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(f.device->DeviceCount(), 2);
    EXPECT_EQ(f.device->ListModel()->rowCount(), 2);
    ASSERT_TRUE(f.device->GetDeviceById("R52N50ABCDE"));
    EXPECT_FALSE(f.device->GetDeviceById("r52n50abcde"));
    EXPECT_FALSE(f.device->GetDeviceById("0123456789ABCDEF"));
    // Details could not be read (the stand-in knows no answers): name "-", battery empty.
    EXPECT_EQ(TDevice::CopyOf(f.device->GetDeviceById("R52N50ABCDE")).DeviceName, "-");
}

TEST(DeviceRegistry, FailedListingChangesNothingHeaderOnlyRemovesAll)
{
    Fixture f;
    f.adb.SetListingFixture("devices_mixed_states_crlf.txt");
    f.Refresh();
    ASSERT_EQ(f.device->DeviceCount(), 2);
    QSignalSpy changed(f.device.get(), &TDevice::DeviceListChanged);
    for (const char* failed : {"devices_server_fault.txt", "devices_daemon_failed.txt"}) {
        f.adb.SetListingFixture(failed);
        f.Refresh();
        EXPECT_EQ(f.device->DeviceCount(), 2) << failed;
    }
    f.adb.SetListing("");
    f.Refresh();
    EXPECT_EQ(f.device->DeviceCount(), 2);
    EXPECT_EQ(changed.count(), 0);

    f.adb.SetListingFixture("devices_daemon_started.txt");
    f.Refresh();
    EXPECT_EQ(f.device->DeviceCount(), 0);
    EXPECT_EQ(f.device->ListModel()->rowCount(), 0);
    EXPECT_EQ(changed.count(), 2);
}

TEST(DeviceRegistry, ComingBackMeansNewRecordAndNewSlot)
{
    Fixture f;
    f.adb.SetListing("List of devices attached\nT1\tdevice\n\n");
    f.Refresh();
    const TDeviceInfoPtr first = f.device->GetDeviceById("T1");
    ASSERT_TRUE(first);
    f.adb.SetListing("List of devices attached\n\n");
    f.Refresh();
    EXPECT_FALSE(f.device->GetDeviceById("T1"));
    // A batch that still holds the old record can go on using it.
    EXPECT_EQ(first->DeviceId, "T1");
    f.adb.SetListing("List of devices attached\nT1\tdevice\n\n");
    f.Refresh();
    const TDeviceInfoPtr second = f.device->GetDeviceById("T1");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->ImageIndex, second->ImageIndex);
    EXPECT_EQ(f.device->ListModel()->Tile(0).ImageIndex, second->ImageIndex);
}

TEST(DeviceRegistry, ClosingStopsBeforeTheNextAdbCommand)
{
    Fixture f;
    f.adb.SetListing("List of devices attached\nT1\tdevice\nT2\tdevice\n\n");
    g_bClosing = true;
    f.device->RunRefreshPass();
    f.device->RunImagePass();
    g_bClosing = false;
    EXPECT_TRUE(f.adb.Log().isEmpty());
    DrainEvents();
    EXPECT_EQ(f.device->DeviceCount(), 0);
}

TEST(DeviceRegistry, QueuedChangesOfADestroyedRegistryAreDropped)
{
    Fixture f;
    f.adb.SetListing("List of devices attached\nT1\tdevice\nT2\tdevice\n\n");
    f.device->RunRefreshPass();  // its tile changes wait in the event queue
    f.device.reset();
    DrainEvents();  // nothing may reach the destroyed object (checked under ASan)
    SUCCEED();
}

TEST(DeviceRegistry, SetDeviceStateReturnsRecordsToIdleAndDropsOnlyTheList)
{
    Fixture f;
    f.adb.SetListing("List of devices attached\nT1\tdevice\nT2\tdevice\n\n");
    f.Refresh();
    auto list = std::make_unique<TDeviceList>(f.device->Devices());
    for (const TDeviceInfoPtr& info : *list)
        info->DeviceState = dsBusy;
    f.device->SetDeviceState(std::move(list));
    for (const TDeviceInfoPtr& info : f.device->Devices())
        EXPECT_EQ(info->DeviceState.load(), dsIdle);
    f.device->SetDeviceState(std::make_unique<TDeviceList>());
    f.device->SetDeviceState(nullptr);
    EXPECT_EQ(f.device->DeviceCount(), 2);
}

TEST(DeviceRegistry, CopyDeviceInfoLeavesIndexAndNumber)
{
    TDeviceInfo src;
    src.DeviceIndex = 5;
    src.DeviceNo = 9;
    src.DeviceId = "S";
    src.DeviceState = dsBusy;
    src.DeviceName = "N";
    src.Model = "M";
    src.Vendor = "V";
    src.AndroidVer = "A";
    src.Battery = "B";
    src.Storage = "St";
    src.ImageIndex = 4;
    TDeviceInfo dst;
    TDevice::CopyDeviceInfo(src, dst);
    EXPECT_EQ(dst.DeviceIndex, 0);
    EXPECT_EQ(dst.DeviceNo, 0);
    EXPECT_EQ(dst.DeviceId, "S");
    EXPECT_EQ(dst.DeviceState.load(), dsBusy);
    EXPECT_EQ(QStringList({dst.DeviceName, dst.Model, dst.Vendor, dst.AndroidVer, dst.Battery, dst.Storage}),
              QStringList({"N", "M", "V", "A", "B", "St"}));
    EXPECT_EQ(dst.ImageIndex, 4);
    const TDeviceInfo full(src);
    EXPECT_EQ(full.DeviceIndex, 5);
    EXPECT_EQ(full.DeviceNo, 9);
}

TEST(DeviceMonitor, TimerIntervalsOfStartUsbEventsAndRefresh)
{
    Fixture f;
    EXPECT_FALSE(f.device->IsRefreshTimerActive());
    EXPECT_FALSE(f.device->IsImageTimerActive());
    // Before the monitor runs (no login yet) USB events start nothing.
    f.device->DoUsbArrival();
    f.device->DoUsbRemove();
    EXPECT_FALSE(f.device->IsRefreshTimerActive());

    f.device->StartMonitor();
    EXPECT_EQ(f.device->RefreshTimerInterval(), 100);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    EXPECT_TRUE(f.device->IsImageTimerActive());
    f.device->DoUsbArrival();
    EXPECT_EQ(f.device->RefreshTimerInterval(), 3000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->DoUsbRemove();
    EXPECT_EQ(f.device->RefreshTimerInterval(), 1000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->StopMonitor();
    EXPECT_FALSE(f.device->IsRefreshTimerActive());
    f.device->RefreshDevice();
    EXPECT_EQ(f.device->RefreshTimerInterval(), 1000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
}

TEST(DeviceMonitor, EventsOfTheProgramsUsbMonitorReachTheRegistry)
{
    // The registry listens to the program's monitor when the monitor exists
    // before it, as at start-up.
    CreateUsbMonitor();
    ASSERT_NE(g_UsbMonitor, nullptr);
    {
        Fixture f;
        g_UsbMonitor->InjectArrival();  // before the monitor runs: nothing
        EXPECT_FALSE(f.device->IsRefreshTimerActive());
        f.device->StartMonitor();
        g_UsbMonitor->InjectArrival();
        EXPECT_EQ(f.device->RefreshTimerInterval(), 3000);
        g_UsbMonitor->InjectRemove();
        EXPECT_EQ(f.device->RefreshTimerInterval(), 1000);
        EXPECT_TRUE(f.device->IsRefreshTimerActive());
        f.device->StopMonitor();
    }
    g_UsbMonitor->InjectArrival();  // the registry is gone; the monitor outlives it safely
    DestroyUsbMonitor();
}

TEST(DeviceMonitor, ATickStartsAPassAndTheEndArmsThe30SecondInterval)
{
    Fixture f;
    f.adb.SetListing("List of devices attached\nT1\tdevice\n\n");
    QSignalSpy passes(f.device.get(), &TDevice::RefreshPassFinished);
    QSignalSpy images(f.device.get(), &TDevice::ImagePassFinished);
    f.device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return passes.count() >= 1 && images.count() >= 1; }));
    EXPECT_EQ(f.device->DeviceCount(), 1);
    EXPECT_EQ(f.device->RefreshTimerInterval(), 30000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    EXPECT_TRUE(f.device->IsImageTimerActive());
    f.device->StopMonitor();
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(20)));
    DrainEvents();
}

TEST(DeviceRegistry, ThreadCountIsClamped)
{
    TDevice device(QString{});
    EXPECT_EQ(device.ThreadCount(), 10);
    const std::pair<int, int> cases[] = {{0, 3}, {3, 3}, {50, 50}, {100, 100}, {101, 100}, {-5, 3}};
    for (const auto& [given, kept] : cases) {
        device.SetThreadCount(given);
        EXPECT_EQ(device.ThreadCount(), kept) << given;
    }
}
