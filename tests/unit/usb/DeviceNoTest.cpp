// The number a tablet's record takes from the hand-given number text.
#include <gtest/gtest.h>

#include "usb/DeviceNo.h"
#include "usb/DeviceNumbers.h"

// Text counts only when it reads whole as an int: leading zeros and a minus sign pass, while
// letters, decimals, empty text or overflow give 0.
TEST(DeviceNo, NumberTextReadAsInteger)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {"007", 7}, {"-3", -3}, {"", 0}, {"abc", 0}, {"12a", 0}, {"1.5", 0}, {"99999999999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceNoFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DeviceNo, TakenFromTheDictionaryBySerial)
{
    // Cleared at both ends because g_DeviceNumbers is global and would carry entries into other
    // tests.
    g_DeviceNumbers.Clear();
    g_DeviceNumbers.Set({"SERIAL-A", "007"});
    g_DeviceNumbers.Set({"SERIAL-B", "x1"});
    EXPECT_EQ(DeviceNoOf("SERIAL-A"), 7);
    EXPECT_EQ(DeviceNoOf("SERIAL-B"), 0);
    EXPECT_EQ(DeviceNoOf("serial-a"), 0);
    EXPECT_EQ(DeviceNoOf("UNKNOWN"), 0);
    g_DeviceNumbers.Clear();
}
