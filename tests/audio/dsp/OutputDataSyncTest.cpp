/*
 * Checks the counter that decides when output data is due: samples are added per block and
 * compared with a period derived from sample rate and refresh rate.
 */
#include "audio/dsp/OutputDataSync.h"

#include <gtest/gtest.h>

using Tovik::Audio::DSP::COutputDataSync;

TEST(OutputDataSync, IsDueAtOnceAfterTheSampleRateAndThenOncePerPeriod) {
    COutputDataSync sync;
    sync.SetRefreshRate(50.0);
    sync.SetSampleRate(48000.0);
    // 48000 samples per second / 50 refreshes = 960 samples.
    EXPECT_EQ(sync.GetPeriod(), 960);
    EXPECT_TRUE(sync.IsSyncDue());
    sync.ResetCounter();
    sync.AddSamples(959);
    EXPECT_FALSE(sync.IsSyncDue());
    sync.AddSamples(1);
    EXPECT_TRUE(sync.IsSyncDue());
    // A new rate changes the period, not the counter.
    sync.ResetCounter();
    sync.AddSamples(500);
    // The new period is 480, and 500 samples are already counted.
    sync.SetRefreshRate(100.0);
    EXPECT_TRUE(sync.IsSyncDue());
}

TEST(OutputDataSync, ARateOfZeroIsDueAfterEveryBlockAndTheCounterNeverWraps) {
    COutputDataSync sync;
    sync.SetSampleRate(48000.0);
    sync.SetRefreshRate(0.0);
    sync.ResetCounter();
    EXPECT_TRUE(sync.IsSyncDue());
    sync.SetRefreshRate(1e-9); // a period beyond any int
    sync.ResetCounter();
    // Eight times 2^29 is 2^32, which would wrap a 32-bit counter to 0.
    for (int i = 0; i < 8; ++i)
        sync.AddSamples(1 << 29);
    EXPECT_TRUE(sync.IsSyncDue());
}
