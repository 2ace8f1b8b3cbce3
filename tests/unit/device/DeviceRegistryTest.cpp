// The registry and its monitor without tablets: a stand-in for the adb server
// (ScriptedAdbServer) lists tablets in every state adb knows and answers as told,
// so listings, states, timer rules and the life of queued changes can be checked
// exactly. Real adb against virtual tablets is in tests/integration/device.
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "device/DeviceParsers.h"
#include "foundation/Lifecycle.h"
#include "ScriptedAdbServer.h"
#include "simfarm/SysfsTreeWriter.h"
#include "TestSupport.h"
#include "usb/UsbMonitor.h"
#include "usb/UsbUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "device/AdbHost.h"

namespace {

using testsupport::DrainEvents;
using testsupport::WaitFor;

// Each test builds one of these; members are built in the order written, so the scripted server
// and the temporary directory exist before the registry that uses the directory's path.
struct Fixture
{
    // The scripted adb server: tests set its listing and per-serial answers, and read its log of
    // requests, where "host:" lines are server requests and "<serial> shell:..." lines are
    // commands sent to one tablet.
    TScriptedAdbServer adb;
    // Thumbnail directory handed to the registry; it also supplies a path for the adb program
    // where no file exists.
    QTemporaryDir thumbs;
    // Held by pointer so that the destructor, and tests such as the queued-changes one, can
    // destroy the registry before the other members.
    std::unique_ptr<TDevice> device;
    // Kept so tiles can be compared with it: a ready tablet's tile shows exactly this image until
    // a screenshot replaces it.
    QImage Default = CreateDefaultDeviceImage(TTileLanguage::English);
    // Sets up a registry that shows the default image and cannot launch an adb program of its own.
    Fixture()
    {
        // Made in the body because it needs thumbs.path(), and thumbs is already built by then.
        device = std::make_unique<TDevice>(thumbs.path());
        device->SetDeviceDefaultImage(Default);
        // A stand-in that stops answering must not make the registry start a real server.
        device->Host()->SetAdbProgram(thumbs.filePath("no-adb-here"));
    }
    // Tears down in a fixed order: the registry first, then a wait for workers to end (bounded by
    // 60000), all before the server and the directory members are destroyed.
    ~Fixture()
    {
        device.reset();
        testsupport::WaitWorkersEnded(60000);
    }
    // One refresh pass on this thread, then its queued changes applied.
    void Refresh()
    {
        // Runs a whole refresh pass synchronously; the record and tile changes it makes are queued
        // rather than applied at once.
        device->RunRefreshPass();
        // Delivers those queued changes, so after Refresh() the records, the list model and the
        // signal spies all reflect the pass.
        DrainEvents();
    }
    // Returns the connection of the record for serial; -1 stands for "no record", a value no
    // listed tablet has.
    TDeviceConnection ConnectionOf(const QString& serial) const
    {
        const TDeviceInfoPtr info = device->GetDeviceById(serial);
        // Connection is atomic, so load() reads it.
        return info ? info->Connection.load() : TDeviceConnection(-1);
    }
    // Returns the tile shown for serial, or null when the list model has no row for it; the
    // pointer is only valid until the model changes.
    const TDeviceTile* Tile(const QString& serial) const
    {
        const int row = device->ListModel()->RowOf(serial);
        return row < 0 ? nullptr : &device->ListModel()->Tile(row);
    }
};

// Seven tablets, one in each state adb can report, one line each as "serial<TAB>state"; the
// no-permissions state holds spaces, parentheses and a semicolon, so the whole text after the tab
// must be kept as the state.
const QByteArray kEveryState = "R52N50ABCDE\tdevice\n"
                               "0123456789ABCDEF\tunauthorized\n"
                               "192.168.1.23:5555\toffline\n"
                               "HT7A1B201234\trecovery\n"
                               "ZX1G22KLMN\tsideload\n"
                               "0815\tno permissions (user in plugdev group; are your udev rules wrong?); see "
                               "[http://developer.android.com/tools/device.html]\n"
                               "FASTBOOT1\tbootloader\n";

}  // namespace

TEST(DeviceRegistry, EveryListedTabletGetsARecordAndATileOfItsState)
{
    Fixture f;
    ASSERT_TRUE(f.adb.Ok());
    f.adb.SetListing(kEveryState);
    QStringList order;
    QObject::connect(f.device.get(), &TDevice::DeviceAdded, [&](const QString& id) { order << id; });
    QSignalSpy changed(f.device.get(), &TDevice::DeviceListChanged);
    f.Refresh();

    // Tablets are added in the reverse of the listing's order; the test pins that order.
    EXPECT_EQ(order, QStringList({"FASTBOOT1", "0815", "ZX1G22KLMN", "HT7A1B201234", "192.168.1.23:5555",
                                  "0123456789ABCDEF", "R52N50ABCDE"}));
    // One list-changed signal is sent per added tablet, seven here.
    EXPECT_EQ(changed.count(), 7);
    EXPECT_EQ(f.device->ListModel()->rowCount(), 7);
    const struct
    {
        const char* Serial;
        TDeviceConnection Connection;
    } cases[] = {
        {"R52N50ABCDE", dcReady},     {"0123456789ABCDEF", dcUnauthorized}, {"192.168.1.23:5555", dcOffline},
        {"HT7A1B201234", dcRecovery}, {"ZX1G22KLMN", dcSideload},           {"0815", dcNoPermissions},
        {"FASTBOOT1", dcOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Serial);
        ASSERT_TRUE(f.device->GetDeviceById(c.Serial));
        EXPECT_EQ(f.ConnectionOf(c.Serial), c.Connection);
        // Only a ready tablet can take part in a batch; unauthorized, offline, recovery, sideload,
        // no permissions and bootloader all refuse.
        EXPECT_EQ(f.device->GetDeviceById(c.Serial)->CanTakeBatch(), c.Connection == dcReady);
        ASSERT_TRUE(f.Tile(c.Serial));
        EXPECT_EQ(f.Tile(c.Serial)->Connection, c.Connection);
        // A ready tablet shows the default picture until its first screenshot; the
        // others show their state in place of the screenshot.
        EXPECT_EQ(f.Tile(c.Serial)->Image == f.Default, c.Connection == dcReady);
    }
    // Every tablet that is not ready counts as waiting, the bootloader one (dcOther) included, so
    // 1 + 6 = 7 rows.
    EXPECT_EQ(f.device->ListModel()->ReadyCount(), 1);
    EXPECT_EQ(f.device->ListModel()->WaitingCount(), 6);
    // The record keeps adb's own state text; only its first 14 characters, "no permissions", are
    // checked.
    EXPECT_EQ(TDeviceInfo::CopyOf(f.device->GetDeviceById("0815")).AdbState.left(14), "no permissions");
    // Lookups by serial are case-sensitive.
    EXPECT_FALSE(f.device->GetDeviceById("r52n50abcde"));
    // Only the ready tablet was asked anything; its details could not be read (the
    // stand-in gave an empty answer), so nothing was made up.
    for (const QString& line : f.adb.Log())
        EXPECT_TRUE(line.startsWith("host:") || line.startsWith("R52N50ABCDE ")) << line.toStdString();
    // With no details answer configured, the name stays empty rather than being built from empty
    // parts.
    EXPECT_EQ(TDeviceInfo::CopyOf(f.device->GetDeviceById("R52N50ABCDE")).DeviceName, "");
}

TEST(DeviceRegistry, DetailsComeInOneRoundTripAndThenOnlyTheBattery)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\n");
    const QByteArray details =
        testsupport::ReadAll(testsupport::SourceDir() + "/tests/fixtures/adb/sim_details_crlf.txt");
    f.adb.SetAnswer("T1", DetailsShellCommand(), details);
    f.Refresh();
    TDeviceInfo info = TDeviceInfo::CopyOf(f.device->GetDeviceById("T1"));
    // DeviceName is built as Vendor-Model, here "Simfarm" + "-" + "SimTab 10".
    EXPECT_EQ(QStringList({info.Model, info.Vendor, info.DeviceName, info.AndroidVer, info.Storage, info.Battery}),
              QStringList({"SimTab 10", "Simfarm", "Simfarm-SimTab 10", "9", "3000000 / 26139256", "35"}));
    // The first pass costs one listing, one transport switch and one shell command that carries
    // all six detail queries.
    EXPECT_EQ(f.adb.Log(), QStringList({"host:devices", "host:transport:T1", "T1 shell:" + DetailsShellCommand()}));

    f.adb.ClearLog();
    // Once the details are known, later passes ask only for the battery; this answer, parsed,
    // gives "12".
    f.adb.SetAnswer("T1", "dumpsys battery", "Current Battery Service state:\r\n  level: 12\r\n");
    QSignalSpy details2(f.device.get(), &TDevice::DeviceDetailsChanged);
    f.Refresh();
    EXPECT_EQ(f.adb.Log(), QStringList({"host:devices", "host:transport:T1", "T1 shell:dumpsys battery"}));
    EXPECT_EQ(TDeviceInfo::CopyOf(f.device->GetDeviceById("T1")).Battery, "12");
    // A single details signal is sent for the pass in which the battery level changed from 35 to
    // 12.
    EXPECT_EQ(details2.count(), 1);
}

TEST(DeviceRegistry, ANameMadeWhileModelAndMakerWereUnreadableStaysADash)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\n");
    QString details =
        QString::fromUtf8(testsupport::ReadAll(testsupport::SourceDir() + "/tests/fixtures/adb/sim_details_crlf.txt"));
    // getprop failed for model and maker (their exit status is not 0).
    QString broken = details;
    // Empties the model and vendor outputs and sets their exit status to 1, so both are read as
    // unknown.
    broken.replace("SimTab 10\r\n@@kestro-details@@:0", "\r\n@@kestro-details@@:1")
        .replace("Simfarm\r\n@@kestro-details@@:0", "\r\n@@kestro-details@@:1");
    // Makes sure the replacements matched the fixture text; otherwise the test would check
    // nothing.
    ASSERT_NE(broken, details);
    f.adb.SetAnswer("T1", DetailsShellCommand(), broken.toUtf8());
    f.Refresh();
    TDeviceInfo info = TDeviceInfo::CopyOf(f.device->GetDeviceById("T1"));
    // With model and maker both unknown, the name becomes "-".
    EXPECT_EQ(info.DeviceName, "-");
    EXPECT_EQ(info.Model, "");
    EXPECT_EQ(info.AndroidVer, "9");  // the other answers were read
    // Details are asked again because the model is still empty; this time the full answer is
    // given.
    f.adb.SetAnswer("T1", DetailsShellCommand(), details.toUtf8());
    f.Refresh();
    info = TDeviceInfo::CopyOf(f.device->GetDeviceById("T1"));
    EXPECT_EQ(info.Model, "SimTab 10");
    // The model is filled in, but the name made earlier stays "-": a later successful read does
    // not rebuild it.
    EXPECT_EQ(info.DeviceName, "-");
}

TEST(DeviceRegistry, AnEmptyListingRemovesAll)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\nT2\tunauthorized\n");
    f.Refresh();
    ASSERT_EQ(f.device->DeviceCount(), 2);
    QSignalSpy changed(f.device.get(), &TDevice::DeviceListChanged);
    // An empty listing is still a usable answer that names no tablets, so every record goes.
    f.adb.SetListing("");
    f.Refresh();
    EXPECT_EQ(f.device->DeviceCount(), 0);
    EXPECT_EQ(f.device->ListModel()->rowCount(), 0);
    // One list-changed signal is sent per removed tablet.
    EXPECT_EQ(changed.count(), 2);
}

TEST(DeviceRegistry, ListingFromAServerThatIsGoneChangesNothing)
{
    // Built without Fixture so the server can be destroyed while the registry lives on.
    auto adb = std::make_unique<TScriptedAdbServer>();
    QTemporaryDir thumbs;
    TDevice device(thumbs.path());
    device.Host()->SetAdbProgram(thumbs.filePath("no-adb-here"));
    adb->SetListing("T1\tdevice\n");
    device.RunRefreshPass();
    DrainEvents();
    ASSERT_EQ(device.DeviceCount(), 1);
    // The server ends; its port stays the one this process's adb uses.
    const QByteArray port = QByteArray::number(adb->Port());
    adb.reset();
    // Points the registry at the dead port; since the adb program path names no file, no new
    // server can come up on it.
    qputenv("ANDROID_ADB_SERVER_PORT", port);
    QSignalSpy finished(&device, &TDevice::RefreshPassFinished);
    device.RunRefreshPass();
    DrainEvents();
    // Unset straight after the pass so later tests use their own servers.
    qunsetenv("ANDROID_ADB_SERVER_PORT");
    // A listing that failed is unusable and must not count as "no tablets", so the record stays.
    EXPECT_EQ(device.DeviceCount(), 1);
    // The pass still reports that it finished, once.
    EXPECT_EQ(finished.count(), 1);
}

TEST(DeviceRegistry, ComingBackMeansNewRecordAndNewSlot)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\n");
    f.Refresh();
    const TDeviceInfoPtr first = f.device->GetDeviceById("T1");
    ASSERT_TRUE(first);
    f.adb.SetListing("");
    f.Refresh();
    EXPECT_FALSE(f.device->GetDeviceById("T1"));
    // A batch that still holds the old record can go on using it.
    EXPECT_EQ(first->DeviceId, "T1");
    f.adb.SetListing("T1\tdevice\n");
    f.Refresh();
    const TDeviceInfoPtr second = f.device->GetDeviceById("T1");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // A tablet that comes back gets a new record and a new image slot, so an old screenshot is
    // never shown for the new connection.
    EXPECT_NE(first->ImageIndex, second->ImageIndex);
    // The tile shown uses the new slot.
    EXPECT_EQ(f.device->ListModel()->Tile(0).ImageIndex, second->ImageIndex);
}

TEST(DeviceRegistry, ClosingStopsBeforeTheNextAdbRequest)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\nT2\tdevice\n");
    // While g_bClosing is set, both the refresh pass and the image pass stop before they send any
    // request.
    g_bClosing = true;
    f.device->RunRefreshPass();
    f.device->RunImagePass();
    // Cleared before the assertions, so a failed check cannot leave the flag set for the drain or
    // for later tests.
    g_bClosing = false;
    EXPECT_TRUE(f.adb.Log().isEmpty()) << f.adb.Log().join('\n').toStdString();
    DrainEvents();
    // Nothing was listed, so no records exist even after queued events are delivered.
    EXPECT_EQ(f.device->DeviceCount(), 0);
}

TEST(DeviceRegistry, QueuedChangesOfADestroyedRegistryAreDropped)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\nT2\tunauthorized\n");
    // Without DrainEvents, the changes this pass queued are still waiting in the event queue.
    f.device->RunRefreshPass();  // its tile changes wait in the event queue
    f.device.reset();
    // Those pending deliveries must be dropped, not sent to the freed registry; ASan reports any
    // use.
    DrainEvents();  // nothing may reach the destroyed object (checked under ASan)
    SUCCEED();
}

TEST(DeviceRegistry, SetDeviceStateReturnsRecordsToIdleAndDropsOnlyTheList)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\nT2\tdevice\n");
    f.Refresh();
    // The copy holds the same shared records, so marking them busy marks the registry's own
    // records.
    auto list = std::make_unique<TDeviceList>(f.device->Devices());
    for (const TDeviceInfoPtr& info : *list)
        info->DeviceState = dsBusy;
    // The list is handed over and each record in it goes back to idle; the registry's set of
    // records is untouched.
    f.device->SetDeviceState(std::move(list));
    for (const TDeviceInfoPtr& info : f.device->Devices())
        EXPECT_EQ(info->DeviceState.load(), dsIdle);
    // An empty list and a null pointer are both accepted and change nothing.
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
    src.Connection = dcUnauthorized;
    src.AdbState = "unauthorized";
    src.Link = "usb:usb1-port2";
    TDeviceInfo dst;
    // Copies the details, state, image slot and connection, but not DeviceIndex or DeviceNo, which
    // stay 0 in dst.
    TDevice::CopyDeviceInfo(src, dst);
    EXPECT_EQ(dst.DeviceIndex, 0);
    EXPECT_EQ(dst.DeviceNo, 0);
    EXPECT_EQ(dst.DeviceId, "S");
    EXPECT_EQ(dst.DeviceState.load(), dsBusy);
    EXPECT_EQ(QStringList({dst.DeviceName, dst.Model, dst.Vendor, dst.AndroidVer, dst.Battery, dst.Storage}),
              QStringList({"N", "M", "V", "A", "B", "St"}));
    EXPECT_EQ(dst.ImageIndex, 4);
    EXPECT_EQ(dst.Connection.load(), dcUnauthorized);
    // The copied unauthorized connection is what keeps dst out of batches.
    EXPECT_FALSE(dst.CanTakeBatch());
    // The copy constructor, unlike CopyDeviceInfo, keeps the index, the number and the link.
    const TDeviceInfo full(src);
    EXPECT_EQ(full.DeviceIndex, 5);
    EXPECT_EQ(full.DeviceNo, 9);
    EXPECT_EQ(full.Link, "usb:usb1-port2");
    EXPECT_EQ(LinkOf(full), "usb:usb1-port2");
    EXPECT_EQ(LinkOf(dst), "usb:usb1-port2");
}

TEST(DeviceMonitor, FollowedListDrivesRecordsAndStatesWithoutPolling)
{
    Fixture f;
    f.adb.SetListing("T1\tunauthorized\n");
    QSignalSpy connections(f.device.get(), &TDevice::DeviceConnectionChanged);
    // The monitor follows the server's device list on its own; the test only waits on the results
    // with WaitFor.
    f.device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return f.device->DeviceCount() == 1 && f.Tile("T1"); }));
    EXPECT_EQ(f.ConnectionOf("T1"), dcUnauthorized);
    // The operator cannot tick it.
    TDeviceListModel* model = f.device->ListModel();
    // An unauthorized tile cannot be checked, so checking all leaves the count at 0.
    model->SetAllChecked(true);
    EXPECT_EQ(model->GetCheckedCount(), 0);

    // The tablet's user allows debugging: the same record, a normal tile.
    const TDeviceInfoPtr record = f.device->GetDeviceById("T1");
    f.adb.SetListing("T1\tdevice\nT2\tdevice\n");
    ASSERT_TRUE(WaitFor([&] { return f.ConnectionOf("T1") == dcReady && f.device->DeviceCount() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return f.Tile("T1") && f.Tile("T1")->Connection == dcReady; }));
    // A change of state updates the existing record in place; the pointer is the same.
    EXPECT_EQ(f.device->GetDeviceById("T1"), record);
    EXPECT_GE(connections.count(), 1);
    // On becoming ready, the tile switches from its state picture to the default image.
    EXPECT_EQ(f.Tile("T1")->Image, f.Default);
    model->SetAllChecked(true);
    EXPECT_EQ(model->GetCheckedCount(), 2);

    // It goes offline: its tick goes with it; then it is unplugged.
    f.adb.SetListing("T1\toffline\nT2\tdevice\n");
    ASSERT_TRUE(WaitFor([&] { return f.Tile("T1") && f.Tile("T1")->Connection == dcOffline; }));
    // Going offline clears the tile's check, and the checked count drops from 2 to 1.
    EXPECT_FALSE(f.Tile("T1")->Checked);
    EXPECT_EQ(model->GetCheckedCount(), 1);
    f.adb.SetListing("T2\tdevice\n");
    // Once unplugged, both the record and the tile are gone.
    ASSERT_TRUE(WaitFor([&] { return !f.device->GetDeviceById("T1") && !f.Tile("T1"); }));
    f.device->StopMonitor();
}

TEST(DeviceMonitor, HungTabletIsMarkedNotRespondingAndComesBackWhenItAnswers)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\nT2\tdevice\n");
    const QByteArray details =
        testsupport::ReadAll(testsupport::SourceDir() + "/tests/fixtures/adb/sim_details_crlf.txt");
    f.adb.SetAnswer("T1", DetailsShellCommand(), details);
    f.adb.SetAnswer("T2", DetailsShellCommand(), details);
    // Requests to T1 get no answer from the server until hanging is turned off.
    f.adb.SetHanging("T1", true);
    // Short request limits, 300 and 300, so the hang is noticed quickly.
    f.device->SetRequestLimits(300, 300);
    f.device->StartMonitor();

    ASSERT_TRUE(WaitFor([&] { return f.ConnectionOf("T1") == dcNotResponding; }));
    ASSERT_TRUE(WaitFor([&] { return f.Tile("T1") && f.Tile("T1")->Connection == dcNotResponding; }));
    EXPECT_FALSE(f.device->GetDeviceById("T1")->CanTakeBatch());
    // The other tablet is not held up.
    ASSERT_TRUE(WaitFor([&] { return TDeviceInfo::CopyOf(f.device->GetDeviceById("T2")).Model == "SimTab 10"; }));
    EXPECT_EQ(f.ConnectionOf("T2"), dcReady);
    // adb still lists it as "device": it stays not responding.
    f.adb.SetListing("T1\tdevice\nT2\tdevice\n");
    // A listing that still says "device" does not clear the not-responding mark; only a real
    // answer does.
    DrainEvents();
    EXPECT_EQ(f.ConnectionOf("T1"), dcNotResponding);

    // It answers again: ready, and its details are read.
    f.adb.SetHanging("T1", false);
    // Once T1 answers again it becomes ready, and its details are then read.
    ASSERT_TRUE(WaitFor([&] { return f.ConnectionOf("T1") == dcReady; }));
    ASSERT_TRUE(WaitFor([&] { return TDeviceInfo::CopyOf(f.device->GetDeviceById("T1")).Model == "SimTab 10"; }));
    f.device->StopMonitor();
}

TEST(DeviceMonitor, NoPermissionsTileNamesTheVendorOfTheUdevRule)
{
    QTemporaryDir sysfs;
    // Writes a sysfs tree holding a tablet with serial "0815" into the temporary directory.
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(sysfs.path(), {"0815"}));
    // g_UsbTree is global, so it is pointed at that tree and reloaded here, and reset after the
    // block.
    g_UsbTree.SetSysfsRoot(sysfs.path());
    g_UsbTree.Reload();
    {
        Fixture f;
        f.adb.SetListing("0815\tno permissions (user in plugdev group; are your udev rules wrong?)\n");
        f.Refresh();
        const TDeviceInfo info = TDeviceInfo::CopyOf(f.device->GetDeviceById("0815"));
        // The USB vendor id comes from the sysfs tree, matched to the record by serial.
        EXPECT_EQ(info.UsbVendorId, 0x18d1);
        const TTileStateText text = TileStateText({info.Connection, info.AdbState, info.UsbVendorId},
                                                  BuiltInTileStateTexts(TTileLanguage::English));
        // The no-permissions hint names the vendor id in lowercase hex, so the operator can write
        // the udev rule.
        EXPECT_EQ(text.Hint, "udev rule missing:\nidVendor 18d1");
    }
    // Clears the root and the tree so later tests do not see this tablet.
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
}

TEST(DeviceMonitor, TimerIntervalsOfStartUsbEventsAndRefresh)
{
    Fixture f;
    EXPECT_FALSE(f.device->IsRefreshTimerActive());
    // Before the monitor runs (no login yet) USB events start nothing.
    f.device->DoUsbArrival();
    f.device->DoUsbRemove();
    EXPECT_FALSE(f.device->IsRefreshTimerActive());

    f.device->StartMonitor();
    // Starting the monitor arms a first refresh after 100.
    EXPECT_EQ(f.device->RefreshTimerInterval(), 100);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->DoUsbArrival();
    // An arrival rearms the timer at 3000, giving the tablet time to show up in adb.
    EXPECT_EQ(f.device->RefreshTimerInterval(), 3000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->DoUsbRemove();
    // A removal rearms it at 1000.
    EXPECT_EQ(f.device->RefreshTimerInterval(), 1000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->StopMonitor();
    EXPECT_FALSE(f.device->IsRefreshTimerActive());
    // An explicit refresh starts the timer at 1000 even after the monitor has stopped.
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
        // Arrivals before StartMonitor do nothing, just as with direct calls.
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
    // Events sent after the registry is destroyed must reach nothing.
    g_UsbMonitor->InjectArrival();  // the registry is gone; the monitor outlives it safely
    DestroyUsbMonitor();
}

TEST(DeviceMonitor, ATickListsAndTheEndArmsThe30SecondInterval)
{
    Fixture f;
    f.adb.SetListing("T1\tdevice\n");
    QSignalSpy passes(f.device.get(), &TDevice::RefreshPassFinished);
    f.device->StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return passes.count() >= 1; }));
    EXPECT_EQ(f.device->DeviceCount(), 1);
    EXPECT_TRUE(f.adb.Log().contains("host:devices"));
    // Once a pass ends, the next one is scheduled after 30000.
    EXPECT_EQ(f.device->RefreshTimerInterval(), 30000);
    EXPECT_TRUE(f.device->IsRefreshTimerActive());
    f.device->StopMonitor();
}

TEST(DeviceRegistry, ThreadCountIsClamped)
{
    TDevice device(QString{});
    // The default is 10 threads.
    EXPECT_EQ(device.ThreadCount(), 10);
    // Values are clamped to 3..100: 0 and -5 become 3, 101 becomes 100, and values inside the
    // range are kept.
    const std::pair<int, int> cases[] = {{0, 3}, {3, 3}, {50, 50}, {100, 100}, {101, 100}, {-5, 3}};
    for (const auto& [given, kept] : cases) {
        device.SetThreadCount(given);
        EXPECT_EQ(device.ThreadCount(), kept) << given;
    }
}

// Transfers on one link overlap: the link stays busy until the last of them ends,
// and an end that matches no begin leaves the count alone.
TEST(DeviceRegistry, ALinkIsBusyUntilItsLastTransferEnds)
{
    Fixture f;
    f.device->BeginLinkTransfer("usb:usb1-port1");
    // Two overlapping transfers on port1 count twice, so one end leaves the link busy.
    f.device->BeginLinkTransfer("usb:usb1-port1");
    f.device->BeginLinkTransfer("usb:usb1-port2");
    f.device->EndLinkTransfer("usb:usb1-port1");
    EXPECT_TRUE(f.device->IsLinkBusy("usb:usb1-port1"));
    f.device->EndLinkTransfer("usb:usb1-port1");
    EXPECT_FALSE(f.device->IsLinkBusy("usb:usb1-port1"));
    // This end matches no begin and is ignored, so the count stays at zero instead of going
    // negative.
    f.device->EndLinkTransfer("usb:usb1-port1");  // one end too many
    f.device->BeginLinkTransfer("usb:usb1-port1");
    // That is why a single begin now makes port1 busy again.
    EXPECT_TRUE(f.device->IsLinkBusy("usb:usb1-port1"));
    // Each link is counted on its own; port2 has been busy since its begin.
    EXPECT_TRUE(f.device->IsLinkBusy("usb:usb1-port2"));
    // A link that never had a transfer is not busy.
    EXPECT_FALSE(f.device->IsLinkBusy("serial:T1"));
}
