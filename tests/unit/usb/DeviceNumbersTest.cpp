/*
 * Checks the serial-to-number dictionary: setting an existing serial again swaps its number but
 * keeps its first slot, and lookups match the serial exactly, with an unknown serial giving a null
 * text and an empty Find.
 */
#include <gtest/gtest.h>

#include "usb/DeviceNumbers.h"

TEST(DeviceNumbers, SetReplacesInPlaceAndKeepsFirstInsertionOrder)
{
    TDeviceNumbers numbers;
    numbers.Set({"B", "2"});
    numbers.Set({"A", "1"});
    // Replaces B's number while B stays first.
    numbers.Set({"B", "12"});

    ASSERT_EQ(numbers.Count(), 2);
    const auto entries = numbers.Entries();
    EXPECT_EQ(entries[0].DeviceId, "B");
    EXPECT_EQ(entries[0].DeviceNo, "12");
    EXPECT_EQ(entries[1].DeviceId, "A");
    EXPECT_EQ(numbers.NumberText("A"), "1");
}

TEST(DeviceNumbers, LookupIsExactAndClearEmpties)
{
    TDeviceNumbers numbers;
    numbers.Set({"abc", "7"});
    EXPECT_TRUE(numbers.Contains("abc"));
    EXPECT_FALSE(numbers.Contains("ABC"));
    EXPECT_EQ(numbers.NumberText("ABC"), QString());
    EXPECT_FALSE(numbers.Find("ABC").has_value());

    numbers.Clear();
    EXPECT_EQ(numbers.Count(), 0);
    EXPECT_FALSE(numbers.Contains("abc"));
}
