/*
 * Checks how the bypass manager runs a filter block by block: enabled, bypassed and while fading
 * between the two. The fixture builds a test filter, initializes the manager with it and sends a
 * counting ramp through, so each output sample tells which input sample it came from. While
 * bypassed, the input is delayed by the filter's latency to keep its timing. Latency, busses and
 * the filter's switches are changed on the filter itself, and the manager has to notice them at
 * the next block. The remaining tests cover MIDI routing, direct processing and freedom from
 * allocations.
 */
#include "audio/dsp/bypass/FilterBypassManager.h"

#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/TestChannels.h"
#include "core/Collection.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tovik::Audio::DSP;
using Tovik::Audio::MIDI::CBufferMIDITarget;
using Tovik::Audio::MIDI::CMIDIEvent;
using Tovik::Audio::MIDI::IConstMIDIEvent;
using Tovik::Audio::MIDI::IConstMIDIEvents;
using Tovik::Testing::CAllocationCounter;
using Tovik::Testing::CChannels;
using Tovik::Testing::CTestFilter;
using Tovik::Testing::MakeBlock;

namespace {

using Samples = std::vector<float>;
using CEvents = Tovik::CoreUtilities::TCollection<CMIDIEvent, IConstMIDIEvent, IConstMIDIEvents>;

// A ramp 1, 2, 3, ... on every input channel (channel c adds 100 c), run through the manager in
// blocks of the given sizes; answers every output channel over the whole run.
class BlockProcessingTest : public ::testing::Test {
protected:
    // Latency and settings are in place before the manager sees the filter. The ramp restarts at
    // 1, so expected values do not depend on an earlier run in the same test. A crossfade time of
    // 10 at 48000 makes a full fade last about 480 samples.
    void Init(int latency, int inputs = 2, int outputs = 2) {
        filter = std::make_unique<CTestFilter>(inputs, outputs);
        filter->SetLatency(latency);
        filter->Init(48000, CAudioInitSettings{});
        m_time = 0;
        manager.SetCrossfadeTime(10);
        manager.Init(filter.get(), 48000, 64);
    }
    // Successive calls continue the ramp, because the time is a member: after Run({8}) the next
    // block starts with 9. Silent runs advance it as well.
    std::vector<Samples> Run(const std::vector<int>& blocks, bool silent = false) {
        const int inputs = filter->GetCurrentIOConfiguration()->GetInputs().GetCount();
        const int outputs = filter->GetCurrentIOConfiguration()->GetOutputs().GetCount();
        std::vector<Samples> result(outputs);
        for (int n : blocks) {
            CChannels in(inputs, n), out(outputs, n);
            for (int c = 0; c < inputs; ++c) {
                Samples ramp(n);
                for (int i = 0; i < n; ++i) {
                    // After 8 samples, the first sample on channel 1 is 8 + 0 + 1 + 100 = 109.
                    ramp[i] = silent ? 0.0f : static_cast<float>(m_time + i + 1 + 100 * c);
                }
                in.Set(c, ramp);
            }
            CAudioProcessData data = MakeBlock(&in, &out, n);
            if (silent) {
                manager.ProcessSilence(data);
            } else {
                manager.Process(data);
            }
            for (int c = 0; c < outputs; ++c) {
                const Samples got = out.Get(c);
                result[c].insert(result[c].end(), got.begin(), got.end());
            }
            m_time += n;
        }
        return result;
    }

    std::unique_ptr<CTestFilter> filter;
    CFilterBypassManager manager;

private:
    int m_time = 0;
};

// The first samples, as many as the latency, stay 0 and do not get the channel offset: nothing has
// arrived yet. With latency 5, index 5 holds the ramp's 1.
Samples Delayed(int latency, int count, float channelOffset = 0) {
    Samples samples(count);
    for (int i = latency; i < count; ++i) {
        samples[i] = static_cast<float>(i - latency + 1) + channelOffset;
    }
    return samples;
}

TEST_F(BlockProcessingTest, BypassedOutputIsTheInputDelayedByTheLatency) {
    // Each split adds up to 128 samples, so the same expectation serves all three.
    for (const std::vector<int>& blocks :
         {std::vector<int>{64, 64}, std::vector<int>(128, 1), std::vector<int>{7, 13, 1, 64, 43}}) {
        Init(5);
        // Set before the first block, the bypass applies at once. After a block has been
        // processed, the same call starts a fade.
        manager.SetBypass(true);
        const auto out = Run(blocks);
        EXPECT_EQ(out[0], Delayed(5, 128)) << blocks.size() << " blocks";
        EXPECT_EQ(out[1], Delayed(5, 128, 100)) << blocks.size() << " blocks";
    }
    // Without latency the dry signal is the input itself; enabled, the filter's output is heard.
    Init(0);
    manager.SetBypass(true);
    EXPECT_EQ(Run({8})[1], Delayed(0, 8, 100));
    Init(0);
    manager.SetBypass(false);
    filter->gain = 2.0;
    EXPECT_EQ(Run({2})[0], (Samples{2.0f, 4.0f}));
}

TEST_F(BlockProcessingTest, ALatencyChangeKeepsTheDelayedHistory) {
    Init(2);
    manager.SetBypass(true);
    Run({8});
    // No call tells the manager about the new latency; it reads it from the filter when the next
    // block runs.
    filter->SetLatency(4);
    const auto out = Run({8});
    // Samples 9..16 delayed by 4: 5..12, all from history that the lines kept.
    EXPECT_EQ(out[0], (Samples{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(manager.GetLatency(), 4);
    filter->SetLatency(14);
    const auto longer = Run({4});
    // The lines held samples 5..16; moved up under the longer latency, the older samples 3 and 4
    // they no longer have read as silence.
    EXPECT_EQ(longer[0], (Samples{0, 0, 5, 6}));
    // The step is negative on the way to bypass and about 1/480 in size. The latency of 14 is
    // shorter than the crossfade, so it does not affect the step.
    EXPECT_FLOAT_EQ(manager.GetMixStep(), -999.999952502551f / 480000.0f);
    filter->SetLatency(1000);
    Run({1});
    // A latency of 1000 exceeds the 480 samples of the crossfade, so the step becomes 1/1000.
    EXPECT_FLOAT_EQ(manager.GetMixStep(), -0.001f) << "the fade now lasts the latency";
}

TEST_F(BlockProcessingTest, DryChannelsFollowTheBusses) {
    // A mono input feeds both outputs.
    Init(3, 1, 2);
    // There is one dry channel for two outputs, so both must carry the same delayed ramp.
    manager.SetBypass(true);
    auto out = Run({16});
    EXPECT_EQ(out[0], Delayed(3, 16));
    EXPECT_EQ(out[1], Delayed(3, 16));

    // An input bus of two channels out of three: the third output is silenced.
    Init(0, 3, 3);
    // Changed after Init, so the channel assignment has to follow the filter's current busses.
    filter->ProcessInfo().GetInputBusses()[0] = CBusInfo(2, "Input", 0);
    out = Run({4});
    EXPECT_EQ(out[1], (Samples{101, 102, 103, 104}));
    EXPECT_EQ(out[2], (Samples{0, 0, 0, 0}));
}

TEST_F(BlockProcessingTest, BypassedFilterKeepsRunningOnSilence) {
    Init(0);
    filter->alwaysNeeds = true;
    // Given silence, the filter puts out this constant, which makes its share of the output
    // recognizable.
    filter->offset = 0.25f;
    manager.SetBypass(true);
    EXPECT_EQ(Run({2})[0], (Samples{1, 2})) << "the tail is dropped";
    EXPECT_EQ(filter->lastInputsCount, 2) << "the filter ran on silent inputs";
    filter->keepsTail = true;
    // The dry samples 3 and 4, each with the filter's 0.25 added.
    EXPECT_EQ(Run({2})[0], (Samples{3.25f, 4.25f})) << "the tail is heard on top";
}

TEST_F(BlockProcessingTest, SilenceDuringAFadeTowardsBypassMixesTheDelayedTail) {
    Init(4);
    filter->alwaysNeeds = true;
    filter->offset = 0.5f;
    // Fills the delay lines with 1 to 8. At latency 4 the next four delayed samples are 5 to 8,
    // although the new input is silent.
    Run({8});
    manager.SetBypass(true);
    const auto out = Run({4}, true);
    // (1 - m^2) * (input 5..8 delayed) + m * 0.5, with m falling from 1 by the step.
    const float step = 999.999952502551f / 480000.0f;
    // At the first sample m is 1, so only the filter's 0.5 is heard. At the second, m is about
    // 0.998, and 0.0042 * 6 + 0.499 gives about 0.524.
    float m = 1.0f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[0][i], (1.0f - m * m) * static_cast<float>(5 + i) + m * 0.5f) << i;
        m -= step;
    }
    EXPECT_TRUE(manager.IsFading());
    // 512 more samples, which is past the end of a fade of about 480.
    Run(std::vector<int>(8, 64), true);
    EXPECT_FALSE(manager.IsFading());
    // The mix has to stop at exactly 0, although the steps do not add up to a round 1.
    EXPECT_EQ(manager.GetMix(), 0.0f);
}

TEST_F(BlockProcessingTest, MIDIPassesABypassedFilterBy) {
    Init(0);
    filter->midiThru = true;
    CEvents events(2);
    CBufferMIDITarget target(8);
    CChannels in(2, 4), out(2, 4);
    CAudioProcessData data = MakeBlock(&in, &out, 4);
    data.midiIn = &events;
    data.midiOut = &target;

    // This enabled block also matters for what follows: it makes the later SetBypass start a fade.
    manager.Process(data);
    EXPECT_EQ(filter->lastBlock.midiIn, &events) << "enabled: untouched";
    EXPECT_EQ(filter->lastBlock.midiOut, &target);
    EXPECT_EQ(target.GetEvents().GetCount(), 0);

    manager.SetBypass(true); // fading towards bypass counts as bypassed
    ASSERT_TRUE(manager.IsFading());
    manager.Process(data);
    // Both events went straight to the caller's target, while the filter got none. It also gets a
    // different target, so its own output events do not mix with the ones passed by.
    EXPECT_EQ(target.GetEvents().GetCount(), 2);
    EXPECT_EQ(filter->lastMidiInCount, 0);
    EXPECT_NE(filter->lastBlock.midiOut, &target);

    // Without the filter's consent the events stay with the filter.
    filter->midiThru = false;
    manager.Process(data);
    // Still the 2 from the block before: nothing was added this time.
    EXPECT_EQ(target.GetEvents().GetCount(), 2);
    EXPECT_EQ(filter->lastBlock.midiIn, &events);
}

TEST_F(BlockProcessingTest, DirectProcessingTakesTheCallersRecord) {
    Init(3);
    // The filter now receives the caller's own record, with neither the delay nor the MIDI detour
    // in between.
    filter->wantsDirect = true;
    manager.SetBypass(true);
    CEvents events(1);
    CChannels in({{1, 2}, {3, 4}}), out(2, 2);
    CAudioProcessData data = MakeBlock(&in, &out, 2);
    data.midiIn = &events;
    filter->SetLatency(9);
    manager.Process(data);
    EXPECT_EQ(filter->lastBlock.inputs, &in);
    EXPECT_EQ(filter->lastBlock.midiIn, &events);
    // The input arrives unchanged and undelayed, although bypass is set and the latency is not 0.
    EXPECT_EQ(out.Get(1), (Samples{3, 4})) << "no bypass applied";
    EXPECT_EQ(manager.GetLatency(), 3) << "the latency is not read on this path";
}

TEST_F(BlockProcessingTest, BlocksAllocateNothingInAnyState) {
    Init(16);
    filter->alwaysNeeds = true;
    CFilterPropertiesVariations variations;
    variations.ResetToDefaults(*filter, 1);
    variations.Commit(true);
    CEvents events(3);
    CBufferMIDITarget target(64);
    filter->midiThru = true;
    CChannels in(2, 64), out(2, 64);
    CAudioProcessData data = MakeBlock(&in, &out, 64);
    data.midiIn = &events;
    data.midiOut = &target;
    data.variations = &variations;
    // One enabled block before counting starts, so that the first switch in the loop fades instead
    // of jumping.
    manager.Process(data);

    CAllocationCounter counter;
    int states = 0;
    for (int block = 0; block < 60; ++block) {
        // Switch every few blocks, so that blocks run enabled, bypassed and in both fades.
        if (block % 10 == 0) {
            // Passing the current enabled state toggles it. A fade takes about 480 samples, so
            // blocks of 64 finish it in 8, and 2 steady blocks remain before the next switch.
            manager.SetBypass(manager.IsEnabled());
        }
        // One bit per state: 1 for fading in, 2 for fading to bypass, 4 for steadily enabled and 8
        // for steadily bypassed. All four together make 0xF.
        states |= manager.IsFading() ? 1 << (manager.IsEnabled() ? 0 : 1)
                                     : 1 << (manager.IsEnabled() ? 2 : 3);
        // The value changes from block to block and is marked dirty, so the variations have real
        // work to do during the measurement.
        variations.GetEndSnapshot().GetParamValues().SetValue(0, 1.0 + block % 3);
        variations.GetEndSnapshot().GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
        variations.GetStartSnapshot().ClearDirtyFlags();
        variations.ComputeVariations(64, nullptr, nullptr);
        // Alternating blocks take both processing paths through each state.
        if (block % 2 == 0) {
            manager.Process(data);
        } else {
            manager.ProcessSilence(data);
        }
        variations.Commit(true);
        // The target was made for 64 events; with 3 passed by in a bypassed block, it would fill
        // up over the run if it were not emptied.
        target.Clear();
    }
    EXPECT_EQ(states, 0xF) << "every state was visited";
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
