#include "products/wah/LFOTempoSync.h"
#include "products/wah/WahDSP.h"

#include "WahTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tovik::Audio::DSP::Filters;
using Tovik::Testing::CTestTransport;
using Tovik::Testing::SWahSettings;

namespace {

constexpr double kLfoSampleRate = 48000.0;

// Runs a synced wah for `seconds` against a transport at the given meter and returns the frames
// at which the LFO's read position starts a cycle (crosses a multiple of the table size).
std::vector<long> CycleStarts(int numerator, int denominator, int blockSize, double seconds,
                              double phasePercent = 0.0) {
    CFennoWahDSP dsp;
    dsp.Init(kLfoSampleRate, 2);
    CTestTransport transport;
    transport.numerator = numerator;
    transport.denominator = denominator;
    // The LFO starts a third of a cycle off the grid and has to find it.
    dsp.OnParamsChanged(SWahSettings()
                            .Set(kWahAutoMode, 1.0)
                            .Set(kWahAutoType, 1.0)
                            .Set(kWahDepth, 100.0)
                            .Set(kWahSync, 1.0)
                            .Set(kWahSyncRate, 13.0) // "1/4"
                            .Set(kWahPhase, phasePercent)
                            .Block());
    dsp.ClearState();
    dsp.SkipSamples(7777);
    const auto& lfo = dsp.GetLFOs().GetLFO1();
    const double size = lfo.GetTableSize();
    std::vector<long> starts;
    double previous = -1.0;
    const long total = static_cast<long>(seconds * kLfoSampleRate);
    for (long start = 0; start < total; start += blockSize) {
        transport.quarterNotes = start * (transport.tempo / 60.0) / kLfoSampleRate;
        dsp.BeginBlock(&transport);
        for (long f = start; f < start + blockSize; ++f) {
            const double read = lfo.GetPhase() + lfo.GetOffset() +
                                lfo.GetIncrement() * dsp.GetTempoSync().GetCurrentCorrection();
            const double wrapped = read - std::floor(read / size) * size;
            if (previous >= 0.0 && wrapped < previous) {
                starts.push_back(f);
            }
            previous = wrapped;
            double frame[2] = {0.0, 0.0};
            dsp.ProcessFrame(frame);
        }
        dsp.EndBlock();
    }
    return starts;
}

TEST(LFOTempoSyncTest, SyncedLFOLocksToTheHostGridAtEveryMeter) {
    // At 120 quarter notes per minute "1/4" lasts one beat of the meter's denominator.
    const struct {
        int numerator;
        int denominator;
        long cycle;
    } meters[] = {{4, 4, 24000}, {3, 4, 24000}, {6, 8, 48000}, {7, 8, 48000}};
    for (const auto& meter : meters) {
        for (int blockSize : {512, 37}) {
            const std::vector<long> starts =
                CycleStarts(meter.numerator, meter.denominator, blockSize, 8.0);
            int checked = 0;
            for (std::size_t i = 1; i < starts.size(); ++i) {
                if (starts[i - 1] < static_cast<long>(kLfoSampleRate)) {
                    continue; // the glide takes well under a second
                }
                const long length = starts[i] - starts[i - 1];
                ASSERT_NEAR(length, meter.cycle, 1)
                    << meter.numerator << "/" << meter.denominator << " block " << blockSize;
                const long offGrid = starts[i] % meter.cycle;
                ASSERT_TRUE(offGrid <= 1 || offGrid >= meter.cycle - 1)
                    << meter.numerator << "/" << meter.denominator << " block " << blockSize
                    << " start " << starts[i];
                ++checked;
            }
            EXPECT_GE(checked, 6) << meter.numerator << "/" << meter.denominator;
        }
    }
}

TEST(LFOTempoSyncTest, PhaseDelaysTheCycleStartOnTheGrid) {
    // 25 % of a cycle: reading a quarter cycle earlier puts the start a quarter cycle later.
    const std::vector<long> starts = CycleStarts(4, 4, 512, 4.0, 25.0);
    ASSERT_GE(starts.size(), 4u);
    const long offGrid = starts.back() % 24000;
    EXPECT_NEAR(offGrid, 6000, 1);
}

TEST(LFOTempoSyncTest, CycleRateFollowsTempoAndMeter) {
    CTestTransport transport;
    transport.playing = false;
    CLFOTempoSync sync;
    sync.SetSampleRate(kLfoSampleRate);
    EXPECT_TRUE(sync.Update(kLfoSampleRate, 0.0, &transport, 1.0));
    EXPECT_DOUBLE_EQ(sync.GetBeatsPerSecond(), 2.0);
    EXPECT_FALSE(sync.Update(kLfoSampleRate, 0.0, &transport, 1.0));
    transport.denominator = 8;
    EXPECT_TRUE(sync.Update(kLfoSampleRate, 0.0, &transport, 1.0));
    EXPECT_DOUBLE_EQ(sync.GetBeatsPerSecond(), 1.0);
    // Without a transport the last tempo stays; a tempo that is not a number counts as none.
    EXPECT_FALSE(sync.Update(kLfoSampleRate, 0.0, nullptr, 1.0));
    EXPECT_DOUBLE_EQ(sync.GetBeatsPerSecond(), 1.0);
    transport.tempo = std::nan("");
    EXPECT_TRUE(sync.Update(kLfoSampleRate, 0.0, &transport, 1.0));
    EXPECT_EQ(sync.GetBeatsPerSecond(), 0.0);
    // The glide covers 90 % of the distance in 20 ms.
    EXPECT_NEAR(sync.GetSmoothing(), 1.0 - std::pow(10.0, -50.0 / kLfoSampleRate), 1e-15);
}

TEST(LFOTempoSyncTest, SyncedRateFollowsTheBeatInTheWah) {
    const struct {
        int denominator;
        double frames; // one cycle
    } cases[] = {{4, 24000.0}, {8, 48000.0}};
    for (const auto& c : cases) {
        CFennoWahDSP dsp;
        dsp.Init(kLfoSampleRate, 2);
        dsp.OnParamsChanged(SWahSettings()
                                .Set(kWahAutoMode, 1.0)
                                .Set(kWahAutoType, 1.0)
                                .Set(kWahSync, 1.0)
                                .Block());
        EXPECT_EQ(dsp.GetLFOs().GetLFO1().GetIncrement(), 0.0); // no tempo yet: standing still
        CTestTransport transport;
        transport.denominator = c.denominator;
        dsp.BeginBlock(&transport);
        EXPECT_DOUBLE_EQ(dsp.GetLFOs().GetLFO1().GetIncrement(), 4096.0 / c.frames);
    }
}

} // namespace

TEST(LFOTempoSyncTest, PairReadsTheTablesAsTheOscillatorDoes) {
    // The pair reads its tables inline on the per-frame path; it must give CLFO::Read's bits at
    // every kind of position: negative (a lagging phase), integral, -0, beyond the table, huge
    // and not finite.
    CSwingLFOPair pair;
    pair.FillTables();
    pair.GetLFO1().SetIncrement(1.0);
    pair.GetLFO2().SetIncrement(1.0);
    for (const float swing : {0.0f, 0.4f, -1.0f}) {
        pair.SetSwing(swing);
        const double positions[] = {0.0,    -0.0,    0.25,   1.0,      -0.25,    -1.0,
                                    -1.5,   4095.75, 4096.0, -4096.25, 12345.5,  0x1p61 + 1024.0,
                                    0x1p70, -0x1p70, NAN,    INFINITY, -INFINITY};
        for (const double x : positions) {
            const float u1 = pair.GetLFO1().Read(x);
            const float u2 = pair.GetLFO2().Read(x);
            const float expected = (1.0f - std::fabs(swing)) * u1 - swing * u2;
            const float read = pair.Peek(x);
            EXPECT_EQ(std::signbit(read), std::signbit(expected)) << x;
            EXPECT_EQ(read, expected) << x << " swing " << swing;
        }
    }
}
