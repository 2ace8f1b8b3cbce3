/*
 * Builds the USB tree model from a platform topology. It adds a root node, one node per
 * controller, then each root hub and its ports depth first, recursing into nested hubs, so a
 * parent always comes before its children in the node list. Port captions combine the port number,
 * its status text and the device description. g_UsbTree holds the current tree behind a mutex:
 * Reload reads the topology from the configured or environment folder and swaps the whole tree in,
 * while readers keep the snapshot they already hold.
 */
#include "usb/UsbUtils.h"

#include "platform/UsbTopology.h"

#include <QtGlobal>

#include <utility>

TUsbTreeHolder g_UsbTree;

QString UsbConnectionStatusText(int status)
{
    switch (status) {
    case NoDeviceConnected:
        return QStringLiteral("无设备连接");
    case DeviceConnected:
        return QStringLiteral("设备已连接");
    case DeviceFailedEnumeration:
        return QStringLiteral("设备不能枚举");
    case DeviceGeneralFailure:
        return QStringLiteral("设备普通错误");
    case DeviceCausedOvercurrent:
        return QStringLiteral("设备引起过流");
    case DeviceNotEnoughPower:
        return QStringLiteral("设备功率不够");
    default:
        return QStringLiteral("未知状态");
    }
}

QString UsbRootCaption()
{
    return QStringLiteral("我的计算机");
}

int TUsbTree::AddUsbTreeNode(int parent, std::optional<TUsbNodeData> data, const QString& caption)
{
    TUsbTreeNode node;
    node.Caption = caption;
    node.Parent = parent;
    node.Data = std::move(data);
    m_Nodes.append(std::move(node));
    // The new node is last, so its index is Count()-1; the first node added to an empty tree gets
    // 0.
    const int index = Count() - 1;
    // A parent of -1 makes a root node that appears in no Children list.
    if (parent >= 0)
        m_Nodes[parent].Children.append(index);
    return index;
}

QString TUsbTree::Dump() const
{
    QString text;
    for (int i = 0; i < Count(); ++i) {
        // Depth is counted by following Parent links up to -1. A port under a root hub, under a
        // controller, under the root has depth 3 and so gets six spaces of indent.
        int depth = 0;
        for (int p = Parent(i); p >= 0; p = Parent(p))
            ++depth;
        text += QString(depth * 2, QLatin1Char(' ')) + m_Nodes.at(i).Caption + QLatin1Char('\n');
    }
    return text;
}

namespace {

QString PortCaptionPrefix(const TUsbConnectionInfo& info)
{
    // For example, port 2 with status 1 gives "[端口2] 设备已连接".
    return QStringLiteral("[端口%1] ").arg(info.ConnectionIndex) + UsbConnectionStatusText(info.ConnectionStatus);
}

TUsbConnectionInfo ConnectionInfoOf(const platform::TUsbPort& port)
{
    TUsbConnectionInfo info;
    info.ConnectionIndex = port.PortNumber;
    info.VendorId = port.VendorId;
    info.ProductId = port.ProductId;
    info.DeviceIsHub = port.DeviceIsHub;
    info.ConnectionStatus = port.ConnectionStatus;
    info.SerialNumber = port.SerialNumber;
    info.DeviceName = port.DeviceName;
    return info;
}

void ScanHub(TUsbTree& tree, int parent, const platform::TUsbHub& hub,
             const std::optional<TUsbConnectionInfo>& connectionInfo, const QString& caption);

void ScanHubPorts(TUsbTree& tree, int hubNode, const platform::TUsbHub& hub)
{
    for (const platform::TUsbPort& port : hub.Ports) {
        const TUsbConnectionInfo info = ConnectionInfoOf(port);
        // A port with no device shows no description, even if the topology carries one.
        const QString description = port.ConnectionStatus != NoDeviceConnected ? port.Description : QString();
        // A hub port becomes a hub node with its own ports below it; a hub flag without hub data
        // falls through and is shown as a plain port leaf.
        if (port.DeviceIsHub && port.Hub) {
            ScanHub(tree, hubNode, *port.Hub, info, description);
            continue;
        }
        TUsbNodeData data;
        data.ConnectionInfo = info;
        QString portCaption = PortCaptionPrefix(info);
        if (!description.isEmpty())
            portCaption += QStringLiteral(": ") + description;
        tree.AddUsbTreeNode(hubNode, std::move(data), portCaption);
    }
}

void ScanHub(TUsbTree& tree, int parent, const platform::TUsbHub& hub,
             const std::optional<TUsbConnectionInfo>& connectionInfo, const QString& caption)
{
    TUsbNodeData data;
    data.NumberOfPorts = hub.NumberOfPorts;
    data.HubName = hub.HubName;
    data.ConnectionInfo = connectionInfo;
    QString hubCaption = caption;
    // Nested hubs get the port prefix followed by the description, or by the hub name when the
    // description is empty. Root hubs arrive without connection info and keep the caption they
    // were given, "RootHub".
    if (connectionInfo)
        hubCaption =
            PortCaptionPrefix(*connectionInfo) + QStringLiteral(": ") + (caption.isEmpty() ? hub.HubName : caption);
    const int hubNode = tree.AddUsbTreeNode(parent, std::move(data), hubCaption);
    ScanHubPorts(tree, hubNode, hub);
}

}  // namespace

void ScanUsbControllers(TUsbTree& tree, int root, const platform::TUsbTopology& topology)
{
    for (const platform::TUsbController& controller : topology.Controllers) {
        const int controllerNode = tree.AddUsbTreeNode(root, std::nullopt, controller.Description);
        // Root hubs are scanned without connection info, so their node data has none.
        for (const platform::TUsbHub& rootHub : controller.RootHubs)
            ScanHub(tree, controllerNode, rootHub, std::nullopt, QStringLiteral("RootHub"));
    }
}

std::shared_ptr<const TUsbTree> BuildUsbTree(const platform::TUsbTopology& topology)
{
    auto tree = std::make_shared<TUsbTree>();
    const int root = tree->AddUsbTreeNode(-1, std::nullopt, UsbRootCaption());
    ScanUsbControllers(*tree, root, topology);
    return tree;
}

std::shared_ptr<const TUsbTree> LoadUsbTree(const QString& sysfsRoot)
{
    return BuildUsbTree(platform::ReadUsbTopology(sysfsRoot));
}

QString UsbSysfsRootFromEnvironment()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTRO_USB_SYSFS");
    // An unset or empty variable falls back to the platform default folder.
    return fromEnvironment.isEmpty() ? platform::DefaultUsbSysfsRoot() : fromEnvironment;
}

std::shared_ptr<const TUsbTree> TUsbTreeHolder::Snapshot() const
{
    // One shared empty tree is returned before the first load and after Clear, so callers never
    // get null.
    static const auto empty = std::make_shared<const TUsbTree>();
    std::lock_guard lock(m_Mutex);
    return m_Tree ? m_Tree : empty;
}

void TUsbTreeHolder::Replace(std::shared_ptr<const TUsbTree> tree)
{
    std::shared_ptr<const TUsbTree> previous;
    {
        std::lock_guard lock(m_Mutex);
        previous = std::exchange(m_Tree, std::move(tree));
    }
    // The old tree is released here, outside the lock, or by its last reader.
}

void TUsbTreeHolder::Clear()
{
    Replace(nullptr);
}

void TUsbTreeHolder::SetSysfsRoot(const QString& sysfsRoot)
{
    std::lock_guard lock(m_Mutex);
    m_strSysfsRoot = sysfsRoot;
}

QString TUsbTreeHolder::SysfsRoot() const
{
    std::lock_guard lock(m_Mutex);
    // While no folder is set, the environment variable is read again on each call.
    return m_strSysfsRoot.isEmpty() ? UsbSysfsRootFromEnvironment() : m_strSysfsRoot;
}

void TUsbTreeHolder::Reload()
{
    // SysfsRoot takes the lock only to return the folder, so the topology is read outside the
    // lock; only the swap in Replace locks again.
    Replace(LoadUsbTree(SysfsRoot()));
}
