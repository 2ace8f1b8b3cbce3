#pragma once
// The model of the PC's USB tree: root, host controllers, root hubs, hubs and
// ports, each hub and port node with the connection information of its port.
//
// A tree is built whole and never changed afterwards; the program keeps the
// current one in g_UsbTree and replaces it as a whole when a USB device
// arrives, so a refresh worker holding a snapshot never sees it change.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {
struct TUsbHub;
struct TUsbTopology;
}  // namespace platform

// Connection status values of a port.
enum TUsbConnectionStatus {
    NoDeviceConnected = 0,
    DeviceConnected = 1,
    DeviceFailedEnumeration = 2,
    DeviceGeneralFailure = 3,
    DeviceCausedOvercurrent = 4,
    DeviceNotEnoughPower = 5,
};

// Caption text of a connection status ("无设备连接" ...); "未知状态" for values
// outside the six known ones.
QString UsbConnectionStatusText(int status);

// What a hub reports for one of its ports.
struct TUsbConnectionInfo
{
    int ConnectionIndex = 0;  // the port number, 1 to the hub's number of ports
    quint16 VendorId = 0;     // of the attached device
    quint16 ProductId = 0;
    bool DeviceIsHub = false;
    int ConnectionStatus = NoDeviceConnected;
    QString SerialNumber;  // the attached device's serial-number string
    QString DeviceName;    // the system's name of the attached device
};

// Data of hub and port nodes. The root and the controller nodes have none.
struct TUsbNodeData
{
    int NumberOfPorts = 0;  // hub nodes: downstream ports; port leaves: 0
    QString HubName;        // hub nodes: the hub's system name; port leaves: empty
    // The port this node sits on; none for root hubs.
    std::optional<TUsbConnectionInfo> ConnectionInfo;
};

struct TUsbTreeNode
{
    QString Caption;
    int Parent = -1;      // index of the parent node, -1 for the root
    QList<int> Children;  // indexes, in order
    std::optional<TUsbNodeData> Data;
};

// Nodes in depth-first order, parents before children; node 0 is the root.
class TUsbTree
{
public:
    int Count() const { return int(m_Nodes.size()); }
    const TUsbTreeNode& Node(int index) const { return m_Nodes.at(index); }
    int Parent(int index) const { return m_Nodes.at(index).Parent; }
    bool HasChildren(int index) const { return !m_Nodes.at(index).Children.isEmpty(); }
    const QList<int>& Children(int index) const { return m_Nodes.at(index).Children; }

    // Appends a child of parent (-1: a root node) and returns its index. Nodes must be
    // added depth first for the index order to be the tree order.
    int AddUsbTreeNode(int parent, std::optional<TUsbNodeData> data, const QString& caption);

    // The tree as indented captions, one line per node (for diagnostics and tests).
    QString Dump() const;

private:
    QList<TUsbTreeNode> m_Nodes;
};

// Caption of the root node.
QString UsbRootCaption();

// Adds the controllers of topology, their root hubs, hubs and ports below node root.
void ScanUsbControllers(TUsbTree& tree, int root, const platform::TUsbTopology& topology);

// A complete tree: the root node "我的计算机" and the topology below it.
std::shared_ptr<const TUsbTree> BuildUsbTree(const platform::TUsbTopology& topology);

// Reads the topology below sysfsRoot (a folder laid out like /sys) and builds the tree.
std::shared_ptr<const TUsbTree> LoadUsbTree(const QString& sysfsRoot);

// Where the program reads USB topology: the folder named by the environment
// variable KESTRO_USB_SYSFS (a tree laid out like /sys, for example one written for
// virtual tablets), else the system's own.
QString UsbSysfsRootFromEnvironment();

// The current tree, shared between the user-interface thread, which replaces it,
// and the refresh worker, which reads a snapshot.
class TUsbTreeHolder
{
public:
    // The current tree; an empty tree (no nodes) before the first load.
    std::shared_ptr<const TUsbTree> Snapshot() const;
    void Replace(std::shared_ptr<const TUsbTree> tree);
    void Clear();

    // Folder read by Reload (empty: UsbSysfsRootFromEnvironment()).
    void SetSysfsRoot(const QString& sysfsRoot);
    QString SysfsRoot() const;
    // Reads the topology again and replaces the tree.
    void Reload();

private:
    mutable std::mutex m_Mutex;
    std::shared_ptr<const TUsbTree> m_Tree;
    QString m_strSysfsRoot;
};

extern TUsbTreeHolder g_UsbTree;
