#pragma once
// The registry lock (internal to the device module): guards the record list of every
// registry and the fields of records that change after registration (DeviceInfo.h).
// Never held while a request runs, never while another lock is taken.
#include <QMutex>

QMutex& DeviceRegistryLock();
