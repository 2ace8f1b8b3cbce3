#pragma once
// Writes a folder laid out like the kernel's sysfs for USB, so that the program's
// USB topology reader sees host controllers, hubs and devices that do not exist:
// tests build their trees with it, and the farm of virtual tablets places its
// tablets on hub ports (their adb serials on the port devices) so that the
// program shows hub position indexes without real hardware.
//
// Layout (root plays /sys):
//   devices/pci0000:00/0000:00:14.0/              a host controller (PCI function)
//     usb1/                                       its root hub, bus 1
//       1-0:1.0/usb1-port1 ...                    the hub interface and its ports
//       1-2/                                      a device on root port 2
//         1-2.3/                                  a device on port 3 of hub 1-2
//   bus/usb/devices/usb1, 1-2, 1-2.3, 1-0:1.0 ... links to the folders above
// Each device folder holds idVendor, idProduct, bDeviceClass (09 for hubs),
// maxchild, busnum, devnum, devpath, speed and, when given, serial, product,
// manufacturer.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TSysfsUsbDevice
{
    quint16 VendorId = 0x18d1;  // an Android tablet with debugging on
    quint16 ProductId = 0x4ee7;
    QString Serial;
    QString Product;
    QString Manufacturer;
};

class TSysfsTreeWriter
{
public:
    // Writes below sysfsRoot (created when missing), which must be empty or hold a tree
    // written by this class before (it leaves a marker file); that earlier tree is
    // replaced. Any other folder, and the system's own /sys, make every call fail.
    explicit TSysfsTreeWriter(const QString& sysfsRoot);

    QString SysfsRoot() const { return m_strRoot; }
    // The folder the topology reader lists: SysfsRoot() + "/bus/usb/devices".
    QString DevicesDir() const;

    // Removes the tree written earlier below the root (bus/ and devices/) and starts
    // numbering controllers and buses afresh.
    bool Reset();

    // A new host controller with one root hub of the given number of ports; returns the
    // root hub's name "usbN" (N = the new bus number), empty on failure.
    QString AddController(int ports, const QString& product = QStringLiteral("xHCI Host Controller"));
    // A further root hub (a new bus) on the controller of siblingRootHub, as a USB 3
    // controller presents one for USB 2 and one for USB 3.
    QString AddRootHub(const QString& siblingRootHub, int ports,
                       const QString& product = QStringLiteral("xHCI Host Controller"));
    // A hub plugged into port of parentHub; returns its name ("1-2", "1-2.3"), empty on failure.
    QString AddHub(const QString& parentHub, int port, int ports, const TSysfsUsbDevice& device = GenericHub());
    // A device that is not a hub, plugged into port of parentHub; returns its name.
    QString AddDevice(const QString& parentHub, int port, const TSysfsUsbDevice& device);
    // Unplugs a device or hub with everything below it.
    bool RemoveDevice(const QString& name);

    // The name of the device on port of hub (whether or not something is plugged in).
    static QString ChildName(const QString& hubName, int port);
    static TSysfsUsbDevice GenericHub();

    // False once any step failed; ErrorText() tells the first failure.
    bool Ok() const { return m_strError.isEmpty(); }
    QString ErrorText() const { return m_strError; }

    // Lays out tablets on cascades of four-port hubs below one controller: tablet i
    // (0-based) sits on port i % 4 + 1 of the hub on port (i / 4) % 4 + 1 of the hub on
    // root port i / 16 + 1. The root hub has one port per 16 tablets, at least four.
    // With the PC's ports 1 to 5 mapped to positions 1 to 5 tablet i gets index i + 1.
    // Replaces a tree written there before (see Reset). Empty serials are skipped
    // (their port stays free).
    static bool WriteTabletCascade(const QString& sysfsRoot, const QStringList& serials,
                                   const QString& product = QStringLiteral("Virtual tablet"), QString* error = nullptr);
    // The hub that tablet i of such a cascade reaches the PC through (the hub on root
    // port i / 16 + 1, "1-1", "1-2", ...): every tablet below it shares its link.
    static QString TabletCascadeHub(int index);

private:
    struct TEntry
    {
        QString Folder;  // relative to the root
        QString ControllerFolder;
        int Bus = 0;
        int Ports = 0;       // hubs only
        QString PortFolder;  // the parent's port folder (relative), for devices
    };

    QString AddRootHubTo(const QString& controllerFolder, int ports, const QString& product);
    QString AddChild(const QString& parentHub, int port, const TSysfsUsbDevice& device, bool isHub, int ports);
    bool WriteHubPorts(const QString& name, const TEntry& entry);
    bool WriteFile(const QString& relativePath, const QString& text);
    bool MakeLink(const QString& name, const QString& relativeFolder);
    bool Fail(const QString& text);

    QString m_strRoot;
    QString m_strError;
    QHash<QString, TEntry> m_Entries;
    QHash<int, int> m_NextDevnum;
    int m_nControllers = 0;
    int m_nBuses = 0;
};
