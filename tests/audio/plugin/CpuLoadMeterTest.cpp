/*
 * Feeds a load meter with block times as fractions of the block's duration and checks the smoothed
 * load, the held peak and the overload flag that stays set.
 */
#include "audio/plugin/CpuLoadMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using Tovik::Audio::Plugin::CCpuLoadMeter;

TEST(CpuLoadMeter, AveragesWithATenthWeightAfterOneAndAHalfSeconds) {
    CCpuLoadMeter meter;
    // 48000 Hz in 512-sample blocks: 93.75 blocks per second.
    meter.Update(0.5 * 512 / 48000.0, 512, 48000.0);
    // 1.5 seconds hold 140.625 blocks, after which an old value weighs a tenth. One block moves
    // the load only to about 0.0081.
    const double factor = std::pow(10.0, -1.0 / 140.625);
    EXPECT_NEAR(meter.GetLoad(), 0.5 * (1.0 - factor), 1e-12);
    EXPECT_NEAR(meter.GetPeak(), 0.5, 1e-12);
    EXPECT_FALSE(meter.IsOverloaded());
}

TEST(CpuLoadMeter, HoldsThePeakFor187BlocksThenFollowsTheLoadDown) {
    CCpuLoadMeter meter;
    const double block = 512 / 48000.0;
    meter.Update(0.8 * block, 512, 48000.0);
    for (int i = 0; i < 187; ++i)
        meter.Update(0.1 * block, 512, 48000.0);
    EXPECT_NEAR(meter.GetPeak(), 0.8, 1e-12);
    // Block 188 ends the hold, about two seconds long. The peak then takes this block's own 0.1,
    // not the smoothed load.
    meter.Update(0.1 * block, 512, 48000.0);
    EXPECT_NEAR(meter.GetPeak(), 0.1, 1e-9);
}

TEST(CpuLoadMeter, EmptyBlocksAndNoSampleRateMeasureNothingAndOverloadLatches) {
    CCpuLoadMeter meter;
    meter.Update(1.0, 0, 48000.0);
    meter.Update(1.0, 512, 0.0);
    EXPECT_EQ(meter.GetLoad(), 0.0);
    EXPECT_EQ(meter.GetPeak(), 0.0);
    meter.Update(2.0 * 512 / 48000.0, 512, 48000.0);
    meter.Update(0.0, 512, 48000.0);
    EXPECT_TRUE(meter.IsOverloaded());
}
