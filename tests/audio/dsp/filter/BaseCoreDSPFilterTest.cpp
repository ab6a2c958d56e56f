/*
 * Checks the filter base class through a test filter that records which of its hooks ran. Init
 * settles the channels and clears the state, and parameters arrive from defaults or from flagged
 * properties. Blocks enter through Process when there is sound and through ProcessSilence when
 * there is none. Process restarts the tail; ProcessSilence uses it up, and after that skips the
 * filter and marks the outputs silent. The result of ProcessSilence tells whether the filter still
 * ran.
 */
#include "audio/dsp/filter/BaseCoreDSPFilter.h"

#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/streams/TestChannels.h"
#include "core/Collection.h"
#include "core/Dirty.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Tovik::Audio::DSP;
using Tovik::Testing::CAllocationCounter;
using Tovik::Testing::CChannels;
using Tovik::Testing::CTestFilter;
using Tovik::Testing::MakeBlock;

namespace {

using Calls = std::vector<int>;

// Entries past traceCount are not part of the record, so just the counted front is copied; tests
// can then compare whole call sequences.
Calls Trace(const CTestFilter& filter) {
    return Calls(filter.trace.begin(), filter.trace.begin() + filter.traceCount);
}

// A channel count of -1 leaves the choice to the filter's configuration, and an index of -1 picks
// the default one.
CAudioInitSettings Settings(int inputs, int outputs, int maxBlockSize = 512, int index = -1) {
    CAudioInitSettings settings;
    settings.inputChannels = inputs;
    settings.outputChannels = outputs;
    settings.maxBlockSize = maxBlockSize;
    settings.ioConfigurationIndex = index;
    return settings;
}

TEST(BaseCoreDSPFilterTest, InitSettlesChannelsAndTellsWhetherAnythingChanged) {
    CTestFilter filter(2, 2);
    filter.Init(44100, Settings(-1, -1));
    EXPECT_EQ(filter.GetInputChannels(), 2);
    EXPECT_EQ(filter.GetOutputChannels(), 2);
    EXPECT_TRUE(filter.lastChanged);
    // Four channels are cut to the two the filter has. The change flag looks at the settled
    // values, so asking for 4 instead of -1 with the same outcome counts as no change.
    filter.Init(44100, Settings(4, 4));
    EXPECT_EQ(filter.GetInputChannels(), 2);
    EXPECT_EQ(filter.GetOutputChannels(), 2);
    EXPECT_FALSE(filter.lastChanged);
    filter.Init(44100, Settings(4, 4, 256));
    EXPECT_TRUE(filter.lastChanged);
    filter.Init(48000, Settings(4, 4, 256));
    EXPECT_TRUE(filter.lastChanged);
    // A request below the configuration's count is taken as it is, and here it alone causes the
    // change.
    filter.Init(48000, Settings(1, 4, 256));
    EXPECT_TRUE(filter.lastChanged);
    EXPECT_EQ(filter.GetInputChannels(), 1);
    // Init always ends in a cleared state.
    EXPECT_EQ(Trace(filter).back(), CTestFilter::kCallClear);
}

TEST(BaseCoreDSPFilterTest, ANaNSampleRateCountsAsUnchanged) {
    CTestFilter filter;
    filter.Init(44100, Settings(-1, -1));
    // NaN is unequal to any number, so a plain != on the rate would report a change here. Nothing
    // else differs from the first Init.
    filter.Init(std::numeric_limits<double>::quiet_NaN(), Settings(-1, -1));
    EXPECT_FALSE(filter.lastChanged);
}

TEST(BaseCoreDSPFilterTest, ConfigurationIndexSelectsAnAlternativeOrTheDefault) {
    CTestFilter filter(2, 2);
    auto& alternatives = filter.ProcessInfo().GetIOConfigurations();
    alternatives.SetSize(2, false);
    alternatives[0] = CIOConfiguration(1, 1);
    alternatives[1] = CIOConfiguration(1, 2);
    // Index 1 is the second alternative, with 1 input and 2 outputs, and the requests of -1 take
    // their counts from it.
    filter.Init(44100, Settings(-1, -1, 512, 1));
    EXPECT_EQ(filter.GetCurrentIOConfiguration(), alternatives.GetItem(1));
    EXPECT_EQ(filter.GetInputChannels(), 1);
    EXPECT_EQ(filter.GetOutputChannels(), 2);
    // With two alternatives, 2 is the first index out of range, and the filter falls back to the
    // process info itself.
    filter.Init(44100, Settings(-1, -1, 512, 2));
    EXPECT_EQ(filter.GetCurrentIOConfiguration(), filter.GetProcessInfo());

    filter.hasProcessInfo = false;
    EXPECT_EQ(filter.GetCurrentIOConfiguration(), nullptr);
    // Without process info there is no configuration to take channels from, so -1 settles at 0.
    filter.Init(44100, Settings(-1, -1));
    EXPECT_EQ(filter.GetInputChannels(), 0);
}

TEST(BaseCoreDSPFilterTest, ResetToDefaultsPassesEveryDefaultOnce) {
    CTestFilter filter(2, 2, 3);
    CAudioInitSettings settings = Settings(-1, -1);
    settings.resetInputsToDefaults = true;
    filter.Init(44100, settings);
    EXPECT_EQ(filter.paramsCalls, 1);
    EXPECT_EQ(filter.lastParams[0], 1.0);
    EXPECT_EQ(filter.lastParams[1], 0.5);
    EXPECT_EQ(filter.lastParams[2], 1.0);
    // The defaults come after the filter's own initialisation and before the clear, and a single
    // call carries the three of them.
    EXPECT_EQ(Trace(filter),
              (Calls{CTestFilter::kCallInit, CTestFilter::kCallParams, CTestFilter::kCallClear}));

    // With no parameters the call is left out rather than made with an empty set.
    CTestFilter noParams(2, 2, 0);
    noParams.Init(44100, settings);
    EXPECT_EQ(noParams.paramsCalls, 0);
}

TEST(BaseCoreDSPFilterTest, SetInputParamsForwardsOnlyFlaggedParameters) {
    CTestFilter filter(2, 2, 1);
    filter.InputStringsInfo().SetSize(1, false);
    CFilterProperties properties;
    properties.InitFromFilterDefaults(filter);
    // The value is present but its flag is cleared, so the first SetInputParams passes nothing on:
    // the flag decides, not the value.
    properties.GetDirtyFlags(kKindParams).GetItem(0)->ClearDirty();
    filter.SetInputParams(properties);
    EXPECT_EQ(filter.paramsCalls, 0);
    properties.GetParamValues().SetValue(0, 3.0);
    properties.GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
    filter.SetInputParams(properties);
    EXPECT_EQ(filter.paramsCalls, 1);
    EXPECT_EQ(filter.gain, 3.0);
}

// The filter with a tail keeps processing silent blocks while the tail runs, counted from the
// last block with audio.
TEST(BaseCoreDSPFilterTest, SilentBlocksProcessWhileTheTailRuns) {
    CTestFilter filter;
    filter.SetTailSize(1000);
    filter.Init(44100, Settings(-1, -1));
    CChannels in(2, 512), out(2, 512);
    CAudioProcessData data = MakeBlock(&in, &out, 512);
    EXPECT_FALSE(filter.NeedsProcessingOnSilence(data)) << "no audio seen yet";
    filter.Process(data);
    EXPECT_FALSE(filter.IsSilent());
    // Two silent blocks of 512 run, starting at 0 and 512 in the tail, and a third would start at
    // 1024. The second still returns true although the tail of 1000 ends inside it. IsSilent
    // follows the path taken, so it turns true even while the filter runs.
    EXPECT_TRUE(filter.ProcessSilence(data));
    EXPECT_TRUE(filter.IsSilent());
    EXPECT_TRUE(filter.ProcessSilence(data));
    EXPECT_FALSE(filter.ProcessSilence(data)) << "1024 is not below 1000";
    filter.Process(data);
    EXPECT_TRUE(filter.ProcessSilence(data)) << "a block with audio restarts the tail";

    // An endless tail keeps processing, but only after audio was seen.
    filter.SetTailSize(-1);
    filter.Init(44100, Settings(-1, -1));
    // Init has forgotten the audio of the earlier blocks, so even an endless tail has nothing to
    // ring out.
    EXPECT_FALSE(filter.ProcessSilence(data));
    CAudioProcessData empty = data;
    empty.samplesCount = 0;
    filter.Process(empty);
    EXPECT_FALSE(filter.ProcessSilence(data)) << "an empty block is no audio";
    filter.Process(data);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(filter.ProcessSilence(data));
    }
}

// The tail ends on the same frame however the host cuts the audio: counted from the last
// sounding frame (not from the end of its block), and cut inside the block where it ends.
TEST(BaseCoreDSPFilterTest, TheTailEndsOnTheSameFrameForEveryBlocking) {
    constexpr int kFrames = 40;
    constexpr int kSounding = 13;
    constexpr int kTail = 10;
    // The sizes put two edges in different places: frame 13, where the sound stops, and frame 23,
    // where the tail ends. {40} holds both in one block and {12, 1, 27} cuts exactly at 13. With
    // {5, 3, 11, 2} the sound stops inside the block from 8 to 19, and the tail ends inside the
    // one from 21 to 26.
    const std::vector<std::vector<int>> patterns = {{1}, {7}, {40}, {5, 3, 11, 2}, {12, 1, 27}};
    for (const std::vector<int>& pattern : patterns) {
        CTestFilter filter(1, 1, 1);
        filter.SetTailSize(kTail);
        filter.Init(44100, Settings(-1, -1, kFrames));
        filter.offset = 0.5f; // visible wherever the filter runs
        std::vector<float> input(kFrames, 0.0f);
        std::fill_n(input.begin(), kSounding, 1.0f);
        // The marker -9 matches no expected value, so a frame that is neither written nor covered
        // by a silent flag shows up.
        std::vector<float> output(kFrames, -9.0f);
        int skipped = 0;
        for (int first = 0, next = 0; first < kFrames; ++next) {
            // The pattern repeats until the 40 frames are used up, and the last block is cut to
            // fit: with 7, the sixth block gets 40 - 35 = 5 frames.
            const int n =
                std::min(pattern[static_cast<std::size_t>(next) % pattern.size()], kFrames - first);
            CAudioStream in(input.data() + first, n, 0, 1, false);
            CAudioStream out(output.data() + first, n, 0, 1, false);
            CAudioStreams inputs(1, &in, false);
            CAudioStreams outputs(1, &out, false);
            CAudioProcessData data;
            data.inputs = &inputs;
            data.outputs = &outputs;
            data.samplesCount = n;
            // As a host adapter does: a block without sound takes the silent path.
            filter.lastSkip = 0;
            // A block that is silent in part, such as frames 8 to 18 with sound up to 12, still
            // goes to Process, so the end of the sound has to be found inside the block.
            if (AreAudioStreamsSilent(inputs, kSilenceThreshold))
                filter.ProcessSilence(data);
            else
                filter.Process(data);
            // The reset before the call matters here: a block without a skip would otherwise add
            // the number of an earlier one again.
            skipped += filter.lastSkip;
            if (out.IsSilent()) // the host reads a stream flagged silent as zeros
                std::fill_n(output.begin() + first, n, 0.0f);
            first += n;
        }
        for (int i = 0; i < kFrames; ++i) {
            // With the default gain of 1 and the offset of 0.5, sounding input gives 1 + 0.5 =
            // 1.5, the tail gives 0 + 0.5, and skipped frames are 0.
            const float expected = i < kSounding ? 1.5f : i < kSounding + kTail ? 0.5f : 0.0f;
            EXPECT_EQ(output[static_cast<std::size_t>(i)], expected)
                << "frame " << i << ", pattern starting " << pattern[0];
        }
        // Frames 23 to 39 are left over, so 40 - 13 - 10 = 17 are skipped whatever the blocking.
        EXPECT_EQ(skipped, kFrames - kSounding - kTail) << "pattern starting " << pattern[0];
    }
}

TEST(BaseCoreDSPFilterTest, SilenceIsProcessedForFiltersThatAlwaysRunOrTakeMIDI) {
    CTestFilter filter;
    filter.Init(44100, Settings(-1, -1));
    CChannels out(2, 4);
    CAudioProcessData data;
    data.outputs = &out;
    data.samplesCount = 4;
    Tovik::CoreUtilities::TCollection<
        Tovik::Audio::MIDI::CMIDIEvent, Tovik::Audio::MIDI::IConstMIDIEvent,
        Tovik::Containers::IConstVector<Tovik::Audio::MIDI::IConstMIDIEvent>>
        events(1);
    data.midiIn = &events;
    // An event in the block is not enough; the filter also has to accept MIDI.
    EXPECT_FALSE(filter.NeedsProcessingOnSilence(data));
    filter.acceptsMIDI = true;
    EXPECT_TRUE(filter.NeedsProcessingOnSilence(data));
    filter.acceptsMIDI = false;
    filter.alwaysNeeds = true;
    filter.offset = 0.5f;
    filter.ClearTrace();
    // data.inputs was left unset, so the input the filter sees in this call is supplied by the
    // base class.
    EXPECT_TRUE(filter.ProcessSilence(data));
    // The filter ran on a silent input vector of the configuration's width.
    EXPECT_EQ(Trace(filter), (Calls{CTestFilter::kCallBefore, CTestFilter::kCallBlock}));
    EXPECT_EQ(filter.lastInputsCount, 2);
    EXPECT_EQ(out.Get(1), (std::vector<float>(4, 0.5f)));
}

TEST(BaseCoreDSPFilterTest, SkippedSilenceGetsStartAndEndValuesAroundTheSkip) {
    CTestFilter filter;
    filter.Init(44100, Settings(-1, -1));
    CFilterPropertiesVariations variations;
    variations.ResetToDefaults(filter, 1);
    variations.Commit(true);
    variations.GetEndSnapshot().GetParamValues().SetValue(0, 2.0);
    variations.GetEndSnapshot().GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
    // With both snapshots flagged, one parameter call comes before the skip and one after it, and
    // the gain is left at the end value 2.
    variations.GetStartSnapshot().GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
    variations.ComputeVariations(8, nullptr, nullptr);

    // Starting from ones lets the test see that a skipped block is really overwritten with zeros,
    // besides its stream being flagged silent.
    CChannels out({{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}});
    CAudioProcessData data;
    data.outputs = &out;
    data.samplesCount = 8;
    data.variations = &variations;
    filter.ClearTrace();
    EXPECT_FALSE(filter.ProcessSilence(data));
    EXPECT_EQ(Trace(filter),
              (Calls{CTestFilter::kCallParams, CTestFilter::kCallSkip, CTestFilter::kCallParams}));
    EXPECT_EQ(filter.lastSkip, 8);
    EXPECT_EQ(filter.gain, 2.0);
    EXPECT_TRUE(out[0].IsSilent());
    EXPECT_EQ(out.Get(1), (std::vector<float>(8, 0.0f)));

    data.variations = nullptr;
    filter.ClearTrace();
    filter.ProcessSilence(data);
    EXPECT_EQ(Trace(filter), (Calls{CTestFilter::kCallSkip}));

    // Without outputs nothing runs, but the filter is marked silent.
    data.outputs = nullptr;
    filter.ClearTrace();
    EXPECT_FALSE(filter.ProcessSilence(data));
    EXPECT_EQ(filter.traceCount, 0);
    EXPECT_TRUE(filter.IsSilent());
}

TEST(BaseCoreDSPFilterTest, ProcessWithoutStreamsSkipsOnlyThePreparation) {
    CTestFilter filter;
    filter.Init(44100, Settings(-1, -1));
    CAudioProcessData data;
    data.samplesCount = 3;
    filter.ClearTrace();
    // In the test of filters that always run, kCallBefore comes ahead of kCallBlock. With no
    // streams that first call is missing, but the block call still comes.
    filter.Process(data);
    EXPECT_EQ(Trace(filter), (Calls{CTestFilter::kCallBlock}));
}

TEST(BaseCoreDSPFilterTest, BaseAnswersSharedEmptyOutputs) {
    CTestFilter a, b;
    EXPECT_EQ(a.FindOutputObject(kKindCurves, "eq"), -1);
    EXPECT_EQ(a.FindOutputObject(-3, nullptr), -1);
    EXPECT_EQ(a.GetOutputCurvesValues().GetCount(), 0);
    // Addresses are compared, not contents: two filters hand out the same empty object, and in the
    // next line so do two different getters.
    EXPECT_EQ(&a.GetOutputCurvesValues(), &b.GetOutputCurvesValues());
    EXPECT_EQ(&a.GetOutputStringsDirty(), &b.GetOutputPropertiesDirty());
    EXPECT_EQ(a.GetOutputParamsValues().GetCount(), 0);
    EXPECT_EQ(a.GetInternalDSPState(), nullptr);
    EXPECT_EQ(a.GetOutputDataSync(), nullptr);
}

TEST(BaseCoreDSPFilterTest, CloneCopiesDescriptionsAndSettings) {
    CTestFilter filter(2, 2, 3);
    filter.OutputCurvesInfo().SetSize(1, false);
    filter.SetLatency(7);
    filter.SetTailSize(11);
    // One output instead of the configuration's 2 lets the last check tell a copied setting from a
    // default.
    filter.Init(44100, Settings(-1, 1));
    std::unique_ptr<IFilter> clone(filter.Clone());
    ASSERT_EQ(clone->GetInputParamsInfo().GetCount(), 3);
    // The descriptions have to be separate objects, so that the clone does not depend on how long
    // the original lives.
    EXPECT_NE(clone->GetInputParamsInfo().GetItem(0), filter.GetInputParamsInfo().GetItem(0));
    EXPECT_STREQ(clone->GetInputParamsInfo().GetItem(0)->GetName(), "Gain");
    EXPECT_EQ(clone->GetInputParamsInfo().GetItem(2)->GetDefault(), 1.0);
    EXPECT_EQ(clone->GetOutputCurvesInfo().GetCount(), 1);
    EXPECT_EQ(clone->GetLatency(), 7);
    EXPECT_EQ(clone->GetTailSize(), 11);
    // The cast to a reference throws std::bad_cast if the clone does not derive from the base
    // class, which fails the test.
    EXPECT_EQ(dynamic_cast<CBaseCoreDSPFilter&>(*clone).GetOutputChannels(), 1);
}

TEST(BaseCoreDSPFilterTest, BlocksAllocateNothing) {
    CTestFilter filter;
    filter.SetTailSize(100);
    filter.Init(44100, Settings(-1, -1));
    CChannels in(2, 64), out(2, 64);
    CAudioProcessData data = MakeBlock(&in, &out, 64);
    // The counter starts after the setup, which may allocate. A tail of 100 outlasts one silent
    // block of 64 but not two, so the loop also covers a tail that ends within a block.
    CAllocationCounter counter;
    for (int i = 0; i < 4; ++i) {
        filter.Process(data);
        filter.ProcessSilence(data);
        filter.ProcessSilence(data);
    }
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
