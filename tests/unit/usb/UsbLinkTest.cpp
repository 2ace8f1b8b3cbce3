// The link each tablet shares, read from sysfs trees: one per root-hub port.
#include <gtest/gtest.h>

#include "simfarm/SysfsTreeWriter.h"
#include "usb/UsbLink.h"
#include "usb/UsbUtils.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <functional>

namespace {

TSysfsUsbDevice Tablet(const QString& serial)
{
    TSysfsUsbDevice device;
    device.Serial = serial;
    device.Product = QStringLiteral("Tab");
    return device;
}

}  // namespace

// Each case builds a tree below a first controller (root hub "usb1", four ports) and
// expects the link of every serial named; an empty link is an unknown place.
TEST(UsbLink, LinkOfEachTablet)
{
    using TBuild = std::function<void(TSysfsTreeWriter&, const QString& rootHub)>;
    const struct
    {
        const char* name;
        TBuild build;
        QList<std::pair<QString, QString>> links;
    } cases[] = {
        {"tablets below two hub levels share the root port",
         [](TSysfsTreeWriter& w, const QString& root) {
             const QString top = w.AddHub(root, 2, 4);
             w.AddDevice(w.AddHub(top, 1, 4), 1, Tablet("A"));
             w.AddDevice(w.AddHub(top, 4, 4), 3, Tablet("B"));
             w.AddDevice(top, 3, Tablet("C"));
         },
         {{"A", "usb:usb1-port2"}, {"B", "usb:usb1-port2"}, {"C", "usb:usb1-port2"}}},
        {"hubs on two root ports are two links",
         [](TSysfsTreeWriter& w, const QString& root) {
             w.AddDevice(w.AddHub(root, 1, 4), 1, Tablet("A"));
             w.AddDevice(w.AddHub(root, 3, 4), 1, Tablet("B"));
         },
         {{"A", "usb:usb1-port1"}, {"B", "usb:usb1-port3"}}},
        {"a tablet on a root port has it to itself",
         [](TSysfsTreeWriter& w, const QString& root) {
             w.AddDevice(root, 4, Tablet("A"));
             w.AddDevice(w.AddHub(root, 1, 4), 4, Tablet("B"));
         },
         {{"A", "usb:usb1-port4"}, {"B", "usb:usb1-port1"}}},
        {"the same port number on another controller is another link",
         [](TSysfsTreeWriter& w, const QString& root) {
             w.AddDevice(w.AddHub(root, 1, 4), 1, Tablet("A"));
             const QString second = w.AddController(2);
             w.AddDevice(w.AddHub(second, 1, 4), 1, Tablet("B"));
         },
         {{"A", "usb:usb1-port1"}, {"B", "usb:usb2-port1"}}},
        {"a controller's second root hub has links of its own",
         [](TSysfsTreeWriter& w, const QString& root) {
             w.AddDevice(root, 1, Tablet("A"));
             w.AddDevice(w.AddRootHub(root, 4), 1, Tablet("B"));
         },
         {{"A", "usb:usb1-port1"}, {"B", "usb:usb2-port1"}}},
        {"three hub levels still share the root port",
         [](TSysfsTreeWriter& w, const QString& root) {
             w.AddDevice(w.AddHub(w.AddHub(w.AddHub(root, 3, 4), 2, 4), 1, 4), 2, Tablet("A"));
         },
         {{"A", "usb:usb1-port3"}}},
        {"not in the tree (a network tablet): unknown",
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(root, 1, Tablet("A")); },
         {{"192.168.1.20:5555", ""}, {"", ""}}},
        {"below a hub that cannot be read: unknown",
         [](TSysfsTreeWriter& w, const QString& root) {
             const QString hub = w.AddHub(root, 2, 4);
             w.AddDevice(hub, 1, Tablet("A"));
             QFile::remove(w.DevicesDir() + "/" + hub + "/maxchild");
         },
         {{"A", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TSysfsTreeWriter writer(dir.filePath("sys"));
        const QString rootHub = writer.AddController(4);
        c.build(writer, rootHub);
        ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();
        const auto tree = LoadUsbTree(dir.filePath("sys"));
        for (const auto& [serial, link] : c.links)
            EXPECT_EQ(ComputeUsbLink(*tree, serial), link) << serial.toStdString();
    }
}

// Nodes that are no port below a root hub have no link: the root, a controller and
// a root hub itself; and an index outside the tree.
TEST(UsbLink, NodesAboveTheRootPortsHaveNone)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.filePath("sys"));
    writer.AddDevice(writer.AddController(2), 1, Tablet("A"));
    ASSERT_TRUE(writer.Ok());
    const auto tree = LoadUsbTree(dir.filePath("sys"));
    ASSERT_EQ(tree->Count(), 5) << tree->Dump().toStdString();  // root, controller, root hub, two ports
    for (int node : {-1, 0, 1, 2, tree->Count()})
        EXPECT_EQ(UsbLinkOfNode(*tree, node), QString()) << node;
    EXPECT_EQ(UsbLinkOfNode(*tree, 3), "usb:usb1-port1");
    EXPECT_EQ(UsbLinkOfNode(*tree, 4), "usb:usb1-port2");  // an empty port lies on its link too
}

// The virtual tablets' tree groups them sixteen to a link, the same groups as the
// simulator's hubs, so what the program reads matches the bandwidth the farm shares.
TEST(UsbLink, TabletCascadeGroupsSixteenPerLinkLikeTheFarmsHubs)
{
    QTemporaryDir dir;
    QStringList serials;
    for (int i = 0; i < 40; ++i)
        serials << QStringLiteral("sim-%1").arg(i);
    QString error;
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(dir.filePath("sys"), serials, "Tab", &error))
        << error.toStdString();
    const auto tree = LoadUsbTree(dir.filePath("sys"));
    QHash<QString, QString> hubOfLink;
    for (int i = 0; i < serials.size(); ++i) {
        const QString link = ComputeUsbLink(*tree, serials[i]);
        ASSERT_FALSE(link.isEmpty()) << i;
        const QString hub = TSysfsTreeWriter::TabletCascadeHub(i);
        EXPECT_EQ(hubOfLink.value(link, hub), hub) << "tablet " << i << " on " << link.toStdString();
        hubOfLink.insert(link, hub);
    }
    EXPECT_EQ(hubOfLink.size(), 3);
}
