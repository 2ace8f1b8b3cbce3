// The USB tree read from sysfs trees in the kernel's layout.
#include <gtest/gtest.h>

#include "simfarm/SysfsTreeWriter.h"
#include "platform/UsbTopology.h"
#include "usb/UsbUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The defaults give a product and manufacturer, so a tablet's caption comes from Product unless a
// test clears it.
TSysfsUsbDevice Tablet(const QString& serial, quint16 vid = 0x18d1, quint16 pid = 0x4ee7)
{
    TSysfsUsbDevice device;
    device.VendorId = vid;
    device.ProductId = pid;
    device.Serial = serial;
    device.Product = QStringLiteral("Tab S");
    device.Manufacturer = QStringLiteral("Acme");
    return device;
}

// The node whose port carries the device of this system name; -1 when none.
int NodeOfDevice(const TUsbTree& tree, const QString& deviceName)
{
    // Linear scan for the first node whose port holds a device of that name; the root, controllers
    // and root hubs carry no ConnectionInfo and are passed over.
    for (int i = 0; i < tree.Count(); ++i) {
        const auto& data = tree.Node(i).Data;
        if (data && data->ConnectionInfo && data->ConnectionInfo->DeviceName == deviceName)
            return i;
    }
    return -1;
}

// Every line, the last included, ends in a newline, matching the text Dump returns in these tests.
QString Lines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}

}  // namespace

TEST(UsbTree, TwoControllersWithFourEmptyPortsEach)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    // The description given here becomes the controller node's caption.
    writer.AddController(4, QStringLiteral("EHCI Host Controller"));
    writer.AddController(4, QStringLiteral("xHCI Host Controller"));
    ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();

    const auto tree = LoadUsbTree(dir.path());
    EXPECT_EQ(tree->Dump(),
              Lines({"我的计算机", "  EHCI Host Controller", "    RootHub", "      [端口1] 无设备连接",
                     "      [端口2] 无设备连接", "      [端口3] 无设备连接", "      [端口4] 无设备连接",
                     "  xHCI Host Controller", "    RootHub", "      [端口1] 无设备连接", "      [端口2] 无设备连接",
                     "      [端口3] 无设备连接", "      [端口4] 无设备连接"}));
    // 13 = root + 2 × (controller, root hub, four ports).
    ASSERT_EQ(tree->Count(), 13);

    // Root, controllers and root hubs carry no port; every leaf carries its own.
    EXPECT_FALSE(tree->Node(0).Data.has_value());
    // The controller node has no Data; the root hub's Data holds its name and port count but no
    // connection, since it sits on no port.
    EXPECT_FALSE(tree->Node(1).Data.has_value());
    ASSERT_TRUE(tree->Node(2).Data.has_value());
    EXPECT_FALSE(tree->Node(2).Data->ConnectionInfo.has_value());
    EXPECT_EQ(tree->Node(2).Data->HubName, "usb1");
    EXPECT_EQ(tree->Node(2).Data->NumberOfPorts, 4);
    // Nodes are numbered depth first in display order, so ports 1 to 4 of the first root hub are
    // nodes 3 to 6, and ConnectionIndex is the node index minus 2.
    for (int i = 3; i <= 6; ++i) {
        EXPECT_EQ(tree->Parent(i), 2);
        EXPECT_FALSE(tree->HasChildren(i));
        const auto& info = tree->Node(i).Data->ConnectionInfo;
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->ConnectionIndex, i - 2);
        EXPECT_EQ(info->ConnectionStatus, NoDeviceConnected);
    }
    // The second controller comes after the first one's six nodes, at index 7.
    EXPECT_EQ(tree->Children(0), (QList<int>{1, 7}));
}

TEST(UsbTree, HubOnRootPortTwoWithTabletOnItsPortThree)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    const QString rootHub = writer.AddController(4);
    const QString hub = writer.AddHub(rootHub, 2, 4);
    const QString tablet = writer.AddDevice(hub, 3, Tablet("R52N80ABCDE", 0x04e8, 0x6860));
    ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();
    EXPECT_EQ(hub, "1-2");
    EXPECT_EQ(tablet, "1-2.3");

    const auto tree = LoadUsbTree(dir.path());
    // The hub's caption comes from the writer's default hub record, since AddHub got none; its
    // ports are listed one level deeper, inside root port 2.
    EXPECT_EQ(tree->Dump(),
              Lines({"我的计算机", "  xHCI Host Controller", "    RootHub", "      [端口1] 无设备连接",
                     "      [端口2] 设备已连接: USB2.0 Hub", "        [端口1] 无设备连接", "        [端口2] 无设备连接",
                     "        [端口3] 设备已连接: Tab S", "        [端口4] 无设备连接", "      [端口3] 无设备连接",
                     "      [端口4] 无设备连接"}));

    const int hubNode = NodeOfDevice(*tree, "1-2");
    // Depth first: 0 root, 1 controller, 2 root hub, 3 root port 1, 4 root port 2 holding the hub.
    ASSERT_EQ(hubNode, 4);
    const TUsbNodeData& hubData = *tree->Node(hubNode).Data;
    EXPECT_EQ(hubData.HubName, "1-2");
    EXPECT_EQ(hubData.NumberOfPorts, 4);
    // A hub node carries both its own name and port count and the connection on its parent's port
    // 2.
    EXPECT_EQ(hubData.ConnectionInfo->ConnectionIndex, 2);
    EXPECT_TRUE(hubData.ConnectionInfo->DeviceIsHub);
    EXPECT_EQ(hubData.ConnectionInfo->VendorId, 0x05e3);

    const int tabletNode = NodeOfDevice(*tree, "1-2.3");
    // The hub's ports follow it as nodes 5 and 6, then its port 3 at 7.
    ASSERT_EQ(tabletNode, 7);
    EXPECT_EQ(tree->Parent(tabletNode), hubNode);
    const TUsbNodeData& tabletData = *tree->Node(tabletNode).Data;
    // A device that is not a hub has no HubName.
    EXPECT_TRUE(tabletData.HubName.isEmpty());
    const TUsbConnectionInfo& info = *tabletData.ConnectionInfo;
    EXPECT_EQ(info.ConnectionIndex, 3);
    EXPECT_EQ(info.ConnectionStatus, DeviceConnected);
    EXPECT_EQ(info.VendorId, 0x04e8);
    EXPECT_EQ(info.ProductId, 0x6860);
    EXPECT_FALSE(info.DeviceIsHub);
    EXPECT_EQ(info.SerialNumber, "R52N80ABCDE");
}

TEST(UsbTree, CaptionsFallBackToManufacturerThenHubName)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    const QString rootHub = writer.AddController(3);
    // GenericHub is the writer's default hub record; with product and manufacturer cleared, the
    // hub's caption falls back to its name "1-1".
    TSysfsUsbDevice plainHub = TSysfsTreeWriter::GenericHub();
    plainHub.Product.clear();
    plainHub.Manufacturer.clear();
    writer.AddHub(rootHub, 1, 1, plainHub);
    TSysfsUsbDevice byMaker = Tablet("A");
    byMaker.Product.clear();
    // Only the product is cleared here, so the caption falls back to the manufacturer.
    writer.AddDevice(rootHub, 2, byMaker);
    TSysfsUsbDevice anonymous = Tablet("B");
    anonymous.Product.clear();
    anonymous.Manufacturer.clear();
    writer.AddDevice(rootHub, 3, anonymous);
    ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();

    // With neither product nor manufacturer, the caption is the status text alone, with no colon.
    EXPECT_EQ(LoadUsbTree(dir.path())->Dump(),
              Lines({"我的计算机", "  xHCI Host Controller", "    RootHub", "      [端口1] 设备已连接: 1-1",
                     "        [端口1] 无设备连接", "      [端口2] 设备已连接: Acme", "      [端口3] 设备已连接"}));
}

TEST(UsbTree, StatusTextsAndUnknownStatus)
{
    // Codes 0 to 5 each have their own text; 6 and -1, outside that range, both get the
    // unknown-status text.
    const struct
    {
        int status;
        const char* text;
    } cases[] = {{0, "无设备连接"},   {1, "设备已连接"},   {2, "设备不能枚举"}, {3, "设备普通错误"},
                 {4, "设备引起过流"}, {5, "设备功率不够"}, {6, "未知状态"},     {-1, "未知状态"}};
    for (const auto& c : cases)
        EXPECT_EQ(UsbConnectionStatusText(c.status), QString::fromUtf8(c.text)) << c.status;
}

// A hub whose port count cannot be read hides its port and everything below it; the
// other ports of its parent stay.
TEST(UsbTree, UnreadableHubLeavesItsSubtreeOut)
{
    const struct
    {
        const char* name;
        // With nullptr the attribute is only deleted; otherwise it is rewritten with the bad
        // value.
        const char* maxchild;  // nullptr: the attribute is missing
    } cases[] = {{"missing", nullptr}, {"not a number", "four"}, {"negative", "-1"}, {"too many", "300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TSysfsTreeWriter writer(dir.path());
        // The root hub has three ports: the broken hub on port 2 with a tablet below it, and a
        // good two-port hub on port 3 with a tablet on its port 2.
        const QString rootHub = writer.AddController(3);
        const QString broken = writer.AddHub(rootHub, 2, 4);
        writer.AddDevice(broken, 1, Tablet("BELOW"));
        const QString fine = writer.AddHub(rootHub, 3, 2);
        writer.AddDevice(fine, 2, Tablet("BESIDE"));
        ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();

        const QString maxchild = writer.DevicesDir() + "/1-2/maxchild";
        ASSERT_TRUE(QFile::remove(maxchild));
        if (c.maxchild) {
            QFile file(maxchild);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The trailing newline matches the writer's own attributes, so only the value itself
            // is bad.
            file.write(QByteArray(c.maxchild) + '\n');
        }

        const auto tree = LoadUsbTree(dir.path());
        // Root port 2 is missing entirely rather than shown empty, so the ports read 1 and then 3,
        // while the good hub keeps both ports.
        EXPECT_EQ(tree->Dump(), Lines({"我的计算机", "  xHCI Host Controller", "    RootHub",
                                       "      [端口1] 无设备连接", "      [端口3] 设备已连接: USB2.0 Hub",
                                       "        [端口1] 无设备连接", "        [端口2] 设备已连接: Tab S"}));
        // The tablet below the broken hub gets no node at all.
        EXPECT_EQ(NodeOfDevice(*tree, "1-2.1"), -1);
    }
}

TEST(UsbTree, UnreadableRootHubLeavesItsControllerChildless)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    writer.AddController(2, QStringLiteral("First"));
    writer.AddController(1, QStringLiteral("Second"));
    ASSERT_TRUE(writer.Ok());
    // Without usb1's port count, controller "First" is listed with no root hub below it, and
    // "Second" is untouched.
    ASSERT_TRUE(QFile::remove(writer.DevicesDir() + "/usb1/maxchild"));

    EXPECT_EQ(LoadUsbTree(dir.path())->Dump(),
              Lines({"我的计算机", "  First", "  Second", "    RootHub", "      [端口1] 无设备连接"}));
}

TEST(UsbTree, NoUsbAtAllGivesTheRootAlone)
{
    QTemporaryDir dir;
    // A folder that does not exist still gives a tree holding the root node, not an empty tree.
    const auto tree = LoadUsbTree(dir.path() + "/missing");
    ASSERT_EQ(tree->Count(), 1);
    EXPECT_EQ(tree->Node(0).Caption, "我的计算机");
    EXPECT_FALSE(tree->HasChildren(0));
}

// A USB 3 controller shows two buses; both root hubs hang below the one controller,
// which is ordered by its first bus.
TEST(UsbTree, RootHubsOfOneControllerShareItsNode)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    // usb1 is created on the first controller, PCI address 0000:00:14.0.
    const QString usb1 = writer.AddController(2, QStringLiteral("xHCI Host Controller"));
    writer.AddController(1, QStringLiteral("EHCI Host Controller"));     // usb2
    writer.AddRootHub(usb1, 1, QStringLiteral("xHCI Host Controller"));  // usb3
    ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();

    // ReadUsbTopology gives the controllers with their root hubs before any node tree is built;
    // BuildUsbTree turns that into nodes.
    const platform::TUsbTopology topology = platform::ReadUsbTopology(dir.path());
    ASSERT_EQ(topology.Controllers.size(), 2);
    // Controllers are ordered by their first bus: 00:14.0 owns bus 1 and comes first, even though
    // its second root hub usb3 was added last.
    EXPECT_EQ(topology.Controllers[0].Name, "0000:00:14.0");
    ASSERT_EQ(topology.Controllers[0].RootHubs.size(), 2);
    EXPECT_EQ(topology.Controllers[0].RootHubs[0].HubName, "usb1");
    // Within a controller, the root hubs follow in bus order.
    EXPECT_EQ(topology.Controllers[0].RootHubs[1].HubName, "usb3");
    EXPECT_EQ(topology.Controllers[1].Name, "0000:00:15.0");

    EXPECT_EQ(BuildUsbTree(topology)->Dump(),
              Lines({"我的计算机", "  xHCI Host Controller", "    RootHub", "      [端口1] 无设备连接",
                     "      [端口2] 无设备连接", "    RootHub", "      [端口1] 无设备连接", "  EHCI Host Controller",
                     "    RootHub", "      [端口1] 无设备连接"}));
}

// Root hubs that are plain folders (no links into a controller) count as one
// controller each, named by the root hub; the description falls back to that name.
TEST(UsbTree, RootHubsWithoutControllerLinks)
{
    QTemporaryDir dir;
    // Built by hand without the writer: only plain root hub folders, each holding a maxchild of 1.
    const QString devices = dir.path() + "/bus/usb/devices";
    for (const char* bus : {"usb2", "usb10"}) {
        ASSERT_TRUE(QDir().mkpath(devices + "/" + bus));
        QFile file(devices + "/" + bus + "/maxchild");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n");
    }
    // usb2 comes before usb10, so buses are ordered by number; by name, "usb10" would sort first.
    EXPECT_EQ(LoadUsbTree(dir.path())->Dump(), Lines({"我的计算机", "  usb2", "    RootHub", "      [端口1] 无设备连接",
                                                      "  usb10", "    RootHub", "      [端口1] 无设备连接"}));
}

TEST(UsbTreeHolder, ReloadReadsTheFolderAgainAndOldSnapshotsStayIntact)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    const QString rootHub = writer.AddController(2);
    ASSERT_TRUE(writer.Ok());

    TUsbTreeHolder holder;
    // A new holder with nothing loaded gives a tree of zero nodes, not even the root.
    EXPECT_EQ(holder.Snapshot()->Count(), 0);
    holder.SetSysfsRoot(dir.path());
    holder.Reload();
    const auto before = holder.Snapshot();
    // Root, controller, root hub and two empty ports.
    EXPECT_EQ(before->Count(), 5);

    writer.AddDevice(rootHub, 1, Tablet("NEW"));
    ASSERT_TRUE(writer.Ok());
    holder.Reload();
    // The new tablet sits on root port 1, which is node 3.
    EXPECT_EQ(NodeOfDevice(*holder.Snapshot(), "1-1"), 3);
    EXPECT_EQ(NodeOfDevice(*before, "1-1"), -1);  // a reader's snapshot never changes
    EXPECT_EQ(before->Count(), 5);

    // Clear brings the holder back to the zero-node state.
    holder.Clear();
    EXPECT_EQ(holder.Snapshot()->Count(), 0);
}

// Readers on other threads take snapshots while the tree is replaced over and over;
// every snapshot they see is one whole tree (checked in the sanitizer build too).
TEST(UsbTreeHolder, ReadersSeeWholeTreesWhileTheTreeIsReplaced)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.path());
    const QString rootHub = writer.AddController(4);
    const QString hub = writer.AddHub(rootHub, 1, 4);
    for (int port = 1; port <= 4; ++port)
        writer.AddDevice(hub, port, Tablet(QString::number(port)));
    ASSERT_TRUE(writer.Ok());
    // 11 nodes: root, controller, root hub, its four ports, and the four ports of the hub on root
    // port 1.
    const auto big = LoadUsbTree(dir.path());
    // An empty topology gives the root alone, 1 node.
    const auto small = BuildUsbTree({});

    TUsbTreeHolder holder;
    holder.Replace(big);
    // Both flags are shared between the main thread and the readers, hence atomic.
    std::atomic_bool stop = false;
    std::atomic_int torn = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto tree = holder.Snapshot();
                const int count = tree->Count();
                // The only whole trees are 0 nodes after Clear, 1 for small and 11 for big; any
                // other count, or a node with no caption, counts as torn.
                if (count != 0 && count != 1 && count != big->Count())
                    ++torn;
                for (int i = 0; i < count; ++i)
                    if (tree->Node(i).Caption.isEmpty())
                        ++torn;
            }
        });
    }
    // 2000 swaps, alternating small on even i and big on odd i.
    for (int i = 0; i < 2000; ++i)
        holder.Replace(i % 2 ? big : small);
    // Clear comes before stop, so readers may also take the zero-node tree.
    holder.Clear();
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
}

TEST(UsbTreeHolder, SysfsRootComesFromTheEnvironmentUnlessSet)
{
    // The variable is set before the holder is constructed.
    qputenv("KESTRO_USB_SYSFS", "/tmp/some-farm");
    TUsbTreeHolder holder;
    EXPECT_EQ(holder.SysfsRoot(), "/tmp/some-farm");
    holder.SetSysfsRoot("/elsewhere");
    EXPECT_EQ(holder.SysfsRoot(), "/elsewhere");
    // The variable is removed before the empty setting, so the root falls back to /sys.
    qunsetenv("KESTRO_USB_SYSFS");
    holder.SetSysfsRoot(QString());
    EXPECT_EQ(holder.SysfsRoot(), "/sys");
}
