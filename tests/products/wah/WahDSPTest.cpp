/*
 * Checks CFennoWahDSP by sending noise, steady levels and an impulse through it and comparing
 * either two routes under the same settings or a result with a worked number. MakeInput builds the
 * signal, Prepare brings a wah to a known start, and RunBlocks cuts the signal into blocks that
 * take the frame path, the chunk path or the ramped chunk path. The tests that compare paths ask
 * for equal bits, so a reordered floating-point operation that rounds differently in one path
 * makes them fail. Init comes first, then OnParamsChanged, and ramp steps are read after both.
 */
#include "products/wah/WahDSP.h"

#include "WahTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Tovik::Audio::DSP::Filters;
using Tovik::Testing::CTestTransport;
using Tovik::Testing::MakeNoise;
using Tovik::Testing::SWahSettings;

namespace {

// Several expected numbers rest on this rate: 10 ms are 480 frames, and an LFO at 1 Hz needs 48000
// frames for a cycle. The tail test sets its own rate.
constexpr double kDspSampleRate = 48000.0;

using Stereo = std::vector<std::vector<double>>;

// The seeds are fixed, so calls with the same length give the same samples and separate runs can
// be compared.
Stereo MakeInput(int frames) {
    // Left and right differ, with a loud passage and a quiet one for the envelope.
    Stereo input{MakeNoise(frames, 0.8, 1), MakeNoise(frames, 0.5, 2)};
    // The third quarter drops to a hundredth (-40 dB): with 6000 frames, 3000 to 4499 are quiet
    // and 4500 onwards are loud again, so the envelope has to fall and then rise within one run.
    for (int f = frames / 2; f < frames * 3 / 4; ++f) {
        input[0][f] *= 0.01;
        input[1][f] *= 0.01;
    }
    return input;
}

// ClearState comes last, so that a run starts from cleared state with these settings already in
// force.
void Prepare(CFennoWahDSP& dsp, const SWahSettings& settings) {
    dsp.Init(kDspSampleRate, 2);
    dsp.OnParamsChanged(settings.Block());
    dsp.ClearState();
}

// Runs input through dsp in blocks whose sizes cycle through `blocks`; perFrame takes the
// frame-by-frame path instead of whole blocks. With ramps, one set of ramp steps applies after
// every frame (RampParams and UpdateCoefficients frame by frame, or ramped chunks).
Stereo RunBlocks(CFennoWahDSP& dsp, const Stereo& input, const std::vector<int>& blocks,
                 bool perFrame, bool ramps, const CTestTransport* transport) {
    // The wah works in place, so it gets a copy and the caller keeps the input for comparison.
    Stereo data = input;
    const int frames = static_cast<int>(input[0].size());
    // Counts blocks, not frames, and wraps around the list of sizes. The list must not be empty
    // and its sizes must be positive, or the loop would never advance.
    std::size_t next = 0;
    for (int start = 0; start < frames;) {
        // The last block is cut to what is left. With 6000 frames and sizes 7, 37, 1, 130, 3, the
        // list runs 33 times (5874 frames), then come 7, 37 and 1, and the next 130 shrinks to 81.
        const int count = std::min(blocks[next++ % blocks.size()], frames - start);
        // Both paths are enclosed by BeginBlock and EndBlock, so the frame path sees the same
        // block limits as the chunks. The transport may be null.
        dsp.BeginBlock(transport);
        if (perFrame) {
            for (int f = start; f < start + count; ++f) {
                // ProcessFrame takes one value per channel side by side, while the data is stored
                // channel by channel, so each frame is gathered here and written back below.
                double frame[2] = {data[0][f], data[1][f]};
                dsp.ProcessFrame(frame);
                data[0][f] = frame[0];
                data[1][f] = frame[1];
                // The step follows the frame, so the first frame still sounds with the starting
                // values and a block of n frames takes n steps, the last one after its final
                // frame. ProcessRampedFrames has to match this order.
                if (ramps) {
                    dsp.RampParams(0);
                    dsp.UpdateCoefficients();
                }
            }
        } else {
            double* channels[2] = {data[0].data() + start, data[1].data() + start};
            if (ramps) {
                dsp.ProcessRampedFrames(channels, count);
            } else {
                dsp.ProcessFrames(channels, count);
            }
        }
        dsp.EndBlock();
        start += count;
    }
    return data;
}

// The same through a new wah with parameters held still.
Stereo RunWah(const SWahSettings& settings, const Stereo& input, const std::vector<int>& blocks,
              bool perFrame, const CTestTransport* transport = nullptr) {
    // A new wah for each run keeps filter memories, envelope and LFO phase of one run out of the
    // next.
    CFennoWahDSP dsp;
    Prepare(dsp, settings);
    return RunBlocks(dsp, input, blocks, perFrame, false, transport);
}

struct SMode {
    const char* name;
    SWahSettings settings;
};

// Each mode is built from an earlier one, so a change to the manual settings reaches all of them.
// The order matters too: another test picks manual as element 0 and the LFO as element 3.
std::vector<SMode> Modes() {
    SWahSettings manual;
    // The peaks and the gain are away from 0 dB on purpose: at 0 dB the wah passes its input, and
    // equal outputs would prove nothing.
    manual.Set(kWahPosition, 35.0)
        .Set(kWahLoPeak, 18.0)
        .Set(kWahHiPeak, 12.0)
        .Set(kWahLoGain, -3.0);
    SWahSettings envelope = manual;
    envelope.Set(kWahAutoMode, 1.0)
        .Set(kWahDepth, 80.0)
        .Set(kWahAttack, 2.0)
        .Set(kWahRelease, 80.0);
    SWahSettings envelopeDown = envelope;
    // A negative depth pulls the position down, so it starts at 90 % to have room to fall.
    envelopeDown.Set(kWahDepth, -60.0).Set(kWahPosition, 90.0);
    SWahSettings lfo = envelope;
    lfo.Set(kWahAutoType, 1.0).Set(kWahRate, 7.0).Set(kWahSwing, 40.0);
    SWahSettings synced = lfo;
    // Sync has to be on for the phase to count. The swing turns negative here so that the LFO
    // modes cover both of its signs.
    synced.Set(kWahSync, 1.0).Set(kWahPhase, 30.0).Set(kWahSwing, -70.0).Set(kWahSyncRate, 7.0);
    return {{"manual", manual},
            {"envelope", envelope},
            {"envelope down", envelopeDown},
            {"LFO", lfo},
            {"synced LFO", synced}};
}

// The reference is one block of 6000 frames on the chunk path. Each split, on either path, must
// then give the same bits in both channels, which shows that no state is lost or advanced twice at
// a block edge.
TEST(WahDSPTest, OutputIsBitIdenticalAcrossBlockSplitsInEveryMode) {
    const Stereo input = MakeInput(6000);
    CTestTransport transport;
    transport.playing = false; // a tempo, but no position to follow: nothing depends on blocks
    for (const SMode& mode : Modes()) {
        const Stereo whole = RunWah(mode.settings, input, {6000}, false, &transport);
        // The splits cover single frames on both paths, uneven sizes, the whole signal frame by
        // frame, and sizes just around 64.
        const struct {
            std::vector<int> blocks;
            bool perFrame;
        } splits[] = {{{1}, false},
                      {{1}, true},
                      {{7, 37, 1, 130, 3}, false},
                      {{6000}, true},
                      {{64, 63, 65}, false}};
        for (const auto& split : splits) {
            const Stereo out =
                RunWah(mode.settings, input, split.blocks, split.perFrame, &transport);
            for (int c = 0; c < 2; ++c) {
                for (std::size_t f = 0; f < whole[c].size(); ++f) {
                    ASSERT_EQ(out[c][f], whole[c][f])
                        << mode.name << " channel " << c << " frame " << f;
                }
            }
        }
        // Equal outputs alone would also come from a wah that does nothing, so the summed
        // difference from the input on the left channel must exceed 1.
        double energy = 0.0;
        for (std::size_t f = 0; f < whole[0].size(); ++f) {
            // Two equal infinities would pass the comparison above, so the reference is checked
            // for finite values as well.
            ASSERT_TRUE(std::isfinite(whole[0][f]));
            energy += std::fabs(whole[0][f] - input[0][f]);
        }
        EXPECT_GT(energy, 1.0) << mode.name << ": the wah changed nothing";
    }
}

TEST(WahDSPTest, StillChunksFollowEveryChangeBetweenBlocks) {
    // While nothing moves the position, the chunks keep one design as long as the position and
    // the bands stay: a change between blocks, and a return to earlier settings after a mode whose
    // designs move, must reach the audio as the frame path has it.
    const Stereo input = MakeInput(3000);
    const SWahSettings first = Modes()[0].settings;
    SWahSettings moved = first;
    moved.Set(kWahPosition, 80.0);
    SWahSettings band = moved;
    band.Set(kWahLoFreq, 900.0);
    const SWahSettings lfo = Modes()[3].settings;
    // The position moves alone, then a band frequency alone, then both return at once; after that
    // the LFO mode comes in between, and the last stage must not reuse a design left over from it.
    const SWahSettings* schedule[] = {&first, &moved, &band, &first, &lfo, &first};
    // Six stages of 500 frames use up the 3000 frames of input exactly. A longer schedule needs a
    // longer input, or the slices below run past its end.
    constexpr int kStageFrames = 500;
    Stereo outputs[2];
    for (const bool perFrame : {false, true}) {
        // One wah lives through all six stages, and only Prepare clears it, so memories and LFO
        // phase carry over from stage to stage on both paths.
        CFennoWahDSP dsp;
        Prepare(dsp, first);
        Stereo& out = outputs[perFrame ? 1 : 0];
        out.assign(2, {});
        for (std::size_t stage = 0; stage < std::size(schedule); ++stage) {
            dsp.OnParamsChanged(schedule[stage]->Block());
            Stereo slice(2);
            for (int c = 0; c < 2; ++c) {
                const auto from =
                    input[c].begin() + static_cast<std::ptrdiff_t>(stage) * kStageFrames;
                slice[c].assign(from, from + kStageFrames);
            }
            // Each stage of 500 frames splits into 130, 64, 130, 64 and a last block cut to 112.
            const Stereo result = RunBlocks(dsp, slice, {130, 64}, perFrame, false, nullptr);
            for (int c = 0; c < 2; ++c) {
                out[c].insert(out[c].end(), result[c].begin(), result[c].end());
            }
        }
    }
    for (int c = 0; c < 2; ++c) {
        for (std::size_t f = 0; f < outputs[0][c].size(); ++f) {
            ASSERT_EQ(outputs[0][c][f], outputs[1][c][f]) << "channel " << c << " frame " << f;
        }
    }
}

TEST(WahDSPTest, ZeroDecibelSettingsPassTheInputInEveryMode) {
    const Stereo input = MakeInput(3000);
    // The mode is taken by value because its settings are changed below.
    for (SMode mode : Modes()) {
        // With these six at 0 dB both ends of the wah are flat, so the position can move with
        // envelope or LFO without changing the sound.
        for (int p : {kWahInGain, kWahOutGain, kWahLoPeak, kWahHiPeak, kWahLoGain, kWahHiGain}) {
            mode.settings.Set(p, 0.0);
        }
        const Stereo out = RunWah(mode.settings, input, {100}, false);
        for (int c = 0; c < 2; ++c) {
            for (std::size_t f = 0; f < input[c].size(); ++f) {
                // A small tolerance stands in place of equality, since a filter that is flat in
                // theory may still round.
                ASSERT_NEAR(out[c][f], input[c][f], 1e-12) << mode.name << " " << f;
            }
        }
    }
}

// Starting from 30 %, a full envelope at depth 100 reaches 1, at depth -100 it reaches 0, and at
// depth 0 the position stays at 0.3.
TEST(WahDSPTest, DepthDrivesTheEnvelopePositionTowardsItsEnd) {
    const struct {
        double depth;
        double position;
        double expected;
    } cases[] = {{100.0, 30.0, 1.0}, {-100.0, 30.0, 0.0}, {0.0, 30.0, 0.3}};
    for (const auto& c : cases) {
        CFennoWahDSP dsp;
        Prepare(dsp, SWahSettings()
                         .Set(kWahAutoMode, 1.0)
                         .Set(kWahDepth, c.depth)
                         .Set(kWahPosition, c.position)
                         .Set(kWahSensitivity, 0.0)
                         .Set(kWahAttack, 0.1));
        // An attack of 0.1 ms is about 5 frames, so after 2000 frames the rest of the step is far
        // below the tolerance of 1e-9.
        for (int f = 0; f < 2000; ++f) {
            double frame[2] = {1.0, 1.0}; // full scale
            dsp.ProcessFrame(frame);
        }
        EXPECT_NEAR(dsp.GetDisplayPosition(), c.expected, 1e-9) << c.depth;
    }
}

TEST(WahDSPTest, EnvelopeRisesWithTheAttackAndFallsWithTheRelease) {
    CFennoWahDSP dsp;
    Prepare(dsp, SWahSettings()
                     .Set(kWahAutoMode, 1.0)
                     .Set(kWahDepth, 100.0)
                     .Set(kWahAttack, 10.0)
                     .Set(kWahRelease, 100.0));
    // 90 % of a step takes 480 frames up (10 ms) and 4800 frames down (100 ms).
    auto feed = [&dsp](double level, int frames) {
        for (int f = 0; f < frames; ++f) {
            double frame[2] = {level, level};
            dsp.ProcessFrame(frame);
        }
        return dsp.GetEnvelopeFollower().envelope;
    };
    // The envelope starts at 0 and covers 90 % of the way to 1 in one attack length, which gives
    // 0.9.
    EXPECT_NEAR(feed(1.0, 480), 0.9, 1e-9);
    // About 42 attack lengths more bring the envelope to 1 within rounding, so the fall below
    // starts from a known height.
    feed(1.0, 20000);
    // One release length covers 90 % of the way from 1 to 0 and leaves 0.1.
    EXPECT_NEAR(feed(0.0, 4800), 0.1, 1e-9);
    // Opposite channels cancel: the level is the magnitude of their mean.
    dsp.ClearState();
    for (int f = 0; f < 1000; ++f) {
        double frame[2] = {0.5, -0.5};
        dsp.ProcessFrame(frame);
    }
    EXPECT_EQ(dsp.GetEnvelopeFollower().envelope, 0.0);
    EXPECT_EQ(dsp.GetEnvelopeFollower().releaseLength, 4800);
}

// With no channels there is no mean to take, and a plain division by the channel count would give
// NaN. The envelope must stay at 0 and the display position must stay finite.
TEST(WahDSPTest, EnvelopeWithoutChannelsStaysAndStaysFinite) {
    CFennoWahDSP dsp;
    dsp.Init(kDspSampleRate, 0);
    dsp.OnParamsChanged(SWahSettings().Set(kWahAutoMode, 1.0).Set(kWahDepth, 50.0).Block());
    double none[1] = {0.0};
    dsp.ProcessFrame(none);
    EXPECT_EQ(dsp.GetEnvelopeFollower().envelope, 0.0);
    EXPECT_TRUE(std::isfinite(dsp.GetDisplayPosition()));
}

TEST(WahDSPTest, ValuesOutsideTheirRangesAreKeptInsideAndNaNBecomesTheDefault) {
    SWahSettings wild;
    for (int i = 0; i < kWahParamCount; ++i) {
        // The index decides the bad value by its remainder modulo 3. In Gain (0) and Hi Freq (12)
        // get NaN, Out Gain (1) and Release (7) get 1e308, and Lo Freq (8) gets minus infinity, so
        // inserting a parameter shifts the expectations below.
        wild.Set(i, (i % 3 == 0) ? std::nan("") : ((i % 3 == 1) ? 1e308 : -INFINITY));
    }
    CFennoWahDSP dsp;
    dsp.Init(kDspSampleRate, 2);
    dsp.OnParamsChanged(wild.Block());
    // These are the converted values, not the user's units: gains are linear factors, frequencies
    // are radians per frame, and times are frames, so 2000 ms become 96000.
    const CWahParamTable& params = dsp.GetParams();
    EXPECT_EQ(params[kWahInGain], 1.0);          // NaN: 0 dB
    EXPECT_DOUBLE_EQ(params[kWahOutGain], 10.0); // +20 dB at most
    EXPECT_DOUBLE_EQ(params[kWahLoFreq],
                     20.0 * 6.283185307179586 / kDspSampleRate); // -inf: minimum
    EXPECT_DOUBLE_EQ(params[kWahHiFreq],
                     2200.0 * 6.283185307179586 / kDspSampleRate);          // NaN: default
    EXPECT_DOUBLE_EQ(params[kWahRelease], 2000.0 * kDspSampleRate * 0.001); // the maximum
    const Stereo out = RunWah(wild, MakeInput(2000), {2000}, false);
    for (double s : out[0]) {
        ASSERT_TRUE(std::isfinite(s));
    }
}

TEST(WahDSPTest, RampsMoveTheFilterFrameByFrameAndStayInRange) {
    CFennoWahDSP dsp;
    Prepare(dsp, SWahSettings());
    // A ramp of "Lo Freq" by +10 Hz per frame and of "Position" far beyond 100 %.
    SWahSettings steps;
    // New settings hold the defaults, and a default left here would act as a step per frame, so
    // all steps are cleared before two are set.
    for (double& v : steps.values) {
        v = 0.0;
    }
    steps.Set(kWahLoFreq, 10.0).Set(kWahPosition, 5.0);
    // Slot 1 takes the steps, slot 0 the values themselves. The steps end up in the same units as
    // the values, so 10 Hz becomes 10 x 2 pi / 48000 per frame.
    dsp.ReadParams(steps.Block(), 1);
    const double start = dsp.GetParams()[kWahLoFreq];
    for (int f = 0; f < 100; ++f) {
        dsp.RampParams(0);
        dsp.UpdateCoefficients();
    }
    // 100 steps of 10 Hz add 1000 Hz, from the default 400 to 1400 Hz, in radians per frame.
    EXPECT_NEAR(dsp.GetParams()[kWahLoFreq], start + 1000.0 * 6.283185307179586 / kDspSampleRate,
                1e-12);
    // Steps of 5 % reach 100 % after 20 frames. The other 80 must leave the position at its end.
    EXPECT_EQ(dsp.GetParams()[kWahPosition], 1.0);
    // The filter has to follow the ramped parameter, which shows that UpdateCoefficients passed
    // the last step on.
    EXPECT_DOUBLE_EQ(dsp.GetFilter().GetAngularFrequency().lo, dsp.GetParams()[kWahLoFreq]);
}

// The same with ramp steps (slot 1); unsynced takes one ramp step without its coefficient update
// before the first frame.
Stereo RunRampedWah(const SWahSettings& settings, const SWahSettings& steps, const Stereo& input,
                    const std::vector<int>& blocks, bool perFrame, bool unsynced,
                    CFennoWahDSP& dsp) {
    // The wah comes from the caller so that its state after the run can be compared as well.
    Prepare(dsp, settings);
    dsp.ReadParams(steps.Block(), 1);
    // The parameters are now one step ahead of the coefficients, a state the chunks must take up
    // just as the frame path does.
    if (unsynced) {
        dsp.RampParams(0);
    }
    return RunBlocks(dsp, input, blocks, perFrame, true, nullptr);
}

TEST(WahDSPTest, RampedChunksGiveTheFrameByFrameBitsInEveryMode) {
    const Stereo input = MakeInput(1500);
    SWahSettings still;
    for (double& v : still.values) {
        v = 0.0;
    }
    // Every ramped parameter at once (Position runs into its end), the two the plug-in core
    // ramps most, and an LFO whose rate and shape move alone.
    SWahSettings all = still;
    // In manual mode the position starts at 35 % and gains 0.09 per frame, so it reaches 100 %
    // after about 723 of the 1500 frames and both the moving and the stopped part are heard.
    all.Set(kWahInGain, 0.004)
        .Set(kWahOutGain, -0.003)
        .Set(kWahPosition, 0.09)
        .Set(kWahLoFreq, 0.7)
        .Set(kWahLoBW, 0.0004)
        .Set(kWahLoPeak, -0.01)
        .Set(kWahLoGain, 0.008)
        .Set(kWahHiFreq, -1.1)
        .Set(kWahHiBW, -0.0003)
        .Set(kWahHiPeak, 0.006)
        .Set(kWahHiGain, -0.005)
        .Set(kWahRate, 0.002)
        .Set(kWahSyncRate, 0.004)
        .Set(kWahSwing, -0.05)
        .Set(kWahPhase, 0.03);
    SWahSettings pedal = still;
    // This position falls by 30 points over the 1500 frames, from 35 to 5 % in manual mode, and so
    // never meets its end.
    pedal.Set(kWahPosition, -0.02).Set(kWahLoFreq, 0.1);
    SWahSettings lfoShape = still;
    lfoShape.Set(kWahRate, -0.003).Set(kWahSwing, 0.1).Set(kWahPhase, 0.02);
    const struct {
        const char* name;
        SWahSettings steps;
    } ramps[] = {{"all", all}, {"pedal", pedal}, {"LFO shape", lfoShape}, {"still", still}};
    // Five modes, four ramps and two starts give 40 references, each compared with four block
    // splits.
    for (const SMode& mode : Modes()) {
        for (const auto& ramp : ramps) {
            for (const bool unsynced : {false, true}) {
                CFennoWahDSP reference;
                const Stereo whole = RunRampedWah(mode.settings, ramp.steps, input, {1500}, true,
                                                  unsynced, reference);
                for (const std::vector<int>& blocks :
                     std::vector<std::vector<int>>{{1500}, {1}, {7, 37, 1, 130, 3}, {64, 63, 65}}) {
                    CFennoWahDSP dsp;
                    const Stereo out = RunRampedWah(mode.settings, ramp.steps, input, blocks, false,
                                                    unsynced, dsp);
                    const std::string where = std::string(mode.name) + ", " + ramp.name +
                                              (unsynced ? ", unsynced, " : ", ") +
                                              std::to_string(blocks.size()) + " sizes";
                    for (int c = 0; c < 2; ++c) {
                        for (std::size_t f = 0; f < whole[c].size(); ++f) {
                            ASSERT_EQ(out[c][f], whole[c][f])
                                << where << ", channel " << c << ", frame " << f;
                        }
                    }
                    // The block ends where frame-by-frame ramping leaves the wah.
                    for (int i = 0; i < kWahParamCount; ++i) {
                        ASSERT_EQ(dsp.GetParams()[i], reference.GetParams()[i]) << where << i;
                    }
                    // The last step comes after the last frame, so the audio cannot show whether
                    // its coefficients were updated. The filter and LFO values are compared for
                    // that reason.
                    const CInterpolatedPeakingFilter& a = dsp.GetFilter();
                    const CInterpolatedPeakingFilter& b = reference.GetFilter();
                    EXPECT_EQ(a.GetAngularFrequency().lo, b.GetAngularFrequency().lo) << where;
                    EXPECT_EQ(a.GetPeak().hi, b.GetPeak().hi) << where;
                    EXPECT_EQ(a.GetDesign().biquad.a1, b.GetDesign().biquad.a1) << where;
                    EXPECT_EQ(a.GetDesign().gain, b.GetDesign().gain) << where;
                    EXPECT_EQ(dsp.GetLFOs().GetLFO2().GetIncrement(),
                              reference.GetLFOs().GetLFO2().GetIncrement())
                        << where;
                    EXPECT_EQ(dsp.GetLFOs().GetLFO2().GetOffset(),
                              reference.GetLFOs().GetLFO2().GetOffset())
                        << where;
                    EXPECT_EQ(dsp.GetLFOs().GetSwing(), reference.GetLFOs().GetSwing()) << where;
                }
            }
        }
    }
}

TEST(WahDSPTest, FreeRunningLFOCyclesAtItsRate) {
    CFennoWahDSP dsp;
    Prepare(dsp, SWahSettings().Set(kWahAutoMode, 1.0).Set(kWahAutoType, 1.0).Set(kWahRate, 1.0));
    // A cycle is 4096 phase units long, so 1 Hz at 48000 frames per second moves about 0.0853
    // units per frame.
    EXPECT_DOUBLE_EQ(dsp.GetLFOs().GetLFO1().GetIncrement(), 4096.0 / 48000.0);
    for (int f = 0; f < 48000; ++f) {
        double frame[2] = {0.0, 0.0};
        dsp.ProcessFrame(frame);
    }
    dsp.EndBlock();
    const double phase = dsp.GetLFOs().GetLFO1().GetPhase();
    // After a whole cycle, rounding may leave the phase just above 0 or just below 4096. The
    // distance to the nearer end accepts both.
    EXPECT_NEAR(std::min(phase, 4096.0 - phase), 0.0, 1e-8);
}

TEST(WahDSPTest, SwingAndPhaseShapeTheModulation) {
    // With Depth 100 % at Position 0 the display position is (v + 1) / 2.
    const struct {
        double swing;
        double sync;
        double phase;
        double expected; // at the start of a cycle
    } cases[] = {
        {0.0, 0.0, 0.0, 1.0},    // cosine: +1
        {100.0, 0.0, 0.0, 1.0},  // -LFO 2 half a cycle on: -(-1)
        {-100.0, 0.0, 0.0, 1.0}, // LFO 2: +1 at its start
        {0.0, 1.0, 50.0, 0.0},   // half a cycle earlier: -1
        {0.0, 0.0, 50.0, 1.0},   // without Sync the phase does nothing
        {0.0, 1.0, 25.0, 0.5},   // a quarter cycle: cos = 0
    };
    for (const auto& c : cases) {
        CFennoWahDSP dsp;
        Prepare(dsp, SWahSettings()
                         .Set(kWahAutoMode, 1.0)
                         .Set(kWahAutoType, 1.0)
                         .Set(kWahDepth, 100.0)
                         .Set(kWahPosition, 0.0)
                         .Set(kWahSwing, c.swing)
                         .Set(kWahSync, c.sync)
                         .Set(kWahPhase, c.phase));
        // No frame has been processed yet, so the LFOs stand at the start of their cycle. A
        // quarter cycle of phase, for instance, gives v = 0 and a position of 0.5.
        EXPECT_NEAR(dsp.GetDisplayPosition(), c.expected, 1e-6)
            << c.swing << " " << c.sync << " " << c.phase;
    }
}

TEST(WahDSPTest, SkippedFramesMoveTheLFOAsProcessedOnesWouldAndClearTheMemories) {
    const SWahSettings lfo =
        SWahSettings().Set(kWahAutoMode, 1.0).Set(kWahAutoType, 1.0).Set(kWahRate, 3.3);
    CFennoWahDSP processed;
    CFennoWahDSP skipped;
    Prepare(processed, lfo);
    Prepare(skipped, lfo);
    for (int f = 0; f < 12345; ++f) {
        double frame[2] = {0.5, 0.5};
        processed.ProcessFrame(frame);
    }
    processed.EndBlock();
    double frame[2] = {0.5, 0.5};
    // One processed frame of 0.5 puts something into the filter memories first, so the zeros
    // checked at the end come from SkipSamples. With the 12344 skipped frames it makes up the
    // 12345 of the other wah.
    skipped.ProcessFrame(frame);
    skipped.SkipSamples(12344);
    // At 3.3 Hz the phase moves 0.2816 per frame and stands near 3476 after 12345 frames, short of
    // the wrap at 4096, so a plain difference is enough.
    EXPECT_NEAR(skipped.GetLFOs().GetLFO1().GetPhase(), processed.GetLFOs().GetLFO1().GetPhase(),
                1e-7);
    EXPECT_EQ(skipped.GetFilter().GetMemory(0).x1, 0.0);
    EXPECT_EQ(skipped.GetFilter().GetMemory(1).y1, 0.0);
}

TEST(WahDSPTest, TailCoversTheReleaseAndTheResonance) {
    CFennoWahDSP dsp;
    dsp.Init(44100.0, 2);
    dsp.OnParamsChanged(SWahSettings().Set(kWahAutoMode, 1.0).Block());
    EXPECT_EQ(dsp.GetTailSize(), 66150); // 3 x 500 ms
    // A narrow 40 dB peak rings long after the input stops, even without Auto Mode.
    dsp.OnParamsChanged(
        SWahSettings().Set(kWahLoPeak, 40.0).Set(kWahLoBW, 0.05).Set(kWahHiBW, 0.05).Block());
    const int tail = dsp.GetTailSize();
    EXPECT_GT(tail, 5000);
    // The buffer runs 2000 frames past the reported tail, and those are the frames checked for
    // silence below.
    std::vector<double> impulse(static_cast<std::size_t>(tail) + 2000, 0.0);
    impulse[0] = 1.0;
    std::vector<double> right = impulse;
    double* channels[2] = {impulse.data(), right.data()};
    dsp.ProcessFrames(channels, static_cast<int>(impulse.size()));
    double peak = 0.0;
    // The loudest of the first 100 frames sets the scale; after the tail the ringing must stay 120
    // dB below it.
    for (std::size_t f = 0; f < 100; ++f) {
        peak = std::max(peak, std::fabs(impulse[f]));
    }
    for (std::size_t f = static_cast<std::size_t>(tail); f < impulse.size(); ++f) {
        ASSERT_LT(std::fabs(impulse[f]), peak * 1e-6) << f;
    }
    // Flat settings ring for a few frames only.
    dsp.OnParamsChanged(SWahSettings().Block());
    EXPECT_LT(dsp.GetTailSize(), 1000);
}

TEST(WahDSPTest, ProcessingNeverAllocates) {
    const Stereo input = MakeInput(512);
    // The transport keeps its default of playing, unlike in the block split test, so the synced
    // mode runs here with a moving host.
    CTestTransport transport;
    for (const SMode& mode : Modes()) {
        CFennoWahDSP dsp;
        Prepare(dsp, mode.settings);
        Stereo data = input;
        double* channels[2] = {data[0].data(), data[1].data()};
        double frame[2] = {0.1, 0.2};
        // The counter starts only after the wah, the copy of the input and the pointers exist, so
        // the allocations of the setup stay out of the count.
        Tovik::Testing::CAllocationCounter counter;
        dsp.BeginBlock(&transport);
        dsp.ProcessFrames(channels, 512);
        dsp.ProcessFrame(frame);
        dsp.RampParams(0);
        dsp.UpdateCoefficients();
        dsp.EndBlock();
        dsp.SkipSamples(100);
        (void)dsp.GetDisplayPosition();
        (void)dsp.GetTailSize();
        EXPECT_EQ(counter.GetCount(), 0u) << mode.name;
    }
}

} // namespace
