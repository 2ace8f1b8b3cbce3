// The refresh monitor and the thumbnail pass with the real adb client and server
// against virtual tablets.
#include "AdbTestEnv.h"
#include "DeviceShell.h"
#include "DeviceTestUtil.h"
#include "Lifecycle.h"
#include "SysfsTreeWriter.h"
#include "TestSupport.h"
#include "UsbUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <thread>

using namespace devicetest;

namespace {

TAdbTestOptions ThreeDistinctTablets()
{
    TAdbTestOptions options;
    options.Tablets = 3;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        profile.Model = QStringLiteral("Tab %1").arg(i);
        profile.Maker = i == 1 ? QStringLiteral("Lenovo") : QStringLiteral("Samsung");
        profile.Release = QString::number(9 + i);
        profile.BatteryLevel = 50 + i;
        profile.StorageTotalKb = 1000000;
        profile.StorageUsedKb = 1000 * (i + 1);
    };
    return options;
}

int CountContaining(const QStringList& log, const QString& text)
{
    int n = 0;
    for (const QString& line : log)
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace

TEST(DeviceMonitorIntegration, ThreePluggedTabletsGetRecordsDetailsAndComposedTiles)
{
    TAdbTestEnv env(ThreeDistinctTablets());
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    QSignalSpy changed(reg.Device.get(), &TDevice::DeviceListChanged);
    QSignalSpy images(reg.Device.get(), &TDevice::DeviceImageChanged);

    reg.Refresh();
    EXPECT_EQ(changed.count(), 3);
    ASSERT_EQ(reg.Device->DeviceCount(), 3);
    ASSERT_EQ(reg.Device->ListModel()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TDeviceInfo info = reg.Info(env.Serial(i));
        ASSERT_EQ(info.DeviceId, env.Serial(i));
        EXPECT_EQ(info.Model, QStringLiteral("Tab %1").arg(i));
        EXPECT_EQ(info.Vendor, i == 1 ? "Lenovo" : "Samsung");
        EXPECT_EQ(info.DeviceName, info.Vendor + "-" + info.Model);
        EXPECT_EQ(info.AndroidVer, QString::number(9 + i));
        EXPECT_EQ(info.Battery, QString::number(50 + i));
        EXPECT_EQ(info.Storage, QStringLiteral("%1 / 1000000").arg(1000 * (i + 1)));
        EXPECT_EQ(info.DeviceIndex, 0);  // over TCP: no USB port
        EXPECT_EQ(info.DeviceState.load(), dsIdle);
        // Until its first screenshot a tile shows the default picture.
        EXPECT_EQ(reg.TileImage(env.Serial(i)), reg.Default);
    }

    reg.Images();
    EXPECT_EQ(images.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString serial = env.Serial(i);
        const QImage tile = reg.TileImage(serial);
        ASSERT_EQ(tile.size(), QSize(kTileSize, kTileSize));
        // The 800x1280 screenshot fills 138x86 at (23, 24): the screen area there is no longer the default's.
        EXPECT_NE(tile.copy(23, 24, 138, 86), reg.Default.copy(23, 24, 138, 86));
        EXPECT_EQ(tile.copy(0, 0, kTileSize, 4), reg.Default.copy(0, 0, kTileSize, 4));
        // The screenshot travelled through the tablet's /sdcard and a file named safely here.
        EXPECT_TRUE(QFile::exists(env.Tablet(i).HostPath("/sdcard/" + serial + ".png")));
        EXPECT_TRUE(QFile::exists(reg.Thumbs.filePath(SafeFileNameOf(serial) + ".png")));
        EXPECT_EQ(CountContaining(env.Tablet(i).CommandLog(), "shell:screencap -p '/sdcard/" + serial + ".png'"), 1);
    }
}

TEST(DeviceMonitorIntegration, UnpluggedTabletGivesOneRemovalAndOneNotification)
{
    TAdbTestEnv env(3);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Refresh();
    ASSERT_EQ(reg.Device->DeviceCount(), 3);
    const TDeviceInfoPtr held = reg.Device->GetDeviceById(env.Serial(1));

    QSignalSpy changed(reg.Device.get(), &TDevice::DeviceListChanged);
    QSignalSpy removed(reg.Device.get(), &TDevice::DeviceRemoved);
    ASSERT_TRUE(env.Unplug(1));
    reg.Refresh();
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), env.Serial(1));
    EXPECT_EQ(reg.Device->DeviceCount(), 2);
    EXPECT_EQ(reg.Device->ListModel()->RowOf(env.Serial(1)), -1);
    EXPECT_FALSE(reg.Device->GetDeviceById(env.Serial(1)));
    // A batch holding the record keeps it.
    EXPECT_EQ(held->DeviceId, env.Serial(1));

    // Plugged in again: a new record, details fetched again.
    ASSERT_TRUE(env.Replug(1));
    reg.Refresh();
    const TDeviceInfoPtr again = reg.Device->GetDeviceById(env.Serial(1));
    ASSERT_TRUE(again);
    EXPECT_NE(again, held);
    EXPECT_EQ(reg.Info(env.Serial(1)).Model, "SimTab 10");
    EXPECT_EQ(changed.count(), 2);
}

TEST(DeviceMonitorIntegration, TabletListedInAnotherStateGetsNoTileUntilReady)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) { profile.Authorized = i == 0; };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    ASSERT_EQ(env.Devices().value(env.Serial(1)), "unauthorized");
    TTestRegistry reg;
    reg.Refresh();
    EXPECT_EQ(reg.Device->DeviceCount(), 1);
    EXPECT_FALSE(reg.Device->GetDeviceById(env.Serial(1)));

    env.Tablet(1).SetAuthorized(true);
    ASSERT_TRUE(WaitFor([&] { return env.Devices().value(env.Serial(1)) == "device"; }));
    reg.Refresh();
    EXPECT_EQ(reg.Device->DeviceCount(), 2);
}

TEST(DeviceMonitorIntegration, DetailsAreAskedUntilKnownAndANameOfDashStays)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    env.Tablet(0).SetFailPattern("shell:getprop.*");
    TTestRegistry reg;
    reg.Refresh();
    TDeviceInfo info = reg.Info(env.Serial(0));
    EXPECT_EQ(info.Model, "");
    EXPECT_EQ(info.Vendor, "");
    EXPECT_EQ(info.AndroidVer, "");
    EXPECT_EQ(info.DeviceName, "-");
    EXPECT_EQ(info.Battery, "87");  // dumpsys did not fail
    EXPECT_EQ(reg.Info(env.Serial(1)).DeviceName, "Simfarm-SimTab 10");

    env.Tablet(0).SetFailPattern(QString());
    env.Tablet(0).SetBatteryLevel(40);
    env.Tablet(0).ClearCommandLog();
    reg.Refresh();
    info = reg.Info(env.Serial(0));
    EXPECT_EQ(info.Model, "SimTab 10");
    EXPECT_EQ(info.Vendor, "Simfarm");
    EXPECT_EQ(info.AndroidVer, "9");
    EXPECT_EQ(info.DeviceName, "-");  // made while model and vendor were unknown, kept
    EXPECT_EQ(info.Battery, "40");
    QStringList log = env.Tablet(0).CommandLog();
    EXPECT_EQ(CountContaining(log, "getprop ro.product.model"), 1);
    EXPECT_EQ(CountContaining(log, "shell:df"), 0);  // storage was known after the first pass

    // Everything known: only the battery is asked from now on.
    env.Tablet(0).ClearCommandLog();
    env.Tablet(0).SetBatteryLevel(39);
    reg.Refresh();
    log = env.Tablet(0).CommandLog();
    EXPECT_EQ(log, QStringList({"shell:dumpsys battery"}));
    EXPECT_EQ(reg.Info(env.Serial(0)).Battery, "39");
    EXPECT_EQ(reg.Info(env.Serial(0)).DeviceName, "-");
}

TEST(DeviceMonitorIntegration, FailedScreenshotKeepsThePreviousTile)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Refresh();
    reg.Images();
    const QImage first = reg.TileImage(env.Serial(0));
    ASSERT_NE(first, reg.Default);

    QSignalSpy images(reg.Device.get(), &TDevice::DeviceImageChanged);
    env.Tablet(0).SetFailing(true);
    reg.Images();
    EXPECT_EQ(images.count(), 0);
    EXPECT_EQ(reg.TileImage(env.Serial(0)), first);
    // The previous pass's file is gone, so nothing stale could have been composed.
    EXPECT_FALSE(QFile::exists(reg.Thumbs.filePath(SafeFileNameOf(env.Serial(0)) + ".png")));
}

TEST(DeviceMonitorIntegration, SlowTabletDoesNotHoldBackTheOthersTiles)
{
    TAdbTestEnv env(3);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg(3);
    reg.Refresh();
    ASSERT_EQ(reg.Device->DeviceCount(), 3);
    // The tablet a one-after-another pass would take first is the slow one.
    const QString slowSerial = reg.Device->Devices().last()->DeviceId;
    const int slowIndex = int(env.Serials().indexOf(slowSerial));
    ASSERT_GE(slowIndex, 0);
    TSimTiming slow;
    slow.CommandLatencyMs.insert("screencap", 4000);
    env.Tablet(slowIndex).SetTiming(slow);

    QStringList arrived;
    QObject::connect(reg.Device.get(), &TDevice::DeviceImageChanged,
                     [&](const QString& serial, const QImage&) { arrived << serial; });
    std::thread pass([&] { reg.Device->RunImagePass(); });
    const bool othersFirst = WaitFor([&] { return arrived.size() >= 2; });
    const QStringList atThatMoment = arrived;
    pass.join();
    DrainEvents();
    ASSERT_TRUE(othersFirst);
    EXPECT_FALSE(atThatMoment.contains(slowSerial));
    EXPECT_EQ(arrived.size(), 3);
    EXPECT_EQ(arrived.last(), slowSerial);
}

TEST(DeviceMonitorIntegration, ParallelPassesGiveTheSequentialResults)
{
    TAdbTestOptions options;
    options.Tablets = 6;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        profile.Model = QStringLiteral("M%1").arg(i);
        profile.BatteryLevel = 10 + i;
        profile.StorageUsedKb = 500 + i;
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    auto snapshot = [&](TTestRegistry& reg) {
        QStringList rows;
        for (const TDeviceInfoPtr& p : reg.Device->Devices()) {
            const TDeviceInfo i = TDevice::CopyOf(p);
            rows << QStringList{i.DeviceId, i.DeviceName, i.Model, i.Vendor, i.AndroidVer, i.Battery, i.Storage}.join('|');
        }
        rows.sort();
        return rows;
    };
    // Both refresh before either takes screenshots (screenshots use storage on the tablets).
    TTestRegistry sequential;
    sequential.Device->SetSequentialPasses(true);
    sequential.Refresh();
    TTestRegistry parallel(3);
    parallel.Refresh();
    sequential.Images();
    parallel.Images();
    EXPECT_EQ(snapshot(sequential), snapshot(parallel));
    EXPECT_EQ(snapshot(parallel).size(), 6);
    EXPECT_EQ(sequential.Device->ListModel()->DeviceIds(), parallel.Device->ListModel()->DeviceIds());
    for (const QString& serial : env.Serials())
        EXPECT_NE(parallel.TileImage(serial), parallel.Default) << serial.toStdString();
}

TEST(DeviceMonitorIntegration, MonitorTimersDriveBothPasses)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    QSignalSpy images(reg.Device.get(), &TDevice::DeviceImageChanged);
    QSignalSpy refreshed(reg.Device.get(), &TDevice::RefreshPassFinished);
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return images.count() >= 2; }));
    EXPECT_GE(refreshed.count(), 1);
    EXPECT_EQ(reg.Device->DeviceCount(), 2);
    EXPECT_EQ(reg.Device->RefreshTimerInterval(), 30000);

    // An unplug reported by USB brings the next refresh forward to 1 s.
    QSignalSpy removed(reg.Device.get(), &TDevice::DeviceRemoved);
    ASSERT_TRUE(env.Unplug(0));
    reg.Device->DoUsbRemove();
    EXPECT_EQ(reg.Device->RefreshTimerInterval(), 1000);
    ASSERT_TRUE(WaitFor([&] { return removed.count() == 1; }));
    EXPECT_EQ(reg.Device->DeviceCount(), 1);

    reg.Device->StopMonitor();
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(60)));
    DrainEvents();
}

TEST(DeviceMonitorIntegration, RefreshBesideARunningPassKeepsOneRecordPerTablet)
{
    TAdbTestEnv env(4);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TSimTiming slowProps;
    slowProps.CommandLatencyMs.insert("getprop", 700);
    for (int i = 0; i < 4; ++i)
        env.Tablet(i).SetTiming(slowProps);
    TTestRegistry reg;
    QSignalSpy refreshed(reg.Device.get(), &TDevice::RefreshPassFinished);
    QSignalSpy changed(reg.Device.get(), &TDevice::DeviceListChanged);
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return reg.Device->IsRefreshRunning() && reg.Device->DeviceCount() == 4; }));
    // The first pass is in its detail steps; one tablet leaves and the operator refreshes.
    ASSERT_TRUE(env.Unplug(3));
    reg.Device->RefreshDevice();
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() >= 2; }));
    reg.Device->StopMonitor();
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(60)));
    DrainEvents();

    EXPECT_EQ(reg.Device->DeviceCount(), 3);
    QStringList ids;
    for (const TDeviceInfoPtr& info : reg.Device->Devices())
        ids << info->DeviceId;
    ids.sort();
    QStringList tiles = reg.Device->ListModel()->DeviceIds();
    tiles.sort();
    EXPECT_EQ(ids, tiles);
    EXPECT_EQ(ids.removeDuplicates(), 0);
    EXPECT_EQ(changed.count(), 5);  // four added, one removed
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reg.Info(env.Serial(i)).DeviceName, "Simfarm-SimTab 10");
}

TEST(DeviceMonitorIntegration, ClosingDuringAPassStopsBeforeTheNextAdbCommand)
{
    TAdbTestEnv env(4);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TSimTiming slowProps;
    slowProps.CommandLatencyMs.insert("getprop", 1500);
    for (int i = 0; i < 4; ++i)
        env.Tablet(i).SetTiming(slowProps);
    auto reg = std::make_unique<TTestRegistry>();
    const QString model = "shell:getprop ro.product.model";
    auto allAsked = [&] {
        for (int i = 0; i < 4; ++i)
            if (CountContaining(env.Tablet(i).CommandLog(), model) == 0)
                return false;
        return true;
    };
    reg->Device->StartMonitor();
    // Every tablet's first detail command is under way (each takes 1.5 s) ...
    ASSERT_TRUE(WaitFor(allAsked));
    // ... when the window closes and destroys the registry at once, without waiting.
    g_bClosing = true;
    reg.reset();
    const bool ended = TRunningWorkers::WaitAll(std::chrono::seconds(60));
    DrainEvents();
    g_bClosing = false;
    ASSERT_TRUE(ended);
    for (int i = 0; i < 4; ++i) {
        const QStringList log = env.Tablet(i).CommandLog();
        EXPECT_EQ(CountContaining(log, "getprop ro.product.manufacturer"), 0) << log.join('\n').toStdString();
        EXPECT_EQ(CountContaining(log, "screencap"), 0) << log.join('\n').toStdString();
    }
}

TEST(DeviceMonitorIntegration, RefreshCommandEndsOnlyTheServerOfItsOwnPort)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // Another program's adb server on another port.
    const QString otherPort = QString::number(PickFreePort());
    ASSERT_EQ(env.RunAdb({"-P", otherPort, "start-server"}).ExitCode, 0);
    TTestRegistry reg;
    reg.Refresh();
    ASSERT_EQ(reg.Device->DeviceCount(), 2);

    QSignalSpy refreshed(reg.Device.get(), &TDevice::RefreshPassFinished);
    reg.Device->RestartAdbAndRefresh();
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() >= 1; }));
    // Our server was restarted: the tablets over TCP are gone until connected again.
    EXPECT_EQ(reg.Device->DeviceCount(), 0);
    // The other server still runs: asking it starts no daemon.
    const TAdbResult other = env.RunAdb({"-P", otherPort, "devices"});
    EXPECT_FALSE(other.Text().contains("daemon not running")) << other.Text().toStdString();
    env.RunAdb({"-P", otherPort, "kill-server"});

    ASSERT_TRUE(env.Farm().ConnectAll(env.AdbPort()));
    reg.Refresh();
    EXPECT_EQ(reg.Device->DeviceCount(), 2);
}

TEST(DeviceMonitorIntegration, HubIndexFromTheUsbTreeReadAgainOnArrival)
{
    TAdbTestEnv env(3);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // The tablets on hub ports of a USB tree laid out like sysfs (their adb serials
    // on the port devices), the PC's ports 1 to 5 mapped to positions 1 to 5.
    QTemporaryDir sysfs;
    QString error;
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(sysfs.path(), env.Serials(), "Virtual tablet", &error))
        << error.toStdString();
    QTemporaryDir programDir;
    const QString config = programDir.filePath("Config.ini");
    ASSERT_TRUE(testsupport::WriteAll(config, "[USB]\r\nusb1=1\r\nusb2=2\r\nusb3=3\r\nusb4=4\r\nusb5=5\r\n"));
    g_UsbTree.SetSysfsRoot(sysfs.path());

    g_UsbTree.Clear();  // nothing read yet

    TTestRegistry reg;
    reg.Device->LoadUsbMapping(config);
    reg.Device->StartMonitor();
    reg.Device->DoUsbArrival();  // reads the tree, and the refresh comes 3 s later
    EXPECT_EQ(reg.Device->RefreshTimerInterval(), 3000);
    reg.Device->StopMonitor();  // the pass runs here instead (no event was processed, so no tick)
    reg.Refresh();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reg.Info(env.Serial(i)).DeviceIndex, i + 1) << env.Serial(i).toStdString();
        const int row = reg.Device->ListModel()->RowOf(env.Serial(i));
        EXPECT_EQ(reg.Device->ListModel()->index(row).data(TDeviceListModel::DeviceIndexTextRole).toString(),
                  QString::number(i + 1));
    }
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
}
