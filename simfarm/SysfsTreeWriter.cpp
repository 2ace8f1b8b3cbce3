/*
 * Builds a folder shaped like the kernel's USB sysfs under a chosen root. The constructor checks
 * the root and calls Reset. AddController and AddRootHub create root hubs, while AddHub and
 * AddDevice both go through AddChild. Every attribute is written by WriteFile, and each named node
 * gets a link in bus/usb/devices through MakeLink. m_Entries maps each written name to its folder,
 * bus and port count; later calls use it to find parents, refuse taken ports and remove subtrees.
 * The first error latches through Fail, after which every public call returns empty or false, so
 * callers can chain calls and check Ok() once.
 */
#include "simfarm/SysfsTreeWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Its presence is what lets the constructor accept a root that is not empty.
const char* const kMarker = ".kestro-sysfs";
const char* const kDevicesLinks = "bus/usb/devices";

// Lowercase, zero-padded to four digits: 0x5e3 gives "05e3", 0x18d1 gives "18d1".
QString Hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The part of a device name after "B-": "2.3" for "1-2.3".
QString DevpathOf(const QString& name)
{
    // A name with no dash, such as "usb1", gets devpath "0", the value root hubs carry.
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    return dash < 0 ? QStringLiteral("0") : name.mid(dash + 1);
}

// Name of a port folder below a hub's interface: "usb1-port2", "1-2-port3".
QString PortFolderName(const QString& hubName, int port)
{
    return QStringLiteral("%1-port%2").arg(hubName).arg(port);
}

// The hub interface name: "usb1" becomes "1-0:1.0", and "1-2" becomes "1-2:1.0".
QString InterfaceName(const QString& deviceName)
{
    const QString base =
        deviceName.startsWith(QLatin1String("usb")) ? QStringLiteral("%1-0").arg(deviceName.mid(3)) : deviceName;
    return base + QStringLiteral(":1.0");
}

}  // namespace

// Cleaned once, so every later path joined onto it has a single form.
TSysfsTreeWriter::TSysfsTreeWriter(const QString& sysfsRoot) : m_strRoot(QDir::cleanPath(sysfsRoot))
{
    // Resolving symlinks catches a link that points into /sys. A root that does not exist yet
    // resolves to an empty string and passes this check.
    const QString canonical = QFileInfo(m_strRoot).canonicalFilePath();
    // The system's own sysfs is never written to.
    if (canonical == QLatin1String("/sys") || canonical.startsWith(QLatin1String("/sys/"))) {
        Fail(QStringLiteral("Refusing to write into the system's sysfs: ") + m_strRoot);
        return;
    }
    // Only an empty folder or one this class wrote before (it carries the marker):
    // Reset removes what is there, and a mistyped folder must not lose its contents.
    const QDir root(m_strRoot);
    if (root.exists() && !root.isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
        && !QFileInfo::exists(root.filePath(QLatin1String(kMarker)))) {
        Fail(QStringLiteral("Not an empty folder nor a USB tree written before: ") + m_strRoot);
        return;
    }
    // The marker is written before Reset, so a later run accepts this folder even if the tree
    // below it fails.
    if (QDir().mkpath(m_strRoot)
        && WriteFile(QLatin1String(kMarker), QStringLiteral("USB tree written for virtual tablets")))
        Reset();
}

QString TSysfsTreeWriter::DevicesDir() const
{
    return m_strRoot + QLatin1Char('/') + QLatin1String(kDevicesLinks);
}

bool TSysfsTreeWriter::Reset()
{
    if (!Ok())
        return false;
    const QDir root(m_strRoot);
    QDir bus(root.filePath(QStringLiteral("bus")));
    QDir devices(root.filePath(QStringLiteral("devices")));
    // The marker stays in place; only bus/ and devices/ go, so the folder remains recognisable as
    // one written here.
    if (!bus.removeRecursively() || !devices.removeRecursively())
        return Fail(QStringLiteral("Cannot remove the old tree in ") + m_strRoot);
    m_Entries.clear();
    m_NextDevnum.clear();
    m_nControllers = 0;
    m_nBuses = 0;
    if (!QDir().mkpath(DevicesDir()))
        return Fail(QStringLiteral("Cannot create ") + DevicesDir());
    return true;
}

QString TSysfsTreeWriter::AddController(int ports, const QString& product)
{
    if (!Ok())
        return {};
    // Controllers take consecutive PCI slots from 0x14: the first is 0000:00:14.0, the second
    // 0000:00:15.0.
    const QString pciName = QStringLiteral("0000:00:%1.0").arg(0x14 + m_nControllers, 2, 16, QLatin1Char('0'));
    const QString controllerFolder = QStringLiteral("devices/pci0000:00/") + pciName;
    // The counter moves before the writes, so a controller that fails still uses up its slot.
    ++m_nControllers;
    if (!WriteFile(controllerFolder + QStringLiteral("/vendor"), QStringLiteral("0x8086"))
        || !WriteFile(controllerFolder + QStringLiteral("/device"), QStringLiteral("0xa36d"))
        || !WriteFile(controllerFolder + QStringLiteral("/class"), QStringLiteral("0x0c0330")))
        return {};
    return AddRootHubTo(controllerFolder, ports, product);
}

QString TSysfsTreeWriter::AddRootHub(const QString& siblingRootHub, int ports, const QString& product)
{
    if (!Ok())
        return {};
    // Only a known name starting with "usb" counts as a root hub; a hub such as "1-2" is refused.
    const auto it = m_Entries.constFind(siblingRootHub);
    if (it == m_Entries.constEnd() || !siblingRootHub.startsWith(QLatin1String("usb"))) {
        Fail(QStringLiteral("No root hub ") + siblingRootHub);
        return {};
    }
    return AddRootHubTo(it->ControllerFolder, ports, product);
}

QString TSysfsTreeWriter::AddRootHubTo(const QString& controllerFolder, int ports, const QString& product)
{
    // Zero is allowed here, but AddChild refuses a parent with no ports, so such a root hub can
    // never take children.
    if (ports < 0 || ports > 255) {
        Fail(QStringLiteral("Bad number of ports: %1").arg(ports));
        return {};
    }
    // Bus numbers start at 1 after Reset. Devnum 1 belongs to the root hub, so children on this
    // bus count up from 2.
    const int bus = ++m_nBuses;
    const QString name = QStringLiteral("usb%1").arg(bus);
    TEntry entry;
    entry.Folder = controllerFolder + QLatin1Char('/') + name;
    entry.ControllerFolder = controllerFolder;
    entry.Bus = bus;
    entry.Ports = ports;
    m_NextDevnum[bus] = 2;

    const QString f = entry.Folder + QLatin1Char('/');
    // The root hub's serial is the controller's PCI name, for example "0000:00:14.0".
    const QString pciName = QFileInfo(controllerFolder).fileName();
    const bool written = WriteFile(f + QStringLiteral("idVendor"), QStringLiteral("1d6b"))
                         && WriteFile(f + QStringLiteral("idProduct"), QStringLiteral("0002"))
                         && WriteFile(f + QStringLiteral("bDeviceClass"), QStringLiteral("09"))
                         && WriteFile(f + QStringLiteral("maxchild"), QString::number(ports))
                         && WriteFile(f + QStringLiteral("product"), product)
                         && WriteFile(f + QStringLiteral("manufacturer"), QStringLiteral("Linux xhci-hcd"))
                         && WriteFile(f + QStringLiteral("serial"), pciName)
                         && WriteFile(f + QStringLiteral("busnum"), QString::number(bus))
                         && WriteFile(f + QStringLiteral("devnum"), QStringLiteral("1"))
                         && WriteFile(f + QStringLiteral("devpath"), QStringLiteral("0"))
                         && WriteFile(f + QStringLiteral("speed"), QStringLiteral("480"))
                         && MakeLink(name, entry.Folder) && WriteHubPorts(name, entry);
    if (!written)
        return {};
    // The entry is recorded only after every write succeeds; a failed hub leaves files on disk but
    // cannot be used as a parent.
    m_Entries.insert(name, entry);
    return name;
}

QString TSysfsTreeWriter::AddHub(const QString& parentHub, int port, int ports, const TSysfsUsbDevice& device)
{
    return AddChild(parentHub, port, device, true, ports);
}

QString TSysfsTreeWriter::AddDevice(const QString& parentHub, int port, const TSysfsUsbDevice& device)
{
    return AddChild(parentHub, port, device, false, 0);
}

QString TSysfsTreeWriter::AddChild(const QString& parentHub, int port, const TSysfsUsbDevice& device, bool isHub,
                                   int ports)
{
    if (!Ok())
        return {};
    const auto parent = m_Entries.constFind(parentHub);
    // Ports is 0 for non-hub devices and for zero-port root hubs, so neither can take children.
    if (parent == m_Entries.constEnd() || parent->Ports == 0) {
        Fail(QStringLiteral("No hub ") + parentHub);
        return {};
    }
    if (port < 1 || port > parent->Ports) {
        Fail(QStringLiteral("Hub %1 has no port %2").arg(parentHub).arg(port));
        return {};
    }
    if (isHub && (ports < 1 || ports > 255)) {
        Fail(QStringLiteral("Bad number of ports: %1").arg(ports));
        return {};
    }
    // For example, port 2 of "usb1" gives "1-2", and port 3 of "1-2" gives "1-2.3". A name already
    // in m_Entries means the port is taken.
    const QString name = ChildName(parentHub, port);
    if (m_Entries.contains(name)) {
        Fail(QStringLiteral("Port %1 of %2 is taken").arg(port).arg(parentHub));
        return {};
    }

    TEntry entry;
    entry.Folder = parent->Folder + QLatin1Char('/') + name;
    entry.ControllerFolder = parent->ControllerFolder;
    entry.Bus = parent->Bus;
    entry.Ports = isHub ? ports : 0;
    // For port 3 of hub "1-2" this is <hub folder>/1-2:1.0/1-2-port3, the folder WriteHubPorts
    // made for that port.
    entry.PortFolder = parent->Folder + QLatin1Char('/') + InterfaceName(parentHub) + QLatin1Char('/')
                       + PortFolderName(parentHub, port);

    const QString f = entry.Folder + QLatin1Char('/');
    bool written = WriteFile(f + QStringLiteral("idVendor"), Hex4(device.VendorId))
                   && WriteFile(f + QStringLiteral("idProduct"), Hex4(device.ProductId))
                   && WriteFile(f + QStringLiteral("bDeviceClass"), isHub ? QStringLiteral("09") : QStringLiteral("00"))
                   && WriteFile(f + QStringLiteral("maxchild"), QString::number(entry.Ports))
                   && WriteFile(f + QStringLiteral("busnum"), QString::number(entry.Bus))
                   && WriteFile(f + QStringLiteral("devnum"), QString::number(m_NextDevnum[entry.Bus]++))
                   && WriteFile(f + QStringLiteral("devpath"), DevpathOf(name))
                   && WriteFile(f + QStringLiteral("speed"), QStringLiteral("480"));
    if (written && !device.Serial.isEmpty())
        written = WriteFile(f + QStringLiteral("serial"), device.Serial);
    if (written && !device.Product.isEmpty())
        written = WriteFile(f + QStringLiteral("product"), device.Product);
    if (written && !device.Manufacturer.isEmpty())
        written = WriteFile(f + QStringLiteral("manufacturer"), device.Manufacturer);
    if (written && !isHub) {
        // The debugging interface of an Android device: vendor class ff, subclass 42, protocol 01.
        const QString iface = f + InterfaceName(name) + QLatin1Char('/');
        // The interface folder sits inside the device folder, for example 1-2.3/1-2.3:1.0, and is
        // linked under the same name in bus/usb/devices.
        written = WriteFile(iface + QStringLiteral("bInterfaceClass"), QStringLiteral("ff"))
                  && WriteFile(iface + QStringLiteral("bInterfaceSubClass"), QStringLiteral("42"))
                  && WriteFile(iface + QStringLiteral("bInterfaceProtocol"), QStringLiteral("01"))
                  && MakeLink(InterfaceName(name), entry.Folder + QLatin1Char('/') + InterfaceName(name));
    }
    if (written) {
        // The device's link to the port it is plugged into, as the kernel makes it.
        const QString target =
            QStringLiteral("../") + InterfaceName(parentHub) + QLatin1Char('/') + PortFolderName(parentHub, port);
        // The device folder is a sibling of the parent's interface folder, so the link reads, for
        // example, ../1-2:1.0/1-2-port3.
        written = QFile::link(target, m_strRoot + QLatin1Char('/') + f + QStringLiteral("port"))
                  || Fail(QStringLiteral("Cannot link the port of ") + name);
    }
    // A hub's interface and port folders are written last, after its own link.
    written = written && MakeLink(name, entry.Folder) && (!isHub || WriteHubPorts(name, entry));
    if (!written)
        return {};
    m_Entries.insert(name, entry);
    return name;
}

bool TSysfsTreeWriter::RemoveDevice(const QString& name)
{
    if (!Ok())
        return false;
    const auto it = m_Entries.constFind(name);
    // Root hubs cannot be removed this way; only names without the "usb" prefix qualify.
    if (it == m_Entries.constEnd() || name.startsWith(QLatin1String("usb")))
        return Fail(QStringLiteral("No device ") + name);

    // The device, everything below it, and their links.
    const QString below = name + QLatin1Char('.');
    QStringList gone;
    for (auto e = m_Entries.constBegin(); e != m_Entries.constEnd(); ++e)
        if (e.key() == name || e.key().startsWith(below))
            gone.append(e.key());
    // Descendants are nested inside this folder, so one recursive removal clears them all on disk.
    // Their links live elsewhere and are removed below.
    if (!QDir(m_strRoot + QLatin1Char('/') + it->Folder).removeRecursively())
        return Fail(QStringLiteral("Cannot remove ") + name);
    for (const QString& device : gone) {
        // Both the device link and its interface link are attempted for every removed name;
        // removal results are not checked.
        QFile::remove(DevicesDir() + QLatin1Char('/') + device);
        QFile::remove(DevicesDir() + QLatin1Char('/') + InterfaceName(device));
        m_Entries.remove(device);
    }
    return true;
}

QString TSysfsTreeWriter::ChildName(const QString& hubName, int port)
{
    if (hubName.startsWith(QLatin1String("usb")))
        return QStringLiteral("%1-%2").arg(hubName.mid(3)).arg(port);
    return QStringLiteral("%1.%2").arg(hubName).arg(port);
}

TSysfsUsbDevice TSysfsTreeWriter::GenericHub()
{
    TSysfsUsbDevice hub;
    hub.VendorId = 0x05e3;
    hub.ProductId = 0x0610;
    hub.Product = QStringLiteral("USB2.0 Hub");
    hub.Manufacturer = QStringLiteral("GenesysLogic");
    return hub;
}

bool TSysfsTreeWriter::WriteHubPorts(const QString& name, const TEntry& entry)
{
    const QString iface = entry.Folder + QLatin1Char('/') + InterfaceName(name);
    // Each port folder is created implicitly, because WriteFile makes the missing folders for its
    // connect_type file.
    if (!WriteFile(iface + QStringLiteral("/bInterfaceClass"), QStringLiteral("09")))
        return false;
    for (int port = 1; port <= entry.Ports; ++port) {
        if (!WriteFile(iface + QLatin1Char('/') + PortFolderName(name, port) + QStringLiteral("/connect_type"),
                       QStringLiteral("hotplug")))
            return false;
    }
    return MakeLink(InterfaceName(name), iface);
}

bool TSysfsTreeWriter::WriteFile(const QString& relativePath, const QString& text)
{
    const QString path = m_strRoot + QLatin1Char('/') + relativePath;
    // Intermediate folders are created here, so no caller has to create folders before writing.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Fail(QStringLiteral("Cannot create the folder of ") + path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(QStringLiteral("Cannot write ") + path);
    // Attributes end with a newline, as the kernel prints them.
    const QByteArray data = text.toUtf8() + '\n';
    if (file.write(data) != data.size())
        return Fail(QStringLiteral("Cannot write ") + path);
    return true;
}

bool TSysfsTreeWriter::MakeLink(const QString& name, const QString& relativeFolder)
{
    // bus/usb/devices is three levels below the root.
    const QString link = DevicesDir() + QLatin1Char('/') + name;
    // QFile::link does not overwrite an existing file, so an old link is removed first; this lets
    // a name be added again after RemoveDevice.
    QFile::remove(link);
    // Three "../" climb from bus/usb/devices back to the root, for example
    // ../../../devices/pci0000:00/0000:00:14.0/usb1.
    if (!QFile::link(QStringLiteral("../../../") + relativeFolder, link))
        return Fail(QStringLiteral("Cannot link ") + link);
    return true;
}

bool TSysfsTreeWriter::Fail(const QString& text)
{
    // Only the first failure is kept, so ErrorText() reports the cause rather than the failures
    // that followed from it.
    if (m_strError.isEmpty())
        m_strError = text;
    return false;
}

bool TSysfsTreeWriter::WriteTabletCascade(const QString& sysfsRoot, const QStringList& serials, const QString& product,
                                          QString* error)
{
    TSysfsTreeWriter writer(sysfsRoot);
    // One root port per 16 tablets, rounded up, with at least four: 40 serials give 3, raised to
    // 4, and 100 serials give 7.
    const int rootPorts = std::max<int>(4, int((serials.size() + 15) / 16));
    // The writer is fresh, so this root hub is always usb1, which TabletCascadeHub depends on.
    const QString rootHub = writer.AddController(rootPorts);
    QHash<QString, bool> hubs;
    // The loop stops at the first failure, because every later call would fail anyway.
    for (qsizetype i = 0; i < serials.size() && writer.Ok(); ++i) {
        if (serials[i].isEmpty())
            continue;
        // For example, i = 21 gives root port 2, hub port 2 ((21/4)%4+1) and tablet port 2, so the
        // tablet is "1-2.2.2".
        const int rootPort = int(i / 16) + 1;
        const int hubPort = int((i / 4) % 4) + 1;
        const int tabletPort = int(i % 4) + 1;
        const QString firstHub = ChildName(rootHub, rootPort);
        // Hubs are created only when a tablet first needs them, so a group of 16 empty serials
        // leaves its root port empty.
        if (!hubs.contains(firstHub)) {
            writer.AddHub(rootHub, rootPort, 4);
            hubs.insert(firstHub, true);
        }
        const QString secondHub = ChildName(firstHub, hubPort);
        if (!hubs.contains(secondHub)) {
            writer.AddHub(firstHub, hubPort, 4);
            hubs.insert(secondHub, true);
        }
        TSysfsUsbDevice tablet;
        tablet.Serial = serials[i];
        tablet.Product = product;
        tablet.Manufacturer = QStringLiteral("Kestro");
        writer.AddDevice(secondHub, tabletPort, tablet);
    }
    // The error text is empty when every step succeeded.
    if (error)
        *error = writer.ErrorText();
    return writer.Ok();
}

// For example, index 21 gives "1-2", and indexes 0 to 15 all give "1-1".
QString TSysfsTreeWriter::TabletCascadeHub(int index)
{
    // The cascade's controller is the first of a fresh tree: its root hub is usb1.
    return ChildName(QStringLiteral("usb1"), index / 16 + 1);
}
