/*
 * Walks from a tablet's port node up the tree until the parent is a root hub, and names the link
 * after that hub and the port beneath it.
 */
#include "usb/UsbLink.h"

#include "usb/HubIndex.h"
#include "usb/UsbUtils.h"

namespace {

// A root hub has node data but sits on no port.
bool IsRootHub(const TUsbTree& tree, int node)
{
    const std::optional<TUsbNodeData>& data = tree.Node(node).Data;
    return data && !data->ConnectionInfo;
}

}  // namespace

QString UsbLinkOfNode(const TUsbTree& tree, int node)
{
    if (node < 0 || node >= tree.Count())
        return {};
    for (int i = node; i >= 0; i = tree.Parent(i)) {
        const std::optional<TUsbNodeData>& data = tree.Node(i).Data;
        if (!data || !data->ConnectionInfo)
            return {};
        const int parent = tree.Parent(i);
        // A parent that is not a root hub is a hub further down the cascade, so the walk keeps
        // climbing.
        if (parent < 0 || !IsRootHub(tree, parent))
            continue;
        const QString rootHub = tree.Node(parent).Data->HubName;
        if (rootHub.isEmpty())
            return {};
        // The ConnectionIndex of the node directly below the root hub is the number of the
        // root-hub port.
        return QStringLiteral("usb:%1-port%2").arg(rootHub).arg(data->ConnectionInfo->ConnectionIndex);
    }
    return {};
}

QString ComputeUsbLink(const TUsbTree& tree, const QString& serial)
{
    return UsbLinkOfNode(tree, FindUsbPortNode(tree, serial));
}
