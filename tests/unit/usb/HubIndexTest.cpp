// Port mapping from Config.ini and the hub position index on sysfs trees.
#include <gtest/gtest.h>

#include "usb/HubIndex.h"
#include "simfarm/SysfsTreeWriter.h"
#include "TestSupport.h"
#include "usb/UsbMapping.h"
#include "usb/UsbUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// A Config.ini with the given lines in section [USB] (CR LF, as the program keeps it).
QString WriteConfig(const QTemporaryDir& dir, const QByteArray& usbLines)
{
    // The [USB] lines are appended as given after a [SYSTEM] section, so an empty argument leaves
    // [USB] present with no keys, as the no-section case uses.
    const QString path = dir.filePath("Config.ini");
    const QByteArray text = "[SYSTEM]\r\nLANGUAGE=CN\r\n[USB]\r\n" + usbLines;
    EXPECT_TRUE(testsupport::WriteAll(path, text));
    return path;
}

// Only the serial is looked up below; the same-model test gives three tablets this same product
// and still tells them apart.
TSysfsUsbDevice Tablet(const QString& serial)
{
    TSysfsUsbDevice device;
    device.Serial = serial;
    device.Product = QStringLiteral("Tab");
    return device;
}

}  // namespace

TEST(UsbMapping, PositionsCountOnlyKeysWithAValueAndMatchTextually)
{
    const struct
    {
        const char* name;
        QByteArray usbLines;
        // Each pair is a PC port and the position it should map to, with 0 for a port that no key
        // names.
        QList<std::pair<int, int>> portToPosition;
    } cases[] = {
        {"shipped", "usb1=1\r\nusb2=2\r\nusb3=3\r\nusb4=4\r\nusb5=5\r\n", {{1, 1}, {5, 5}, {6, 0}}},
        {"reordered", "usb1=4\r\nusb2=2\r\n", {{4, 1}, {2, 2}, {1, 0}}},
        {"duplicate takes the first", "usb1=2\r\nusb2=2\r\n", {{2, 1}}},
        {"empty key skipped", "usb1=\r\nusb2=7\r\n", {{7, 1}}},
        {"missing key skipped", "usb1=3\r\nusb3=5\r\n", {{3, 1}, {5, 2}}},
        {"blanks trimmed", "usb1 =  3  \r\n", {{3, 1}}},
        {"textual: 01 is not 1", "usb1=01\r\n", {{1, 0}}},
        {"only five keys", "usb1=1\r\nusb6=6\r\n", {{1, 1}, {6, 0}}},
        {"no section", "", {{1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Positions rank the usb1 to usb5 keys that hold a value, so in the missing-key case
        // usb1=3 and usb3=5 give port 5 position 2, not 3.
        const TUsbMapping mapping(WriteConfig(dir, c.usbLines));
        for (const auto& [port, position] : c.portToPosition)
            EXPECT_EQ(mapping.GetMappingUsbPort(port), position) << "port " << port;
    }
}

TEST(UsbMapping, MissingFileGivesAnEmptyMapping)
{
    QTemporaryDir dir;
    // The file is never written in the fresh temporary folder, so the mapping loads with nothing.
    const TUsbMapping mapping(dir.filePath("absent.ini"));
    EXPECT_TRUE(mapping.MappingList().isEmpty());
    EXPECT_EQ(mapping.GetMappingUsbPort(1), 0);
}

// Each case builds a tree with one tablet "T" (and whatever else it needs) and expects
// its index under the given [USB] section.
TEST(HubIndex, IndexOfTheTabletsPort)
{
    // Maps each PC port 1 to 5 to the same position.
    const QByteArray shipped = "usb1=1\r\nusb2=2\r\nusb3=3\r\nusb4=4\r\nusb5=5\r\n";
    using TBuild = std::function<void(TSysfsTreeWriter&, const QString& rootHub)>;
    const struct
    {
        const char* name;
        QByteArray usbLines;
        TBuild build;
        int index;
    } cases[] = {
        {"two hub levels below a PC port mapped to 2: 16 + 4 + 3", "usb1=1\r\nusb2=4\r\n",
         [](TSysfsTreeWriter& w, const QString& root) {
             // PC port 4 is position 2 through usb2=4, so 23 is 16 * (2 - 1) plus 4 * (hub port 2
             // - 1) plus port 3.
             const QString top = w.AddHub(root, 4, 4);
             const QString second = w.AddHub(top, 2, 4);
             w.AddDevice(second, 3, Tablet("T"));
         },
         23},
        {"one hub level, mapped PC port", shipped,
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(w.AddHub(root, 2, 4), 3, Tablet("T")); }, 3},
        {"one hub level, unmapped PC port", "usb1=1\r\n",
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(w.AddHub(root, 2, 4), 3, Tablet("T")); }, 3},
        {"directly on a PC port mapped to 5", "usb1=1\r\nusb2=2\r\nusb3=7\r\nusb4=4\r\nusb5=3\r\n",
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(root, 3, Tablet("T")); }, 5},
        {"directly on an unmapped PC port", "usb1=1\r\nusb2=2\r\n",
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(root, 3, Tablet("T")); }, 0},
        {"two hub levels below an unmapped PC port: 4 * (2 - 1) + 3 - 16", "usb1=1\r\n",
         [](TSysfsTreeWriter& w, const QString& root) {
             // Only usb1 has a key, so PC port 4 is position 0 and the index goes negative: 16 *
             // (0 - 1) + 4 + 3 = -9.
             w.AddDevice(w.AddHub(w.AddHub(root, 4, 4), 2, 4), 3, Tablet("T"));
         },
         -9},
        {"three hub levels use the lowest three ports (2, 3, 4)", shipped,
         [](TSysfsTreeWriter& w, const QString& root) {
             // With four ports on the path the PC port 1 drops out and hub port 2 passes through
             // the mapping: 16 * (2 - 1) + 4 * (3 - 1) + 4 = 28.
             w.AddDevice(w.AddHub(w.AddHub(w.AddHub(root, 1, 4), 2, 4), 3, 4), 4, Tablet("T"));
         },
         16 * 1 + 4 * 2 + 4},
        {"below a hub that cannot be read", shipped,
         [](TSysfsTreeWriter& w, const QString& root) {
             const QString hub = w.AddHub(root, 1, 4);
             w.AddDevice(hub, 1, Tablet("T"));
             // Deleting maxchild leaves the hub unreadable, so the tablet under it is not found
             // and gets 0.
             QFile::remove(w.DevicesDir() + "/" + hub + "/maxchild");
         },
         0},
        {"on no port of the tree (a tablet on TCP)", shipped,
         [](TSysfsTreeWriter& w, const QString& root) { w.AddDevice(root, 1, Tablet("127.0.0.1:5557")); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TSysfsTreeWriter writer(dir.filePath("sys"));
        // Each case's build hangs its hubs and tablets below this root hub.
        const QString rootHub = writer.AddController(4);
        c.build(writer, rootHub);
        // Stops the case when the writer could not build the tree, since the index would then test
        // nothing.
        ASSERT_TRUE(writer.Ok()) << writer.ErrorText().toStdString();
        const TUsbMapping mapping(WriteConfig(dir, c.usbLines));
        EXPECT_EQ(ComputeDeviceIndex(*LoadUsbTree(dir.filePath("sys")), "T", &mapping), c.index);
    }
}

// Identical tablets share vendor and product ids; found by serial, each gets its own port.
TEST(HubIndex, TabletsOfOneModelGetTheirOwnPorts)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.filePath("sys"));
    const QString rootHub = writer.AddController(4);
    const QString top = writer.AddHub(rootHub, 1, 4);
    const QString left = writer.AddHub(top, 1, 4);
    const QString right = writer.AddHub(top, 4, 4);
    writer.AddDevice(left, 2, Tablet("SAME-MODEL-A"));
    writer.AddDevice(right, 1, Tablet("SAME-MODEL-B"));
    writer.AddDevice(right, 3, Tablet("SAME-MODEL-C"));
    ASSERT_TRUE(writer.Ok());
    const TUsbMapping mapping(WriteConfig(dir, "usb1=1\r\n"));
    const auto tree = LoadUsbTree(dir.filePath("sys"));

    // Root port 1 is position 1, so A on path 1.1.2 gives 16 * 0 + 4 * 0 + 2 = 2, B on 1.4.1 gives
    // 4 * 3 + 1 = 13 and C on 1.4.3 gives 15.
    EXPECT_EQ(ComputeDeviceIndex(*tree, "SAME-MODEL-A", &mapping), 2);
    EXPECT_EQ(ComputeDeviceIndex(*tree, "SAME-MODEL-B", &mapping), 13);
    EXPECT_EQ(ComputeDeviceIndex(*tree, "SAME-MODEL-C", &mapping), 15);
    // The match is exact: neither a prefix nor another letter case finds a port.
    EXPECT_EQ(ComputeDeviceIndex(*tree, "SAME-MODEL", &mapping), 0);
    EXPECT_EQ(ComputeDeviceIndex(*tree, "same-model-a", &mapping), 0);
}

// Empty ports and devices without a serial have an empty serial; an empty adb serial
// must not land on one of them.
TEST(HubIndex, EmptySerialFindsNoPort)
{
    QTemporaryDir dir;
    TSysfsTreeWriter writer(dir.filePath("sys"));
    const QString rootHub = writer.AddController(2);
    // The device on port 2 carries an empty serial, the same as an empty lookup key.
    writer.AddDevice(rootHub, 2, Tablet(QString()));
    ASSERT_TRUE(writer.Ok());
    const TUsbMapping mapping(WriteConfig(dir, "usb1=1\r\nusb2=2\r\n"));
    const auto tree = LoadUsbTree(dir.filePath("sys"));
    // No port matches, shown as -1, and the index falls back to 0.
    EXPECT_EQ(FindUsbPortNode(*tree, QString()), -1);
    EXPECT_EQ(ComputeDeviceIndex(*tree, QString(), &mapping), 0);
}

TEST(HubIndex, PortPathRules)
{
    QTemporaryDir dir;
    const TUsbMapping identity(WriteConfig(dir, "usb1=1\r\nusb2=2\r\nusb3=3\r\nusb4=4\r\nusb5=5\r\n"));
    const struct
    {
        QList<int> path;
        const TUsbMapping* mapping;
        int index;
    } cases[] = {
        {{}, &identity, 0},
        {{3}, &identity, 3},
        {{3}, nullptr, 0},  // no mapping loaded: every PC port maps to 0
        {{3, 2}, nullptr, 2},
        {{3, 2, 1}, nullptr, -16 + 4 + 1},
        {{1, 4, 4, 4}, &identity, 64},  // T is the first hub's port 4, mapped to 4
        {{1, 9, 4, 4}, &identity, 4 * 3 + 4 - 16},
    };
    for (const auto& c : cases) {
        QStringList parts;
        for (int port : c.path)
            parts << QString::number(port);
        EXPECT_EQ(DeviceIndexOfPortPath(c.path, c.mapping), c.index) << parts.join('.').toStdString();
    }
}

// The tree written for a farm of virtual tablets numbers them 1, 2, 3 ... through
// the shipped mapping, the way the program shows them end to end.
TEST(HubIndex, TabletCascadeNumbersVirtualTabletsInOrder)
{
    QTemporaryDir dir;
    QStringList serials;
    for (int i = 0; i < 70; ++i)
        serials << QStringLiteral("127.0.0.1:%1").arg(40000 + i);
    // Its tablet is left out, yet the following serials still get index i + 1, so the cascade
    // numbers by slot and not by count of tablets.
    serials[5].clear();  // a gap keeps its port free
    QString error;
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(dir.filePath("sys"), serials, "Virtual tablet", &error))
        << error.toStdString();
    const TUsbMapping mapping(WriteConfig(dir, "usb1=1\r\nusb2=2\r\nusb3=3\r\nusb4=4\r\nusb5=5\r\n"));
    const auto tree = LoadUsbTree(dir.filePath("sys"));
    for (int i = 0; i < serials.size(); ++i) {
        if (!serials[i].isEmpty()) {
            EXPECT_EQ(ComputeDeviceIndex(*tree, serials[i], &mapping), i + 1) << i;
        }
    }
    // The cleared sixth serial and one just below the range match no port and give 0.
    EXPECT_EQ(ComputeDeviceIndex(*tree, "127.0.0.1:40005", &mapping), 0);
    EXPECT_EQ(ComputeDeviceIndex(*tree, "127.0.0.1:39999", &mapping), 0);
}
