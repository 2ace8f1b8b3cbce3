/*
 * Reads a serial's number text through g_DeviceNumbers and parses it in base 10, falling back to
 * 0.
 */
#include "usb/DeviceNo.h"

#include "usb/DeviceNumbers.h"

int DeviceNoFromText(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int DeviceNoOf(const QString& deviceId)
{
    return DeviceNoFromText(g_DeviceNumbers.NumberText(deviceId));
}
