/*
 * Runs a bypass manager around a test filter, block by block, and checks how it moves between the
 * filter's sound and bypass. The fixture hands the filter to the manager in Init, pushes audio
 * through Block and measures a running fade with FadeLength. A mix of 1 belongs to the filter and
 * 0 to bypass, and the sign of the mix step gives the direction. Fades start only once a block
 * with samples has passed, so the fade tests run one first. The last test calls the crossfade
 * function directly.
 */
#include "audio/dsp/bypass/FilterBypassManager.h"

#include "audio/dsp/bypass/BypassCrossFade.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/dsp/streams/TestChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tovik::Audio::DSP;
using Tovik::Testing::CChannels;
using Tovik::Testing::CTestFilter;
using Tovik::Testing::MakeBlock;

namespace {

using Samples = std::vector<float>;

class FilterBypassManagerTest : public ::testing::Test {
protected:
    void Init(double sampleRate, double crossfadeMs, int latency) {
        filter.SetLatency(latency);
        manager.SetCrossfadeTime(crossfadeMs);
        manager.Init(&filter, sampleRate, 64);
    }
    void Block(int samples = 1) {
        CChannels in(2, samples), out(2, samples);
        CAudioProcessData data = MakeBlock(&in, &out, samples);
        manager.Process(data);
    }
    // Samples from now until the manager is steady again, one per block.
    int FadeLength() {
        int samples = 0;
        // The cap ends the loop should a fade never finish; the longest one expected here takes
        // 2000 samples.
        while (manager.IsFading() && samples < 100000) {
            Block(1);
            ++samples;
        }
        return samples;
    }

    CTestFilter filter;
    CFilterBypassManager manager;
};

TEST_F(FilterBypassManagerTest, FadesLastTheCrossfadeTimeAndAtLeastTheLatency) {
    struct SCase {
        double sampleRate, ms;
        int latency, samples;
    };
    // Single-precision accumulation of the step makes some fades a sample longer.
    const SCase cases[] = {{48000, 10, 0, 480},
                           {48000, 10, 1000, 1001},
                           {44100, 10, 2000, 2000},
                           {48000, 10, 100, 480}};
    // 10 ms at 48000 Hz is 480 samples, which a latency of 100 leaves alone and one of 1000
    // stretches. At 44100 Hz the time gives 441 samples, so the latency of 2000 decides.
    for (const SCase& c : cases) {
        Init(c.sampleRate, c.ms, c.latency);
        Block();
        manager.SetBypass(true);
        EXPECT_TRUE(manager.IsFading());
        EXPECT_EQ(FadeLength(), c.samples) << c.sampleRate << " Hz, latency " << c.latency;
        EXPECT_EQ(manager.GetMix(), 0.0f);
        manager.SetBypass(false);
        EXPECT_EQ(FadeLength(), c.samples) << c.sampleRate << " Hz, latency " << c.latency;
        EXPECT_EQ(manager.GetMix(), 1.0f);
    }
    // The step can still be read after the fade. It is positive because the last switch went back
    // to the filter, and about 1/480 because the last case fades over 480 samples.
    EXPECT_FLOAT_EQ(manager.GetMixStep(), 999.999952502551f / 480000.0f);
}

TEST_F(FilterBypassManagerTest, SwitchesBeforeAnyAudioAreImmediate) {
    Init(48000, 10, 0);
    manager.SetBypass(true);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_FALSE(manager.IsEnabled());
    EXPECT_EQ(manager.GetMix(), 1.0f) << "the mix keeps its value from Init";
    EXPECT_TRUE(filter.IsBypassed());

    // A block without samples does not count as audio either.
    Block(0);
    manager.SetBypass(false);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_TRUE(manager.IsEnabled());
}

TEST_F(FilterBypassManagerTest, ARequestTakenBackTurnsTheFadeRound) {
    Init(48000, 10, 0);
    Block();
    manager.SetBypass(true);
    // No block runs between the two requests, so the mix is still 1. The fade counts as running
    // all the same, now upwards, until the next block finds it at its end.
    manager.SetBypass(false);
    EXPECT_TRUE(manager.IsFading());
    EXPECT_GT(manager.GetMixStep(), 0.0f);
    Block(16);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_EQ(manager.GetMix(), 1.0f);

    // Reversal in the middle runs back from where the fade stands.
    manager.SetBypass(true);
    Block(100);
    // 100 steps of about 1/480 take the mix from 1 to about 0.792; the tolerance covers rounding
    // as the steps add up.
    EXPECT_NEAR(manager.GetMix(), 1.0f - 100 * 999.999952502551f / 480000.0f, 1e-5);
    manager.SetBypass(false);
    // The way back is as long as the way already gone, 100 samples and not the full 480, give or
    // take one for rounding.
    EXPECT_NEAR(FadeLength(), 100, 1);
    EXPECT_EQ(manager.GetMix(), 1.0f);
}

TEST_F(FilterBypassManagerTest, RepeatedRequestsOnlyTellTheFilterAgain) {
    Init(48000, 10, 0);
    Block();
    manager.SetBypass(true);
    Block(10);
    const float mix = manager.GetMix();
    const int told = filter.bypassCalls;
    manager.SetBypass(true);
    EXPECT_EQ(filter.bypassCalls, told + 1);
    EXPECT_EQ(manager.GetMix(), mix);
    EXPECT_TRUE(manager.IsFading());
    EXPECT_LT(manager.GetMixStep(), 0.0f);
}

TEST_F(FilterBypassManagerTest, WithoutATimeOrRateEverySwitchIsImmediate) {
    for (double rate : {0.0, 48000.0}) {
        // One round has a time but no rate, the other a rate but no time. Either gap leaves no
        // length for a fade, even with audio already passed.
        Init(rate, rate > 0 ? 0.0 : 10.0, 0);
        Block();
        manager.SetBypass(true);
        EXPECT_FALSE(manager.IsFading()) << rate;
        EXPECT_FALSE(manager.IsEnabled()) << rate;
        manager.SetBypass(false);
        EXPECT_TRUE(manager.IsEnabled()) << rate;
    }
    // Setting a zero time ends a running fade where it stands.
    Init(48000, 10, 0);
    Block();
    manager.SetBypass(true);
    Block(10);
    manager.SetCrossfadeTime(0);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_EQ(manager.GetMixStep(), 0.0f);
}

TEST_F(FilterBypassManagerTest, InitWhileBypassedKeepsTheFilterBypassed) {
    Init(48000, 10, 0);
    manager.SetBypass(true);
    // Switching the filter behind the manager's back gives the check below its meaning: Init has
    // to pass the manager's own state on to the filter again.
    filter.SetBypass(false);
    manager.Init(&filter, 48000, 64);
    EXPECT_TRUE(filter.IsBypassed());
    EXPECT_EQ(manager.GetMix(), 0.0f);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_LT(manager.GetMixStep(), 0.0f);
}

TEST(BypassCrossFadeTest, MixesDryAndWetByTheSquareLaw) {
    CChannels dry({{1, 1, 1, 1}, {2, 2, 2, 2}});
    CChannels wet({{4, 4, 4, 4}});
    // Channel 0 has both sources, channel 1 only dry and channel 2 neither. The first sample of
    // channel 1 is therefore 0.75 * 2 = 1.5.
    CChannels out(3, 4);
    float mix = 0.5f;
    // Four steps of 0.125 take the mix from 0.5 to 1, so the fade is over and the result is false.
    EXPECT_FALSE(BypassCrossFadeAudioStreams(dry, wet, out, 4, &mix, 0.125f, -1));
    // (1 - m^2) * dry + m * wet with m = 0.5, 0.625, 0.75, 0.875.
    EXPECT_EQ(out.Get(0), (Samples{0.75f + 2.0f, (1 - 0.390625f) + 2.5f, (1 - 0.5625f) + 3.0f,
                                   (1 - 0.765625f) + 3.5f}));
    // A wet vector without channel 1 contributes zeros there; a missing dry channel too.
    EXPECT_EQ(out.Get(1)[0], 1.5f);
    EXPECT_EQ(out.Get(2)[0], 0.0f);
    EXPECT_EQ(mix, 1.0f) << "every channel starts from the same mix; the end is kept";

    // Still running between 0 and 1; a channel limit leaves the other channels alone.
    CChannels limited(2, 4);
    mix = 1.0f;
    EXPECT_TRUE(BypassCrossFadeAudioStreams(dry, wet, limited, 4, &mix, -0.125f, 1));
    EXPECT_EQ(mix, 0.5f);
    EXPECT_EQ(limited.Get(1), (Samples{0, 0, 0, 0}));

    // Results too small for a normal float are stored as +0.0.
    CChannels tiny(std::vector<std::vector<float>>{{-1e-39f}});
    CChannels flushed(1, 1);
    mix = 0.0f;
    BypassCrossFadeAudioStreams(tiny, tiny, flushed, 1, &mix, 0.0f, -1);
    EXPECT_EQ(flushed.Get(0)[0], 0.0f);
    // -0.0 compares equal to 0.0, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(flushed.Get(0)[0]));
}

} // namespace
