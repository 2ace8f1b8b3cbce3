// The registry's monitor and passes with the real adb server against virtual
// tablets: the followed list, every tablet on its own schedule, hung, slow, old
// and unauthorized tablets, closing.
#include "AdbTestEnv.h"
#include "device/DeviceShell.h"
#include "DeviceTestUtil.h"
#include "foundation/Lifecycle.h"
#include "foundation/SettingKeys.h"
#include "simfarm/SysfsTreeWriter.h"
#include "TestSupport.h"
#include "usb/UsbUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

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

// Screenshot tiles per tablet, counted as they reach the registry's signal.
struct TShotCounter
{
    QHash<QString, int> Shots;
    QStringList Order;
    explicit TShotCounter(TDevice* device)
    {
        QObject::connect(device, &TDevice::DeviceImageChanged, device, [this](const QString& serial, const QImage&) {
            ++Shots[serial];
            Order << serial;
        });
    }
};

// Ends the monitor of a test and every worker it started.
void StopAndDrain(TTestRegistry& reg)
{
    reg.Device->StopMonitor();
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(60)));
    DrainEvents();
}

}  // namespace

TEST(DeviceMonitorIntegration, ThreePluggedTabletsGetRecordsDetailsAndStreamedTiles)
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
        EXPECT_EQ(info.DeviceIndex, 0);                      // over TCP: no USB port
        EXPECT_EQ(LinkOf(info), "serial:" + env.Serial(i));  // and so a link of its own
        EXPECT_EQ(info.DeviceState.load(), dsIdle);
        EXPECT_TRUE(info.CanTakeBatch());
        // Until its first screenshot a tile shows the default picture.
        EXPECT_EQ(reg.TileImage(env.Serial(i)), reg.Default);
        // Everything in one shell round trip.
        EXPECT_EQ(CountContaining(env.Tablet(i).CommandLog(), "shell:getprop"), 1);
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
        // Streamed into memory: nothing written on the tablet, nothing in a folder here.
        EXPECT_EQ(CountContaining(env.Tablet(i).CommandLog(), "exec:screencap -p"), 1);
        EXPECT_EQ(env.Tablet(i).Files("/sdcard"), QStringList());
    }
    EXPECT_TRUE(QDir(reg.Thumbs.path()).entryList(QDir::Files).isEmpty());
}

TEST(DeviceMonitorIntegration, FollowedTabletsGetTilesScreenshotsAndLeaveWithoutPolling)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    QSignalSpy rounds(reg.Device.get(), &TDevice::ImagePassFinished);
    QSignalSpy removed(reg.Device.get(), &TDevice::DeviceRemoved);
    reg.Device->StartMonitor();
    ASSERT_TRUE(
        WaitFor([&] { return shots.Shots.value(env.Serial(0)) >= 2 && shots.Shots.value(env.Serial(1)) >= 2; }));
    EXPECT_GE(rounds.count(), 1);
    EXPECT_EQ(reg.Info(env.Serial(0)).DeviceName, "Simfarm-SimTab 10");

    // An unplug reaches the registry through the followed list: no USB event, no timer.
    ASSERT_TRUE(env.Unplug(0));
    ASSERT_TRUE(WaitFor([&] { return removed.count() == 1; }));
    EXPECT_EQ(reg.Device->DeviceCount(), 1);
    EXPECT_EQ(reg.Device->ListModel()->RowOf(env.Serial(0)), -1);
    StopAndDrain(reg);
}

TEST(DeviceMonitorIntegration, UnauthorizedTabletShowsItsStateUntilAllowedThenANormalTile)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) { profile.Authorized = i == 0; };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    ASSERT_EQ(env.Devices().value(env.Serial(1)), "unauthorized");
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    const QString waiting = env.Serial(1);
    ASSERT_TRUE(WaitFor([&] { return reg.Device->ListModel()->RowOf(waiting) >= 0; }));
    const TDeviceListModel* model = reg.Device->ListModel();
    const TDeviceTile& tile = model->Tile(model->RowOf(waiting));
    EXPECT_EQ(tile.Connection, dcUnauthorized);
    EXPECT_NE(tile.Image, reg.Default);  // the state is drawn where the screenshot goes
    EXPECT_NE(tile.Image.copy(kTileScreenArea), reg.Default.copy(kTileScreenArea));
    EXPECT_FALSE(reg.Device->GetDeviceById(waiting)->CanTakeBatch());
    EXPECT_EQ(model->WaitingCount(), 1);
    EXPECT_TRUE(env.Tablet(1).CommandLog().isEmpty());  // nothing is asked of it

    env.Tablet(1).SetAuthorized(true);
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(waiting) >= 1; }));
    const TDeviceTile& ready = model->Tile(model->RowOf(waiting));
    EXPECT_EQ(ready.Connection, dcReady);
    EXPECT_TRUE(reg.Device->GetDeviceById(waiting)->CanTakeBatch());
    EXPECT_EQ(reg.Info(waiting).Model, "SimTab 10");
    EXPECT_EQ(model->WaitingCount(), 0);
    StopAndDrain(reg);
}

TEST(DeviceMonitorIntegration, HungTabletHoldsUpNeitherOthersScreenshotsNorANewTabletsTile)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Device->SetRequestLimits(1500, 1500);
    TShotCounter shots(reg.Device.get());
    const QString hung = env.Serial(0);
    const QString other = env.Serial(1);
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(hung) >= 1 && shots.Shots.value(other) >= 1; }));

    env.Tablet(0).SetHanging(true);
    ASSERT_TRUE(WaitFor([&] { return reg.Info(hung).Connection == dcNotResponding; }));
    const int hungShots = shots.Shots.value(hung);
    // The others go on: several more screenshots of the other tablet ...
    const int before = shots.Shots.value(other);
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(other) >= before + 3; }));
    // ... and a tablet plugged in now gets its tile and its first screenshot.
    QString error;
    TSimTablet* added = env.Farm().AddTablet({}, TSimTiming::Fast(), &error);
    ASSERT_TRUE(added) << error.toStdString();
    ASSERT_TRUE(env.Farm().Connect(added->Index(), 30000, &error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(added->Serial()) >= 1; }));
    EXPECT_EQ(reg.Info(added->Serial()).Model, "SimTab 10");
    EXPECT_EQ(shots.Shots.value(hung), hungShots);
    const TDeviceListModel* model = reg.Device->ListModel();
    EXPECT_EQ(model->Tile(model->RowOf(hung)).Connection, dcNotResponding);

    // It answers again: ready, and screenshots come again.
    env.Tablet(0).SetHanging(false);
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(hung) > hungShots; }));
    EXPECT_EQ(reg.Info(hung).Connection, dcReady);
    StopAndDrain(reg);
}

TEST(DeviceMonitorIntegration, AndroidFourTabletStillGetsScreenshots)
{
    TAdbTestOptions options;
    options.Profile.Release = QStringLiteral("4.4.2");
    options.Profile.Features.clear();
    options.Profile.Exec = false;
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(env.Serial(0)) >= 2; }));
    StopAndDrain(reg);
    const QStringList log = env.Tablet(0).CommandLog();
    // Its API level (19) was known before its first screenshot: no exec: was tried.
    EXPECT_EQ(CountContaining(log, "exec:"), 0) << log.join('\n').toStdString();
    EXPECT_GE(CountContaining(log, "shell:screencap -p '/sdcard/" + env.Serial(0) + ".png'"), 2);
    EXPECT_GE(CountContaining(log, "sync:"), 2);
    EXPECT_NE(reg.TileImage(env.Serial(0)).copy(23, 24, 138, 86), reg.Default.copy(23, 24, 138, 86));
}

TEST(DeviceMonitorIntegration, AnOldTabletWhoseTerminalEndsLinesInCrCrLfGetsNameBatteryAndScreenshots)
{
    // Android 4.0 through a pseudo-terminal that ends lines in CR CR LF, without exec:.
    TAdbTestOptions options;
    options.Profile.Model = QStringLiteral("OldTab 10");
    options.Profile.Maker = QStringLiteral("OldMaker");
    options.Profile.Release = QStringLiteral("4.0.4");
    options.Profile.BatteryLevel = 45;
    options.Profile.Features.clear();
    options.Profile.Exec = false;
    options.Profile.PtyLineEnd = TSimLineEnd::CrCrLf;
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    const QString serial = env.Serial(0);
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(serial) >= 2; }));
    StopAndDrain(reg);
    const TDeviceInfo info = reg.Info(serial);
    EXPECT_EQ(QStringList({info.DeviceName, info.Vendor, info.AndroidVer, info.Battery}),
              QStringList({"OldMaker-OldTab 10", "OldMaker", "4.0.4", "45"}));
    const QStringList log = env.Tablet(0).CommandLog();
    // Its details came in the first round trip and were not asked again; its API
    // level (15) was known before its first screenshot, which took the file way.
    EXPECT_EQ(CountContaining(log, "shell:getprop"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(CountContaining(log, "exec:"), 0) << log.join('\n').toStdString();
    EXPECT_GE(CountContaining(log, "sync:"), 2);
    EXPECT_NE(reg.TileImage(serial).copy(23, 24, 138, 86), reg.Default.copy(23, 24, 138, 86));
}

TEST(DeviceMonitorIntegration, ATabletThatRefusesExecTakesTheFileWayWhateverItsReleaseSays)
{
    // A release that has exec:, and an adbd that refuses it all the same.
    TAdbTestOptions options;
    options.Profile.Release = QStringLiteral("9");
    options.Profile.Exec = false;
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    const QString serial = env.Serial(0);
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(serial) >= 3; }));
    StopAndDrain(reg);
    const QStringList log = env.Tablet(0).CommandLog();
    // exec: was refused once; every screenshot after that went to a file and back.
    EXPECT_EQ(CountContaining(log, "exec:"), 1) << log.join('\n').toStdString();
    EXPECT_GE(CountContaining(log, "shell:screencap -p '/sdcard/" + serial + ".png'"), 3);
    EXPECT_GE(CountContaining(log, "sync:"), 3);
}

TEST(DeviceMonitorIntegration, PassOnAnOldTabletFallsBackWhenExecIsRefused)
{
    TAdbTestOptions options;
    options.Profile.Exec = false;  // refuses exec: although its release is not known to be old
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Refresh();
    QSignalSpy images(reg.Device.get(), &TDevice::DeviceImageChanged);
    reg.Images();
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(CountContaining(env.Tablet(0).CommandLog(), "sync:"), 1);
}

TEST(DeviceMonitorIntegration, ScreenshotsOnlyTrickleWhileABatchWorksOnTheTablet)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Refresh();
    reg.Device->GetDeviceById(env.Serial(0))->DeviceState = dsBusy;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    // While the idle tablet's tile is renewed five times, the busy one's at most twice.
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(env.Serial(1)) >= 5; }));
    EXPECT_LE(shots.Shots.value(env.Serial(0)), 2);
    StopAndDrain(reg);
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

TEST(DeviceMonitorIntegration, DetailsAreAskedUntilKnownThenOnlyTheBattery)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    env.Tablet(0).SetFailPattern("^shell:getprop");
    TTestRegistry reg;
    reg.Refresh();
    EXPECT_EQ(reg.Info(env.Serial(0)).Model, "");
    EXPECT_EQ(reg.Info(env.Serial(0)).DeviceName, "");
    EXPECT_EQ(reg.Info(env.Serial(1)).DeviceName, "Simfarm-SimTab 10");

    env.Tablet(0).SetFailPattern(QString());
    env.Tablet(0).SetBatteryLevel(40);
    env.Tablet(0).ClearCommandLog();
    reg.Refresh();
    TDeviceInfo info = reg.Info(env.Serial(0));
    EXPECT_EQ(info.Model, "SimTab 10");
    EXPECT_EQ(info.DeviceName, "Simfarm-SimTab 10");
    EXPECT_EQ(info.Battery, "40");

    env.Tablet(0).ClearCommandLog();
    env.Tablet(0).SetBatteryLevel(39);
    reg.Refresh();
    // Only the battery (its request carries the end marker after the command).
    const QStringList log = env.Tablet(0).CommandLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("shell:dumpsys battery; echo kestro-end-")) << log[0].toStdString();
    EXPECT_EQ(reg.Info(env.Serial(0)).Battery, "39");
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
}

TEST(DeviceMonitorIntegration, SlowTabletSlowsOnlyItsOwnTile)
{
    TAdbTestEnv env(3);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TSimTiming slow;
    slow.CommandLatencyMs.insert("screencap", 4000);
    env.Tablet(0).SetTiming(slow);
    TTestRegistry reg;
    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    // The two quick tablets are renewed again and again before the slow one's first arrives.
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(env.Serial(0)) >= 1; }));
    EXPECT_GE(shots.Shots.value(env.Serial(1)), 2);
    EXPECT_GE(shots.Shots.value(env.Serial(2)), 2);
    EXPECT_EQ(reg.Info(env.Serial(0)).Connection, dcReady);  // slow is not hung
    StopAndDrain(reg);
}

TEST(DeviceMonitorIntegration, RefreshBesideTheMonitorKeepsOneRecordPerTablet)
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
    ASSERT_TRUE(WaitFor([&] { return reg.Device->DeviceCount() == 4 && refreshed.count() == 1; }));
    // Details are under way; one tablet leaves and the operator refreshes.
    ASSERT_TRUE(env.Unplug(3));
    reg.Device->RefreshDevice();
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() >= 2; }));
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 3; ++i)
            if (reg.Info(env.Serial(i)).DeviceName != "Simfarm-SimTab 10")
                return false;
        return true;
    }));
    StopAndDrain(reg);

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
}

TEST(DeviceMonitorIntegration, ClosingWhileATabletHangsIsNotHeldUp)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    env.Tablet(0).SetHanging(true);
    auto reg = std::make_unique<TTestRegistry>();
    // Limits far beyond anything a close may take: only abandoning the requests ends it soon.
    reg->Device->SetRequestLimits(600000, 600000);
    TShotCounter shots(reg->Device.get());
    reg->Device->StartMonitor();
    ASSERT_TRUE(
        WaitFor([&] { return !env.Tablet(0).CommandLog().isEmpty() && shots.Shots.value(env.Serial(1)) >= 1; }));

    // The window closes and destroys the registry at once.
    QElapsedTimer clock;
    clock.start();
    g_bClosing = true;
    reg->Device->StopMonitor();
    reg.reset();
    const bool ended = TRunningWorkers::WaitAll(std::chrono::seconds(60));
    const qint64 took = clock.elapsed();
    DrainEvents();
    g_bClosing = false;
    ASSERT_TRUE(ended);
    // Bounded by far less than the hung request's limit.
    EXPECT_LT(took, 30000);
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
    QFile::remove(QDir::homePath() + "/.android/adb." + otherPort);  // the note its daemon left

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
    // adb lists the tablets before their USB arrival is read, as happens when plugging in.
    reg.Refresh();
    EXPECT_EQ(reg.Info(env.Serial(0)).DeviceIndex, 0);
    EXPECT_EQ(LinkOf(reg.Info(env.Serial(0))), "serial:" + env.Serial(0));
    reg.Device->StartMonitor();
    reg.Device->DoUsbArrival();  // reads the tree, and the refresh comes 3 s later
    EXPECT_EQ(reg.Device->RefreshTimerInterval(), 3000);
    reg.Device->StopMonitor();
    DrainEvents();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reg.Info(env.Serial(i)).DeviceIndex, i + 1) << env.Serial(i).toStdString();
        // All three hang below the hub on the PC's port 1.
        EXPECT_EQ(reg.Info(env.Serial(i)).Link, "usb:usb1-port1") << env.Serial(i).toStdString();
        const int row = reg.Device->ListModel()->RowOf(env.Serial(i));
        EXPECT_EQ(reg.Device->ListModel()->index(row).data(TDeviceListModel::DeviceIndexTextRole).toString(),
                  QString::number(i + 1));
    }
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
}

// Screenshots within their link's budget: six tablets below one hub share its budget,
// a tablet of its own link has the whole of it. With a budget of about a picture and a
// half a second the hub's tablets come about four times as rarely as the one alone.
TEST(DeviceMonitorIntegration, TabletsOfOneHubShareItsScreenshotBudget)
{
    TAdbTestEnv env(7);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir sysfs;
    QString error;
    const QStringList onHub = env.Serials().mid(0, 6);
    const QString alone = env.Serial(6);
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(sysfs.path(), onHub, "Virtual tablet", &error))
        << error.toStdString();
    g_UsbTree.SetSysfsRoot(sysfs.path());
    g_UsbTree.Reload();

    TTestRegistry reg;
    reg.Refresh();
    ASSERT_EQ(reg.Info(onHub[0]).Link, reg.Info(onHub[5]).Link);
    ASSERT_EQ(LinkOf(reg.Info(alone)), "serial:" + alone);
    reg.Device->SetScreenshotBudgetPerLink(0);  // the least the setting allows
    EXPECT_EQ(reg.Device->ScreenshotBudgetPerLink(), kMinScreenshotKbPerLink * 1000);
    // A budget of one and a half pictures a second (the small picture's size varies
    // with what it shows): the lone tablet keeps its fastest pace, the hub's six share it.
    const qint64 pictureBytes = env.Tablet(0).ScreenshotPng().size();
    reg.Device->SetScreenshotBudgetPerLink(int(std::max<qint64>(kMinScreenshotKbPerLink, pictureBytes * 3 / 2000)));
    ASSERT_LT(pictureBytes, reg.Device->ScreenshotBudgetPerLink()) << "the lone tablet's pace is its fastest";

    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(alone) >= 7; }));
    // Six pictures on one link's budget take six times as long as one: past its first
    // picture, each of the hub's tablets had about one in the lone tablet's six.
    for (const QString& serial : onHub)
        EXPECT_LE(shots.Shots.value(serial), 3) << serial.toStdString();
    // The bytes are counted on the link they crossed.
    const TDevice::TScreenshotStats stats = reg.Device->ScreenshotStats();
    EXPECT_GE(stats.BytesPerLink.value(LinkOf(reg.Info(alone))), 7 * pictureBytes / 2);
    EXPECT_GE(stats.BytesPerLink.value(reg.Info(onHub[0]).Link), 6 * pictureBytes / 2);
    EXPECT_GE(stats.Pictures, 13);
    StopAndDrain(reg);
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
}

// A tile out of view gets its first picture and then only rarely; scrolled back into
// view it is renewed at once at its pace again. A link with transfers running slows
// its tablets' pictures down.
TEST(DeviceMonitorIntegration, TilesOutOfViewAndBusyLinksAreRefreshedRarely)
{
    TAdbTestEnv env(3);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    reg.Refresh();
    const QString hidden = env.Serial(0);
    const QString busy = env.Serial(1);
    const QString shown = env.Serial(2);
    reg.Device->SetTileViews({{hidden, TTileView::Hidden}, {shown, TTileView::Compact}});
    // The least budget: the pictures of a free link come at the fastest pace, those of
    // a link with transfers running (an eighth of it) every few seconds.
    reg.Device->SetScreenshotBudgetPerLink(kMinScreenshotKbPerLink);
    reg.Device->BeginLinkTransfer(LinkOf(reg.Info(busy)));
    const qint64 pictureBytes = env.Tablet(1).ScreenshotPng().size();
    ASSERT_LT(pictureBytes, kMinScreenshotKbPerLink * 1000 * 3 / 2) << "alone on its link: about a picture a second";
    ASSERT_GT(pictureBytes, kMinScreenshotKbPerLink * 1000 / 8 * 3) << "pictures too small for a busy link";

    TShotCounter shots(reg.Device.get());
    reg.Device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return shots.Shots.value(shown) >= 6; }));
    EXPECT_EQ(shots.Shots.value(hidden), 1);
    EXPECT_LE(shots.Shots.value(busy), 3);

    const int before = shots.Shots.value(hidden);
    reg.Device->SetTileViews({});
    reg.Device->EndLinkTransfer(LinkOf(reg.Info(busy)));
    const int busyBefore = shots.Shots.value(busy);
    EXPECT_TRUE(WaitFor([&] { return shots.Shots.value(hidden) >= before + 3; }));
    EXPECT_TRUE(WaitFor([&] { return shots.Shots.value(busy) >= busyBefore + 3; }));
    StopAndDrain(reg);
}
