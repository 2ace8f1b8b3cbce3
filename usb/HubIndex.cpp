/*
 * Finds a tablet's leaf port by serial, collects the port numbers from that port upward, and folds
 * the last three into one position number.
 */
#include "usb/HubIndex.h"

#include "usb/UsbMapping.h"
#include "usb/UsbUtils.h"

int FindUsbPortNode(const TUsbTree& tree, const QString& serial)
{
    if (serial.isEmpty())
        return -1;
    for (int i = 0; i < tree.Count(); ++i) {
        // Hubs have children and only leaf ports carry a tablet, so interior nodes are skipped.
        if (tree.HasChildren(i))
            continue;
        const std::optional<TUsbNodeData>& data = tree.Node(i).Data;
        if (!data || !data->ConnectionInfo)
            continue;
        const TUsbConnectionInfo& info = *data->ConnectionInfo;
        if (info.ConnectionStatus == DeviceConnected && info.SerialNumber == serial)
            return i;
    }
    return -1;
}

QList<int> UsbPortPath(const TUsbTree& tree, int node)
{
    QList<int> path;
    for (int i = node; i >= 0; i = tree.Parent(i)) {
        const std::optional<TUsbNodeData>& data = tree.Node(i).Data;
        // The walk ends at the first ancestor with no port connection, so the path begins at the
        // topmost port below it.
        if (!data || !data->ConnectionInfo)
            break;
        path.prepend(data->ConnectionInfo->ConnectionIndex);
    }
    return path;
}

int DeviceIndexOfPortPath(const QList<int>& path, const TUsbMapping* mapping)
{
    const qsizetype n = path.size();
    if (n == 0)
        return 0;
    int t = 0;
    int m = 0;
    int l = 0;
    if (n >= 3) {
        t = path[n - 3];
        m = path[n - 2];
        l = path[n - 1];
    } else if (n == 2) {
        t = path[0];
        m = path[1];
    } else {
        t = path[0];
    }
    t = mapping ? mapping->GetMappingUsbPort(t) : 0;

    if (m == 0 && l == 0)
        return t;
    // With T mapped to 2, M 3 and L 4, this gives 16 * 1 + 4 * 2 + 4 = 28.
    if (l != 0)
        return 16 * (t - 1) + 4 * (m - 1) + l;
    // Here L is 0 and M is not, so M is returned as it stands, without T.
    return m;
}

int ComputeDeviceIndex(const TUsbTree& tree, const QString& serial, const TUsbMapping* mapping)
{
    const int node = FindUsbPortNode(tree, serial);
    if (node < 0)
        return 0;
    return DeviceIndexOfPortPath(UsbPortPath(tree, node), mapping);
}
