// The rate of a batch's transfers and the time left from the bytes still to send.
#include "tasks/TransferMeter.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 kMB = 1000 * 1000;
}

TEST(TransferMeter, TheRateFollowsTheLastSecondsAndTheTimeLeftTheBytesLeft)
{
    TTransferMeter meter(5000);
    meter.AddPlanned(400 * kMB);
    EXPECT_EQ(meter.BytesPerSecond(0), 0);
    EXPECT_EQ(meter.RemainingMs(0), -1);  // no rate yet: no estimate

    // 20 MB a second for ten seconds.
    for (qint64 t = 0; t <= 10000; t += 1000)
        meter.AddSent(20 * kMB, t);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(10000), 20.0 * kMB);
    EXPECT_EQ(meter.Left(), 400 * kMB - 220 * kMB);
    EXPECT_EQ(meter.RemainingMs(10000), 9000);

    // The hubs slow down to 5 MB/s: after a window the rate is that alone.
    for (qint64 t = 11000; t <= 16000; t += 1000)
        meter.AddSent(5 * kMB, t);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(16000), 5.0 * kMB);
    // Nothing moves for a while: the rate falls as the window moves on.
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(18500), 15.0 * kMB / 5.0);  // 14 s to 16 s of the last five

    // A transfer skipped (already installed) no longer counts as left.
    meter.DropPlanned(meter.Left());
    EXPECT_EQ(meter.RemainingMs(18500), 0);
}
