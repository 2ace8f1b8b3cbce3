#pragma once
// The hand-given number of a tablet as its record and tile use it. The tile's
// badge and sort key show the text that g_DeviceNumbers holds at that moment
// (TDeviceNumbers::NumberText); the record keeps the integer taken when its tile
// was created.
#include <QString>

// A number text read as an integer: "007" gives 7; 0 when it is empty or not a
// 32-bit integer.
int DeviceNoFromText(const QString& text);

// DeviceNo of a tablet being registered: its number in g_DeviceNumbers as an
// integer, 0 when it has no number or the number is not an integer.
int DeviceNoOf(const QString& deviceId);
