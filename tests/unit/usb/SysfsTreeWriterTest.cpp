// The sysfs trees written for tests and for the farm of virtual tablets.
#include <gtest/gtest.h>

#include "simfarm/SysfsTreeWriter.h"
#include "TestSupport.h"
#include "usb/UsbUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

TEST(SysfsTreeWriter, WritesTheKernelsLayout)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    // AddController takes the root hub's port count and returns the root hub's name; the first
    // controller of a fresh tree gives "usb1".
    const QString rootHub = writer.AddController(4);
    // AddHub takes the parent, the port on it and the new hub's port count, and names the hub by
    // bus and port path, so port 2 of bus 1 gives "1-2".
    const QString hub = writer.AddHub(rootHub, 2, 4);
    TSysfsUsbDevice tablet;
    tablet.VendorId = 0x04e8;
    tablet.ProductId = 0x6860;
    tablet.Serial = "R52N80ABCDE";
    // A device below hub 1-2 on port 3 gets the dotted path "1-2.3"; the fields of the record that
    // are set become attribute files.
    const QString device = writer.AddDevice(hub, 3, tablet);
    ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();
    ASSERT_EQ(device, "1-2.3");

    // Links in bus/usb/devices lead into the nested device folders below the controller.
    const QString devices = writer.DevicesDir();
    // canonicalFilePath resolves every link, so the comparisons below hold only if each link
    // really lands in the folder nested under the controller's PCI folder.
    const QString pci = QFileInfo(dir.path() + "/devices/pci0000:00/0000:00:14.0").canonicalFilePath();
    EXPECT_TRUE(QFileInfo(devices + "/usb1").isSymLink());
    EXPECT_EQ(QFileInfo(devices + "/usb1").canonicalFilePath(), pci + "/usb1");
    EXPECT_EQ(QFileInfo(devices + "/1-2.3").canonicalFilePath(), pci + "/usb1/1-2/1-2.3");
    // The hub's port folders sit inside its first interface folder, reached here through the
    // interface link "1-2:1.0"; a device's "port" link points back at the port folder it occupies.
    EXPECT_TRUE(QFileInfo(devices + "/1-2:1.0/1-2-port3").isDir());
    EXPECT_EQ(QFileInfo(devices + "/1-2.3/port").canonicalFilePath(), pci + "/usb1/1-2/1-2:1.0/1-2-port3");

    // Each attribute holds its value plus a newline: ids as four lowercase hex digits, classes as
    // two, devpath as the port path without the bus, and the root hub's serial is the controller's
    // PCI address.
    const struct
    {
        const char* file;
        const char* content;
    } attributes[] = {
        {"usb1/idVendor", "1d6b\n"},       {"usb1/bDeviceClass", "09\n"},
        {"usb1/maxchild", "4\n"},          {"usb1/serial", "0000:00:14.0\n"},
        {"1-2/bDeviceClass", "09\n"},      {"1-2/devpath", "2\n"},
        {"1-2.3/idVendor", "04e8\n"},      {"1-2.3/idProduct", "6860\n"},
        {"1-2.3/bDeviceClass", "00\n"},    {"1-2.3/maxchild", "0\n"},
        {"1-2.3/serial", "R52N80ABCDE\n"}, {"1-2.3/devpath", "2.3\n"},
        {"1-2.3/busnum", "1\n"},           {"1-2.3:1.0/bInterfaceSubClass", "42\n"},
    };
    // Streaming a.file into the failure message names the attribute that differed.
    for (const auto& a : attributes)
        EXPECT_EQ(testsupport::ReadAll(devices + "/" + a.file), QByteArray(a.content)) << a.file;
    EXPECT_FALSE(QFileInfo::exists(devices + "/1-2.3/product"));  // not given, not written
}

TEST(SysfsTreeWriter, RefusesImpossibleTrees)
{
    // Each case gets a fresh writer whose controller has a four-port root hub, then runs one step
    // the writer must refuse.
    const struct
    {
        const char* name;
        std::function<void(TSysfsTreeWriter&, const QString& rootHub)> step;
    } cases[] = {
        {"port beyond the hub", [](TSysfsTreeWriter& w, const QString& r) { w.AddDevice(r, 5, {}); }},
        {"port zero", [](TSysfsTreeWriter& w, const QString& r) { w.AddDevice(r, 0, {}); }},
        {"port taken",
         [](TSysfsTreeWriter& w, const QString& r) {
             // Port 1 is taken by a device first, so the hub on the same port is the refused step.
             w.AddDevice(r, 1, {});
             w.AddHub(r, 1, 4);
         }},
        {"device is no hub", [](TSysfsTreeWriter& w, const QString& r) { w.AddDevice(w.AddDevice(r, 1, {}), 1, {}); }},
        {"unknown hub", [](TSysfsTreeWriter& w, const QString&) { w.AddDevice("3-1", 1, {}); }},
        {"hub without ports", [](TSysfsTreeWriter& w, const QString& r) { w.AddHub(r, 1, 0); }},
        {"unknown root hub", [](TSysfsTreeWriter& w, const QString&) { w.AddRootHub("usb9", 2); }},
        {"removing a root hub", [](TSysfsTreeWriter& w, const QString& r) { w.RemoveDevice(r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TSysfsTreeWriter writer(dir.path());
        const QString rootHub = writer.AddController(4);
        ASSERT_TRUE(writer.Ok());
        c.step(writer, rootHub);
        EXPECT_FALSE(writer.Ok());
        EXPECT_FALSE(writer.ErrorText().isEmpty());
        // Port 4 is in range and unused in every case, so an empty name here can come only from
        // the earlier failure sticking.
        EXPECT_TRUE(writer.AddDevice(rootHub, 4, {}).isEmpty());  // a failed writer stays failed
    }
}

TEST(SysfsTreeWriter, UnplugRemovesTheDeviceAndEverythingBelow)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    // Two root ports: hub "1-1" on port 1 with a device on its port 2, and device "1-2" on port 2.
    const QString rootHub = writer.AddController(2);
    const QString hub = writer.AddHub(rootHub, 1, 2);
    writer.AddDevice(hub, 2, {});
    writer.AddDevice(rootHub, 2, {});
    ASSERT_TRUE(writer.Ok());

    // Removing the hub drops its link, its interface link and the link of the device below it; the
    // sorted listing keeps the root hub's interface, the other device with its interface, and
    // "usb1".
    ASSERT_TRUE(writer.RemoveDevice(hub));
    const QStringList links =
        QDir(writer.DevicesDir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(links, (QStringList{"1-0:1.0", "1-2", "1-2:1.0", "usb1"}));
    // The hub's folder is gone from under the controller too, not only its link.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/devices/pci0000:00/0000:00:14.0/usb1/1-1"));

    // The freed port can be used again.
    EXPECT_EQ(writer.AddDevice(rootHub, 1, {}), "1-1");
    EXPECT_TRUE(writer.Ok());
    // Five nodes: root, controller, root hub and its two ports, both of which now hold a device.
    EXPECT_EQ(LoadUsbTree(dir.path())->Count(), 5);
}

// The writer replaces only a tree it wrote itself; any other folder keeps its contents.
TEST(SysfsTreeWriter, WritesOnlyIntoEmptyOrItsOwnFolders)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys the first writer before a second one opens the same folder.
        TSysfsTreeWriter first(dir.path() + "/farm");
        first.AddController(4);
        first.AddController(4);
        ASSERT_TRUE(first.Ok());
    }
    TSysfsTreeWriter again(dir.path() + "/farm");
    // Reopening a folder it wrote starts the tree over, so numbering begins again at "usb1"
    // instead of following the two earlier controllers.
    EXPECT_EQ(again.AddController(2), "usb1");
    ASSERT_TRUE(again.Ok());
    // 1 + 1 + 1 + 2 is the root, one controller, its root hub and two ports; the two earlier
    // four-port controllers are gone.
    EXPECT_EQ(LoadUsbTree(dir.path() + "/farm")->Count(), 1 + 1 + 1 + 2);

    // A folder holding a file the writer did not write is refused at construction, and the file is
    // left as it was.
    ASSERT_TRUE(testsupport::WriteAll(dir.path() + "/home/devices/notes.txt", "keep me"));
    TSysfsTreeWriter foreign(dir.path() + "/home");
    EXPECT_FALSE(foreign.Ok());
    EXPECT_TRUE(foreign.AddController(4).isEmpty());
    EXPECT_EQ(testsupport::ReadAll(dir.path() + "/home/devices/notes.txt"), "keep me");

    TSysfsTreeWriter system("/sys");
    EXPECT_FALSE(system.Ok());
}
