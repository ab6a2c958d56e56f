/*
 * Checks a table oscillator: a shape function fills one cycle, reads interpolate between
 * neighbouring entries, and a phase counted in table entries moves by a set increment per sample.
 */
#include "audio/dsp/algorithm/LFO.h"

#include <gtest/gtest.h>

#include <cmath>

using Tovik::Audio::DSP::Algorithm::CLFO;

namespace {

// The identity makes entry i equal to i / 8, so expected reads can be worked out by hand.
double Ramp(double x) {
    return x;
}

TEST(LFOTest, FillTableSamplesTheShapeOverOneCycle) {
    CLFO lfo(8);
    lfo.FillTable(&Ramp);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lfo.GetTable().GetSamples()[i], static_cast<float>(i / 8.0));
    }
    lfo.FillTable(nullptr); // nothing happens
    EXPECT_EQ(lfo.GetTable().GetSamples()[4], 0.5f);
}

TEST(LFOTest, ReadInterpolatesAndWrapsOnBothSidesOfZero) {
    CLFO lfo(8);
    lfo.FillTable(&Ramp);
    // Position 2.5 lies between 0.25 and 0.375, giving 0.3125. Position 9 wraps to entry 1, and
    // 7.5 blends the last entry with the first.
    const struct {
        double position;
        float expected;
    } cases[] = {
        {2.5, 0.3125f},
        {-0.5, 0.4375f},   // between entry 7 (0.875) and entry 0 (0): floor, not truncation
        {-1.25, 0.84375f}, // three quarters from entry 6 to entry 7
        {9.0, 0.125f},
        {7.5, 0.4375f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(lfo.Read(c.position), c.expected) << c.position;
    }
}

TEST(LFOTest, PhaseAdvancesAndWrapsTheSameInStepsAndAtOnce) {
    CLFO stepped(4096);
    CLFO advanced(4096);
    for (CLFO* lfo : {&stepped, &advanced}) {
        // 0.256 entries per sample, or three cycles in 48000 samples.
        lfo->SetIncrement(4096.0 / 48000.0 * 3.0);
    }
    for (int i = 0; i < 40000; ++i) {
        stepped.Step();
        ASSERT_GE(stepped.GetPhase(), 0.0);
        ASSERT_LT(stepped.GetPhase(), 4096.0);
    }
    advanced.AdvancePhase(40000);
    // Adding 40000 times gathers more rounding error than one multiplication, hence the wider
    // tolerance.
    EXPECT_NEAR(stepped.GetPhase(), advanced.GetPhase(), 1e-8);
    EXPECT_NEAR(advanced.GetPhase(), std::fmod(40000 * 4096.0 * 3.0 / 48000.0, 4096.0), 1e-9);
}

TEST(LFOTest, PhaseInSamplesAndReset) {
    CLFO lfo(4096);
    // An increment of 0 must not be divided by.
    EXPECT_EQ(lfo.GetPhaseInSamples(10.0), 0.0); // no increment
    lfo.SetIncrement(2.0);
    lfo.ResetPhase(100);
    EXPECT_EQ(lfo.GetPhase(), 200.0);
    EXPECT_DOUBLE_EQ(lfo.GetPhaseInSamples(0.0), 100.0);
    // 200 + 2000 * 2 = 4200 entries, wrapped to 104, which is 52 samples.
    EXPECT_DOUBLE_EQ(lfo.GetPhaseInSamples(2000.0), std::fmod(4200.0, 4096.0) / 2.0);
    lfo.SetPhase(5000.0);
    lfo.WrapPhase();
    EXPECT_EQ(lfo.GetPhase(), 904.0);
}

} // namespace
