// USB topology from sysfs. /sys/bus/usb/devices holds one entry per USB device:
// root hubs "usbN" (N = bus number), devices "B-P" on root-hub port P and
// "B-P.Q..." further down, each a link into /sys/devices where the device
// folder sits below its parent and the root hub below its host controller.
// Every device has idVendor, idProduct, bDeviceClass (09 = hub), maxchild
// (number of downstream ports) and, when it has them, serial, product and
// manufacturer.
#include "platform/UsbTopology.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace platform {

namespace {

// The kernel allows five external hubs below a root hub; anything deeper is not a
// real tree and is left out rather than followed.
constexpr int kMaxHubDepth = 7;
// A hub descriptor counts its ports in one byte.
constexpr int kMaxPorts = 255;
// Sysfs attributes are at most one page.
constexpr qint64 kMaxAttributeSize = 4096;

std::optional<QString> ReadAttribute(const QString& deviceDir, const char* name)
{
    QFile file(deviceDir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.read(kMaxAttributeSize);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(data).trimmed();
}

QString AttributeOrEmpty(const QString& deviceDir, const char* name)
{
    return ReadAttribute(deviceDir, name).value_or(QString());
}

quint16 HexAttribute(const QString& deviceDir, const char* name)
{
    bool ok = false;
    const uint value = AttributeOrEmpty(deviceDir, name).toUInt(&ok, 16);
    return ok && value <= 0xFFFF ? quint16(value) : 0;
}

QString DescriptionOf(const QString& deviceDir)
{
    QString text = AttributeOrEmpty(deviceDir, "product");
    if (text.isEmpty())
        text = AttributeOrEmpty(deviceDir, "manufacturer");
    return text;
}

class TSysfsReader
{
public:
    explicit TSysfsReader(QString devicesDir) : m_strDevicesDir(std::move(devicesDir)) {}

    QString PathOf(const QString& deviceName) const { return m_strDevicesDir + QLatin1Char('/') + deviceName; }

    // The hub called hubName; nothing when its port count cannot be read.
    std::optional<TUsbHub> ReadHub(const QString& hubName, int busNumber, bool isRootHub, int depth) const
    {
        if (depth > kMaxHubDepth)
            return std::nullopt;
        const QString dir = PathOf(hubName);
        const std::optional<QString> maxChild = ReadAttribute(dir, "maxchild");
        if (!maxChild)
            return std::nullopt;
        bool ok = false;
        const int ports = maxChild->toInt(&ok);
        if (!ok || ports < 0 || ports > kMaxPorts)
            return std::nullopt;

        TUsbHub hub;
        hub.HubName = hubName;
        hub.Description = DescriptionOf(dir);
        hub.NumberOfPorts = ports;
        for (int port = 1; port <= ports; ++port) {
            const QString childName = isRootHub ? QStringLiteral("%1-%2").arg(busNumber).arg(port)
                                                : QStringLiteral("%1.%2").arg(hubName).arg(port);
            if (std::optional<TUsbPort> info = ReadPort(childName, port, busNumber, depth))
                hub.Ports.append(std::move(*info));
        }
        return hub;
    }

private:
    std::optional<TUsbPort> ReadPort(const QString& deviceName, int port, int busNumber, int depth) const
    {
        TUsbPort info;
        info.PortNumber = port;
        const QString dir = PathOf(deviceName);
        if (!QFileInfo(dir).isDir())
            return info;  // nothing plugged in

        info.ConnectionStatus = 1;
        info.DeviceName = deviceName;
        info.VendorId = HexAttribute(dir, "idVendor");
        info.ProductId = HexAttribute(dir, "idProduct");
        info.DeviceIsHub = AttributeOrEmpty(dir, "bDeviceClass") == QLatin1String("09");
        info.SerialNumber = AttributeOrEmpty(dir, "serial");
        info.Description = DescriptionOf(dir);
        if (info.DeviceIsHub) {
            std::optional<TUsbHub> hub = ReadHub(deviceName, busNumber, false, depth + 1);
            if (!hub)
                return std::nullopt;  // an unreadable hub hides its port and its subtree
            info.Hub = std::make_shared<const TUsbHub>(std::move(*hub));
        }
        return info;
    }

    QString m_strDevicesDir;
};

}  // namespace

QString DefaultUsbSysfsRoot()
{
    return QStringLiteral("/sys");
}

TUsbTopology ReadUsbTopology(const QString& sysfsRoot)
{
    const QString devicesDir = QDir(sysfsRoot).filePath(QStringLiteral("bus/usb/devices"));
    const QDir dir(devicesDir);
    const QString canonicalDevicesDir = QFileInfo(devicesDir).canonicalFilePath();
    const TSysfsReader reader(devicesDir);

    // Root hubs by bus number.
    static const QRegularExpression rootHubName(QStringLiteral("^usb([0-9]{1,4})$"));
    std::map<int, QString> rootHubs;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = rootHubName.match(name);
        if (match.hasMatch())
            rootHubs.emplace(match.captured(1).toInt(), name);
    }

    // A root hub's real folder sits inside its host controller's folder; root hubs
    // sharing that folder belong to one controller. A tree without those links
    // (every root hub directly in the devices folder) gives one controller per bus.
    TUsbTopology topology;
    std::map<QString, qsizetype> controllerOfFolder;
    for (const auto& [bus, name] : rootHubs) {
        const QFileInfo info(reader.PathOf(name));
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !info.isDir())
            continue;
        QString controllerFolder = QFileInfo(canonical).absolutePath();
        const bool grouped = controllerFolder != canonicalDevicesDir;
        if (!grouped)
            controllerFolder = canonical;

        auto it = controllerOfFolder.find(controllerFolder);
        if (it == controllerOfFolder.end()) {
            TUsbController controller;
            controller.Name = grouped ? QFileInfo(controllerFolder).fileName() : name;
            controller.Description = DescriptionOf(reader.PathOf(name));
            if (controller.Description.isEmpty())
                controller.Description = controller.Name;
            topology.Controllers.append(controller);
            it = controllerOfFolder.emplace(controllerFolder, topology.Controllers.size() - 1).first;
        }
        if (std::optional<TUsbHub> hub = reader.ReadHub(name, bus, true, 0))
            topology.Controllers[it->second].RootHubs.append(std::move(*hub));
    }
    return topology;
}

}  // namespace platform
