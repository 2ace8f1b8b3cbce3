#pragma once
// The hub position index of a tablet: the port it is plugged into, found in the
// USB tree by the tablet's serial number, numbered through the hub cascade.
//
// Tablets hang on cascades of four-port hubs: a PC port (mapped to a position T
// by TUsbMapping), a hub port M below it and a hub port L below that give
// 16 * (T - 1) + 4 * (M - 1) + L, so each PC port numbers its 16 tablets.
// The device is found by its serial, not by vendor and product id, because a
// room of identical tablets shares those.
#include <QList>
#include <QString>

class TUsbMapping;
class TUsbTree;

// The childless port node whose attached device has exactly this serial number,
// first in tree order; -1 when there is none (also for an empty serial).
int FindUsbPortNode(const TUsbTree& tree, const QString& serial);

// Port numbers from the PC's own port down to node (empty for nodes without a port).
QList<int> UsbPortPath(const TUsbTree& tree, int node);

// The index of a port path. With n ports in the path: n >= 3 takes the last three as
// T, M, L (levels further up are ignored); n = 2 gives T, M; n = 1 gives T. T is
// mapped through mapping (no mapping: every port maps to 0). Then T alone when M and L
// are 0, M alone when only L is 0, else 16 * (T - 1) + 4 * (M - 1) + L, which is 0 or
// less when T is not mapped. An empty path gives 0.
int DeviceIndexOfPortPath(const QList<int>& path, const TUsbMapping* mapping);

// The index of the tablet with this adb serial; 0 when it is on no port of the tree
// (a tablet connected over TCP, or below a hub that could not be read).
int ComputeDeviceIndex(const TUsbTree& tree, const QString& serial, const TUsbMapping* mapping);
