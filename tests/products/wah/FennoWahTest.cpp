/*
 * Drives the stereo wah through its filter interface and checks its descriptions, sound, curves,
 * tail, cloning and allocations. MakeWah initialises a filter and then hands it settings through
 * Pass; MakeBuffers supplies noise inputs and marked outputs, which Process cuts into blocks.
 * Tests that compare sound run two filters, or the same settings under several block splits, on
 * identical input and expect equal floats. The filter carries memories, envelope and LFO phase
 * from block to block, so such comparisons build a fresh wah for each run.
 */
#include "products/wah/FennoWah.h"

#include "WahTestSupport.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/ParamInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

using namespace Tovik::Audio::DSP;
using namespace Tovik::Audio::DSP::Filters;
using Tovik::Testing::MakeNoise;
using Tovik::Testing::SWahSettings;

namespace {

constexpr double kRate = 44100.0;

// Parameter values as the plug-in core hands them over: every parameter flagged changed.
void Pass(IFilter& filter, const SWahSettings& settings) {
    CFilterProperties properties;
    // Starting from the filter's defaults gives a complete set of properties; the loop then
    // overwrites the wah's parameters by index, so the order of settings.values has to match the
    // filter's own parameter order.
    properties.InitFromFilterDefaults(filter);
    for (int i = 0; i < kWahParamCount; ++i) {
        properties.GetParamValues().SetValue(i, settings.values[i]);
    }
    filter.SetInputParams(properties);
}

// Init comes before Pass because the settings are converted with the sample rate: at 44100 Hz a
// LoFreq of 1400 Hz is held as about 0.1995 radians per sample.
std::unique_ptr<CFennoWah> MakeWah(const SWahSettings& settings, int inputs = -1,
                                   int outputs = -1) {
    auto wah = std::make_unique<CStereoFennoWah>();
    CAudioInitSettings init;
    // The longest block these tests send is 3000 frames; a test with blocks beyond 4096 has to
    // raise this.
    init.maxBlockSize = 4096;
    init.inputChannels = inputs;
    init.outputChannels = outputs;
    wah->Init(kRate, init);
    Pass(*wah, settings);
    return wah;
}

// Planar float channels processed through Process in blocks whose sizes cycle through `blocks`.
struct SBuffers {
    // One vector per channel, equally long: Process takes the frame count from in[0] and applies
    // it to the other channels and to the outputs, so a shorter vector would be overrun.
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
};

SBuffers MakeBuffers(int inputs, int outputs, int frames) {
    SBuffers b;
    for (int c = 0; c < inputs; ++c) {
        // Each channel gets its own last argument, so left and right differ, while a second call
        // with the same sizes repeats the arguments. Comparing two runs rests on MakeNoise then
        // returning the same samples.
        const std::vector<double> noise = MakeNoise(frames, 0.7, 10 + c);
        b.in.emplace_back(noise.begin(), noise.end());
    }
    // The prefill of 9.0 is a marker: a sample still at 9.0 was not written, while silence written
    // by the filter reads 0.0.
    b.out.assign(static_cast<std::size_t>(outputs), std::vector<float>(frames, 9.0f));
    return b;
}

// Needs at least one input channel and a non-empty list of positive block sizes: an empty list
// would divide by zero in the modulo, and a list of zeros would never advance.
void Process(IFilter& filter, SBuffers& b, const std::vector<int>& blocks,
             const IConstFilterPropertiesVariations* variations = nullptr) {
    const int frames = static_cast<int>(b.in[0].size());
    std::size_t next = 0;
    for (int start = 0; start < frames;) {
        // The last block is cut to the frames that remain. With {17, 5, 64, 129} over 3000 frames,
        // 13 full rounds of 215 give 2795, then 17, 5 and 64 leave 119, so the final 129 becomes
        // 119.
        const int count = std::min(blocks[next++ % blocks.size()], frames - start);
        std::vector<CAudioStream> in;
        std::vector<CAudioStream> out;
        for (auto& channel : b.in) {
            in.emplace_back(channel.data() + start, count, 0, 1, false);
        }
        for (auto& channel : b.out) {
            out.emplace_back(channel.data() + start, count, 0, 1, false);
        }
        // Taken only once both vectors are complete, since a growing vector may move its elements
        // and leave data() pointing at freed memory.
        CAudioStreams inputs(static_cast<int>(in.size()), in.data(), false);
        CAudioStreams outputs(static_cast<int>(out.size()), out.data(), false);
        CAudioProcessData data;
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.samplesCount = count;
        // The same variations go with each block, so a caller with a ramp should pass one block of
        // the length the ramp was computed for, as the ramp test does with 500.
        data.variations = variations;
        filter.Process(data);
        start += count;
    }
}

// Auto mode with kWahAutoType left at its default. Tests that need the LFO running set
// kWahAutoType to 1 on top of this.
SWahSettings Envelope() {
    return SWahSettings()
        .Set(kWahAutoMode, 1.0)
        .Set(kWahDepth, 70.0)
        .Set(kWahLoPeak, 15.0)
        .Set(kWahHiPeak, 9.0)
        .Set(kWahRelease, 60.0);
}

TEST(FennoWahTest, StereoWahDescribesItself) {
    const CStereoFennoWah wah;
    EXPECT_EQ(wah.GetInputParamsInfo().GetCount(), 22);
    // Parameters are addressed by index, so checking the name at index 18 guards their order as
    // well as their number.
    EXPECT_STREQ(wah.GetInputParamsInfo().GetItem(18)->GetName(), "Sync Rate");
    EXPECT_EQ(wah.GetPrivateOutputParamsInfo().GetCount(), 1);
    EXPECT_EQ(wah.GetOutputCurvesInfo().GetCount(), 3);
    EXPECT_EQ(wah.GetOutputParamsInfo().GetCount(), 0);
    const auto& configurations = wah.GetProcessInfo()->GetIOConfigurations();
    // An ASSERT, because the next two lines read items 0 and 1 and must not run on a shorter list.
    ASSERT_EQ(configurations.GetCount(), 2);
    EXPECT_EQ(configurations.GetItem(0)->GetInputs().GetCount(), 1);
    EXPECT_EQ(configurations.GetItem(1)->GetOutputs().GetCount(), 2);
    EXPECT_STREQ(wah.GetProductInfo().GetShortName(), "Fenno Wah");
    EXPECT_EQ(wah.GetProductInfo().GetCategory(), 13);
    EXPECT_EQ(wah.GetLatency(), 0);
    EXPECT_EQ(wah.FindOutputObject(2, "eq"), -1);
}

// The metadata item of the wah's input parameter, as readers receive it (handed back to its
// factory when the holder goes); empty when absent.
Tovik::Serialization::TMetadataItem<Tovik::DataModel::IConstCaptureParam>
MetadataParam(const IFilter& wah, int param, const char* name) {
    return {wah.GetInputParamsInfo().GetItem(param)->GetObjectsFactory(), name};
}

TEST(FennoWahTest, GainsAreLockedAndThePositionSlopeIsLimited) {
    const CStereoFennoWah wah;
    // The clone goes through the same checks, since a copied description that lost its metadata
    // would quietly unlock the gains and lift the slope limit.
    const std::unique_ptr<IFilter> clone(wah.Clone());
    const IFilter* filters[] = {&wah, clone.get()};
    for (const IFilter* filter : filters) {
        for (int i = 0; i < kWahParamCount; ++i) {
            const auto* factory = filter->GetInputParamsInfo().GetItem(i)->GetObjectsFactory();
            double locked = -1.0;
            double slope = -1.0;
            const bool hasLocked = Tovik::DataModel::ReadMetadataNumber(factory, "locked", locked);
            const bool hasSlope = Tovik::DataModel::ReadMetadataNumber(factory, "max_slope", slope);
            EXPECT_EQ(hasLocked, i == kWahInGain || i == kWahOutGain) << i;
            EXPECT_EQ(hasSlope, i == kWahPosition) << i;
            // A parameter with neither item has no factory at all, so ReadMetadataNumber is also
            // called with null here and must answer false.
            EXPECT_EQ(factory != nullptr, hasLocked || hasSlope) << i;
            if (hasLocked) {
                EXPECT_EQ(locked, 1.0) << i;
            }
            if (hasSlope) {
                EXPECT_EQ(slope, 1000.0);
            }
        }
        const auto locked = MetadataParam(*filter, kWahOutGain, "locked");
        ASSERT_TRUE(locked);
        EXPECT_STREQ(locked->GetInfo().GetName(), "Locked");
        EXPECT_STREQ(locked->GetInfo().GetComment(), "Item is Locked when loading presets");
        EXPECT_EQ(locked->GetInfo().GetType(), 0);
        const auto slope = MetadataParam(*filter, kWahPosition, "max_slope");
        ASSERT_TRUE(slope);
        EXPECT_STREQ(slope->GetInfo().GetName(), "Max Parameter Slope");
        EXPECT_EQ(slope->GetInfo().GetMin(), 0.0);
        EXPECT_EQ(slope->GetInfo().GetMax(), 1000.0);
    }
    // Every description owns its metadata: no instance reads another's items.
    EXPECT_NE(wah.GetInputParamsInfo().GetItem(kWahInGain)->GetObjectsFactory(),
              clone->GetInputParamsInfo().GetItem(kWahInGain)->GetObjectsFactory());
    // Two parameters of one instance must not share a factory either, even though both gains carry
    // the same "locked" item.
    EXPECT_NE(wah.GetInputParamsInfo().GetItem(kWahInGain)->GetObjectsFactory(),
              wah.GetInputParamsInfo().GetItem(kWahOutGain)->GetObjectsFactory());
}

TEST(FennoWahTest, PresetsLeaveTheLockedGainsAlone) {
    const CStereoFennoWah wah;
    Tovik::Containers::CNamedAttributes preset;
    // The policy decides by this attribute. For kWahInGain, loading in a "Preset" context is
    // refused, loading in an "Undo" context is allowed, and saving to a preset is still allowed:
    // the value is stored but skipped when the preset is loaded.
    preset.SetAttribute("ApplicativeContext", "Preset");
    Tovik::Containers::CNamedAttributes undo;
    undo.SetAttribute("ApplicativeContext", "Undo");
    const auto* policy = Tovik::DataModel::CDataModelPersistencyPolicy::GetDefault();
    for (int i = 0; i < kWahParamCount; ++i) {
        const auto* info = wah.GetInputParamsInfo().GetItem(i);
        const bool gain = i == kWahInGain || i == kWahOutGain;
        EXPECT_EQ(policy->ShouldLoadObject(&preset, info), !gain) << i;
        EXPECT_TRUE(policy->ShouldLoadObject(&undo, info)) << i;
        EXPECT_TRUE(policy->ShouldSaveObject(&preset, info)) << i;
    }
}

TEST(FennoWahTest, OutputIsBitIdenticalAcrossBlockSplits) {
    for (const SWahSettings& settings :
         {Envelope(), SWahSettings(Envelope()).Set(kWahAutoType, 1.0).Set(kWahRate, 4.0)}) {
        std::vector<std::vector<float>> reference;
        for (const std::vector<int>& blocks :
             std::vector<std::vector<int>>{{3000}, {1}, {17, 5, 64, 129}}) {
            // A new wah for each split, so that the state left by one run cannot colour the next;
            // the first split, one block of 3000, becomes the reference.
            auto wah = MakeWah(settings);
            SBuffers b = MakeBuffers(2, 2, 3000);
            Process(*wah, b, blocks);
            if (reference.empty()) {
                reference = b.out;
                continue;
            }
            for (int c = 0; c < 2; ++c) {
                for (int f = 0; f < 3000; ++f) {
                    // Compared without tolerance: the result may not depend on where blocks end.
                    // blocks.size() in the message tells the splits apart, 1 for single frames and
                    // 4 for the mixed sizes.
                    ASSERT_EQ(b.out[c][f], reference[c][f]) << blocks.size() << " " << f;
                }
            }
        }
    }
}

// A NaN or an infinity in the input is read as silence, in chunks and frame by frame: it never
// sticks in the memories nor reaches the output.
TEST(FennoWahTest, NonFiniteInputSamplesAreReadAsSilence) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const std::vector<int>& blocks : std::vector<std::vector<int>>{{600}, {1}}) {
        auto hostile = MakeWah(Envelope());
        auto clean = MakeWah(Envelope());
        SBuffers h = MakeBuffers(2, 2, 600);
        SBuffers c = MakeBuffers(2, 2, 600);
        for (int i = 0; i < 3; ++i) {
            // Spreads the bad values over frames and channels: NaN at frame 50 of channel 0, plus
            // infinity at 147 of channel 1, minus infinity at 244 of channel 0. The other filter
            // gets 0.0 at the same places.
            const auto f = static_cast<std::size_t>(50 + 97 * i);
            h.in[static_cast<std::size_t>(i % 2)][f] = bad[i];
            c.in[static_cast<std::size_t>(i % 2)][f] = 0.0f;
        }
        Process(*hostile, h, blocks);
        Process(*clean, c, blocks);
        for (int ch = 0; ch < 2; ++ch) {
            for (int f = 0; f < 600; ++f) {
                ASSERT_EQ(h.out[ch][f], c.out[ch][f]) << blocks[0] << " " << ch << " " << f;
            }
        }
        // Equality alone would accept two equal infinities, so the last frame is also checked to
        // be finite.
        EXPECT_TRUE(std::isfinite(h.out[0][599]));
    }
}

TEST(FennoWahTest, ExtraOutputsAreSilentAndMissingStreamsLeaveEverythingAlone) {
    // One input, two outputs: the wah runs one channel and silences the other.
    auto mono = MakeWah(Envelope(), 1, 2);
    EXPECT_EQ(mono->GetInputChannels(), 1);
    EXPECT_EQ(mono->GetOutputChannels(), 2);
    SBuffers b = MakeBuffers(1, 2, 256);
    Process(*mono, b, {100, 156});
    for (int f = 0; f < 256; ++f) {
        // The buffer held 9.0 before, so 0.0 proves that the filter wrote the silence itself.
        ASSERT_EQ(b.out[1][f], 0.0f) << f;
    }
    EXPECT_NE(b.out[0][10], 0.0f);
    // Too few output streams: nothing is written and nothing moves.
    auto wah = MakeWah(Envelope());
    SBuffers few = MakeBuffers(2, 1, 64);
    Process(*wah, few, {64});
    EXPECT_EQ(few.out[0][0], 9.0f);
    // The envelope still at zero shows that the noise never reached the follower: the block was
    // dropped before any state changed.
    EXPECT_EQ(wah->GetDSP().GetEnvelopeFollower().envelope, 0.0);
}

TEST(FennoWahTest, RampsFromTheVariationsMoveTheFilterWithinTheBlock) {
    auto wah = MakeWah(SWahSettings().Set(kWahLoPeak, 20.0));
    CFilterPropertiesVariations variations;
    variations.ResetToDefaults(*wah, 1);
    // LoPeak is 20 at both ends, so it holds still and LoFreq alone moves. A peak other than 0 dB
    // is needed for the centre frequency to be audible.
    variations.GetStartSnapshot().GetParamValues().SetValue(kWahLoPeak, 20.0);
    variations.GetEndSnapshot().GetParamValues().SetValue(kWahLoPeak, 20.0);
    variations.GetEndSnapshot().GetParamValues().SetValue(kWahLoFreq, 1400.0);
    // The changed value needs its dirty flag as well, and both have to be set before
    // ComputeVariations turns the snapshots into ramps.
    variations.GetEndSnapshot().GetDirtyFlags(0).GetItem(kWahLoFreq)->SetDirty();
    variations.ComputeVariations(500, nullptr, nullptr);
    SBuffers b = MakeBuffers(2, 2, 500);
    Process(*wah, b, {500}, &variations);
    // The block ends on the end value (through the end snapshot) ...
    EXPECT_DOUBLE_EQ(wah->GetDSP().GetParams()[kWahLoFreq], 1400.0 * 6.283185307179586 / kRate);
    // ... and got there frame by frame: a fixed 400 Hz filter sounds different at the end.
    auto fixed = MakeWah(SWahSettings().Set(kWahLoPeak, 20.0));
    SBuffers still = MakeBuffers(2, 2, 500);
    Process(*fixed, still, {500});
    // Both filters receive the same noise. The ramp starts from the fixed filter's 400 Hz, so the
    // first frames agree exactly and the last ones differ.
    EXPECT_EQ(b.out[0][0], still.out[0][0]);
    EXPECT_NE(b.out[0][499], still.out[0][499]);
}

TEST(FennoWahTest, PedalPositionAndCurvesFollowTheSettings) {
    auto wah = MakeWah(SWahSettings().Set(kWahPosition, 40.0).Set(kWahLoPeak, 12.0));
    wah->UpdateOutputParams();
    EXPECT_DOUBLE_EQ(wah->GetPrivateOutputParamsValues().GetValue(0), 40.0);

    auto manual = MakeWah(SWahSettings().Set(kWahLoPeak, 12.0));
    manual->UpdateOutputCurves();
    auto& dirty = manual->GetOutputCurvesDirty();
    EXPECT_TRUE(dirty.GetItem(0)->IsDirty());
    EXPECT_TRUE(dirty.GetItem(1)->IsDirty());
    EXPECT_TRUE(dirty.GetItem(2)->IsDirty());
    const auto& curves = manual->GetOutputCurvesValues();
    // At the centre the peaking response is the peak: 12 dB at 400 Hz (position 0).
    EXPECT_NEAR(curves.GetValue(0).Evaluate(400.0), 12.0, 1e-9);
    // Curve 1 follows the current position, which is 0 here, so it agrees with curve 0, the Lo
    // setting. Curve 2 is the Hi setting, with no boost at its centre of 2200 Hz.
    EXPECT_NEAR(curves.GetValue(1).Evaluate(400.0), 12.0, 1e-9);
    EXPECT_NEAR(curves.GetValue(2).Evaluate(2200.0), 0.0, 1e-9);
    // The reader clears the flags after use; without this the next check could not tell an old
    // mark from a new one.
    for (int k = 0; k < 3; ++k) {
        dirty.GetItem(k)->ClearDirty();
    }
    manual->UpdateOutputCurves(); // nothing changed: nothing marked
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(dirty.GetItem(k)->IsDirty()) << k;
    }
    Pass(*manual, SWahSettings().Set(kWahLoPeak, -6.0));
    manual->UpdateOutputCurves();
    EXPECT_TRUE(dirty.GetItem(0)->IsDirty());
    // Pass flags each parameter as changed, yet only LoPeak has a new value. The Hi curve stays
    // unmarked, so marking goes by what really changed and not by the flags.
    EXPECT_FALSE(dirty.GetItem(2)->IsDirty());
    EXPECT_NEAR(curves.GetValue(0).Evaluate(400.0), -6.0, 1e-9);
}

TEST(FennoWahTest, CurvesMatchThePeakingFormulaAcrossFrequencies) {
    auto wah = MakeWah(SWahSettings()
                           .Set(kWahHiPeak, 18.0)
                           .Set(kWahHiBW, 0.4)
                           .Set(kWahHiGain, -4.0)
                           .Set(kWahHiFreq, 3000.0));
    wah->UpdateOutputCurves();
    const auto& maximum = wah->GetOutputCurvesValues().GetValue(2);
    const double w0 = 3000.0 * 2.0 * M_PI / kRate;
    // Dividing by 40 gives the square root of the linear gain, about 2.82 for 18 dB; the formula
    // applies it twice, once in the numerator and once in the denominator.
    const double peak = std::pow(10.0, 18.0 / 40.0);
    // The formula takes half the bandwidth, so HiBW 0.4 appears as 0.2.
    const double alpha = std::sin(w0) * 0.2;
    // Steps by a constant ratio, giving 21 points from 30 Hz to about 16.3 kHz, evenly spread on a
    // logarithmic axis.
    for (double f = 30.0; f < 20000.0; f *= 1.37) {
        // |H| of the cookbook peaking filter, written out, times the output gain.
        const double v = 2.0 * M_PI * f / kRate;
        const double cw = std::cos(w0);
        const std::complex<double> z = std::polar(1.0, -v);
        const std::complex<double> num =
            (1.0 + alpha * peak) - 2.0 * cw * z + (1.0 - alpha * peak) * z * z;
        const std::complex<double> den =
            (1.0 + alpha / peak) - 2.0 * cw * z + (1.0 - alpha / peak) * z * z;
        const double expected = 20.0 * std::log10(std::abs(num / den)) - 4.0;
        ASSERT_NEAR(maximum.Evaluate(f), expected, 1e-8) << f;
    }
}

TEST(FennoWahTest, TailSizeFollowsTheRelease) {
    // In auto mode the tail is 66150 samples, which is 1.5 s at 44100 Hz; without it the tail
    // stays below 1000 samples, about 23 ms.
    EXPECT_EQ(MakeWah(SWahSettings().Set(kWahAutoMode, 1.0))->GetTailSize(), 66150);
    EXPECT_LT(MakeWah(SWahSettings())->GetTailSize(), 1000);
}

TEST(FennoWahTest, CloneCopiesSettingsAndMemoriesButStartsTheModulationAfresh) {
    auto wah = MakeWah(SWahSettings(Envelope()).Set(kWahAutoType, 1.0).Set(kWahRate, 3.0));
    SBuffers b = MakeBuffers(2, 2, 1000);
    Process(*wah, b, {1000});
    const std::unique_ptr<IFilter> clone(wah->Clone());
    // A cast to a reference throws if the clone is of another type, so a wrong clone fails the
    // test here and not through a null pointer.
    const auto& copy = dynamic_cast<const CFennoWah&>(*clone);
    EXPECT_EQ(copy.GetInputParamsInfo().GetCount(), 22);
    EXPECT_EQ(copy.GetProcessInfo()->GetIOConfigurations().GetCount(), 2);
    EXPECT_EQ(copy.GetDSP().GetFilter().GetMemory(1).y1, wah->GetDSP().GetFilter().GetMemory(1).y1);
    // The source's phase must have moved, or the zero phase of the clone would prove nothing.
    EXPECT_NE(wah->GetDSP().GetLFOs().GetLFO1().GetPhase(), 0.0);
    EXPECT_EQ(copy.GetDSP().GetLFOs().GetLFO1().GetPhase(), 0.0);
    EXPECT_EQ(copy.GetDSP().GetEnvelopeFollower().envelope, 0.0);
    EXPECT_TRUE(copy.GetDSP().IsAutoMode());
}

TEST(FennoWahTest, ProcessingNeverAllocates) {
    auto wah = MakeWah(SWahSettings(Envelope()).Set(kWahAutoType, 1.0));
    CFilterPropertiesVariations variations;
    variations.ResetToDefaults(*wah, 1);
    variations.GetEndSnapshot().GetParamValues().SetValue(kWahPosition, 80.0);
    variations.GetEndSnapshot().GetDirtyFlags(0).GetItem(kWahPosition)->SetDirty();
    variations.ComputeVariations(512, nullptr, nullptr);
    SBuffers b = MakeBuffers(2, 2, 512);
    // The streams are set up by hand because the Process helper grows vectors for each block, and
    // those allocations would be counted too.
    CAudioStream in[2] = {{b.in[0].data(), 512, 0, 1, false}, {b.in[1].data(), 512, 0, 1, false}};
    CAudioStream out[2] = {{b.out[0].data(), 512, 0, 1, false},
                           {b.out[1].data(), 512, 0, 1, false}};
    CAudioStreams inputs(2, in, false);
    CAudioStreams outputs(2, out, false);
    CAudioProcessData data;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.samplesCount = 512;
    // Created after the buffers, streams and variations, so that the count covers the filter's
    // calls and not the preparation.
    Tovik::Testing::CAllocationCounter counter;
    data.variations = &variations;
    wah->Process(data); // ramping, frame by frame
    data.variations = nullptr;
    wah->Process(data); // still, in chunks
    wah->ProcessSilence(data);
    wah->UpdateOutputParams();
    wah->UpdateOutputCurves();
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
