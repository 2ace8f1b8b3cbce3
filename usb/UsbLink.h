#pragma once
// A tablet's link: the part of the USB tree whose bandwidth it shares with others.
// Everything plugged in below one port of a root hub reaches the PC through that
// port, so all of it shares the port's bandwidth however many hubs lie between;
// a device on a root-hub port of its own has that port to itself.
#include <QString>

class TUsbTree;

// The key of the link of node: "usb:<root hub>-port<N>", the system's name of the
// root-hub port the node lies below ("usb:usb1-port2"), so a key stays the same when
// the tree is read again. Empty when the node lies below no root-hub port (the root,
// a controller, a root hub itself) or the root hub has no name.
QString UsbLinkOfNode(const TUsbTree& tree, int node);

// The link of the tablet with this adb serial; empty when it is on no port of the
// tree (a tablet connected over the network, or below a hub that could not be read).
QString ComputeUsbLink(const TUsbTree& tree, const QString& serial);
