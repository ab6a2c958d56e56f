// The VST2 audio processor over the VST2-shaped test plug-ins, hosted with a host callback that
// forwards the plug-ins' queries to it.

#include "HostedTestBlock.h"
#include "VSTTestHost.h"
#include "support/AllocationCounter.h"
#include "support/FunctionCommand.h"
#include "support/LockCounter.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/pluginhost/vst/VSTMIDITarget.h"
#include "core/EventProvider.h"
#include "system/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using Tovik::Audio::DSP::CAudioInitSettings;
using Tovik::Audio::MIDI::CMIDIEvent;
using Tovik::Audio::VSTHost::CVSTAudioProcessor;
using Tovik::Testing::CVstHostedPlugin;
using Tovik::Testing::CVstTestBlock;
namespace Vst2 = Tovik::Testing::Vst2;

// The one channel count goes to the inputs and the outputs alike. The default of -1 asks for no
// particular count; the tests that leave it process blocks with two output channels.
CAudioInitSettings VstProcessorSettings(int maxBlockSize, int channels = -1) {
    CAudioInitSettings settings;
    settings.maxBlockSize = maxBlockSize;
    settings.inputChannels = channels;
    settings.outputChannels = channels;
    return settings;
}

// Keeps the order of the calls, so the result shows how a block was cut: one entry for each slice,
// and an empty list when the plug-in was not asked to process at all.
std::vector<VstIntPtr> VstProcessedLengths(const std::vector<Vst2::SCall>& log) {
    std::vector<VstIntPtr> lengths;
    for (const Vst2::SCall& call : CVstHostedPlugin::Calls(log, Vst2::kCallProcessReplacing))
        lengths.push_back(call.value);
    return lengths;
}

// A host-driven clock for the time information's nanoseconds.
class CVstTestClock : public Tovik::System::IClock {
public:
    // Counter and frequency together make 5000 / 1000 = 5 seconds, which the time information must
    // report as 5.0e9 nanoseconds.
    long long GetCounter() const noexcept override { return 5000; }
    long long GetFrequency() const noexcept override { return 1000; }
};

TEST(VSTAudioProcessor, TailAnswersAndInitArrangements) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    // The pin counts are set before Open, so the processor finds four inputs and four outputs, and
    // the names "In 2" and "Out 4" exist.
    host.Control(Vst2::kControlPins, 4, 4);
    CVSTAudioProcessor& processor = host.Open();
    // In VST2 an answer of 0 means that the plug-in does not tell its tail and 1 means that it has
    // none, so these become -1 and 0; other lengths pass unchanged. The answer changes while the
    // processor is open, so GetTailSize must not keep an earlier one.
    for (const auto& [answer, tail] : {std::pair{0, -1}, {1, 0}, {300, 300}}) {
        host.Control(Vst2::kControlTailAnswer, 0, answer);
        EXPECT_EQ(processor.GetTailSize(), tail) << answer;
    }
    EXPECT_STREQ(processor.GetProcessInfo()->GetInputs().GetItem(1)->GetName(), "In 2");
    EXPECT_STREQ(processor.GetProcessInfo()->GetOutputs().GetItem(3)->GetName(), "Out 4");

    // Only one and two channels have a named arrangement here. Three fall back to the user-defined
    // type, where the channel count alone tells the plug-in the width.
    const std::pair<int, VstInt32> arrangements[] = {{0, kSpeakerArrEmpty},
                                                     {1, kSpeakerArrMono},
                                                     {2, kSpeakerArrStereo},
                                                     {3, kSpeakerArrUserDefined}};
    for (const auto& [channels, type] : arrangements) {
        SCOPED_TRACE(channels);
        // Dropping the earlier calls leaves just those of the Init below, so the count of one
        // shows that each Init announces the arrangement exactly once.
        host.TakeLog();
        processor.Init(48000.0, VstProcessorSettings(256, channels));
        const auto calls = CVstHostedPlugin::Calls(host.TakeLog(), effSetSpeakerArrangement);
        ASSERT_EQ(calls.size(), 1u);
        // The four numbers are type and channel count for the inputs, then the same for the
        // outputs. Two channels give stereo, 2, stereo, 2.
        EXPECT_EQ(calls[0].arrangement, (std::vector<VstInt32>{type, channels, type, channels}));
        EXPECT_EQ(processor.GetCurrentIOConfiguration()->GetInputs().GetCount(), channels);
        EXPECT_EQ(processor.GetCurrentIOConfiguration()->GetOutputs().GetCount(), channels);
    }
    EXPECT_EQ(processor.GetSampleRate(), 48000.0);
    EXPECT_EQ(processor.GetBlockSize(), 256);
}

TEST(VSTAudioProcessor, BlocksAreCutToTheAnnouncedSize) {
    struct SCase {
        int maxBlockSize;
        int n;
        std::vector<VstIntPtr> lengths;
    };
    // A maximum of 0 falls back to 1024, so 3000 samples go out as 1024 + 1024 + 952. With 512
    // announced, 700 samples become 512 + 188, while 64 fit in a single call.
    const SCase cases[] = {{0, 3000, {1024, 1024, 952}}, {512, 700, {512, 188}}, {512, 64, {64}}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.n);
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(44100.0, VstProcessorSettings(test.maxBlockSize));
        // Taking the log here also empties it, so the lengths compared further down come from
        // Process alone.
        const auto sizes = CVstHostedPlugin::Calls(host.TakeLog(), effSetBlockSize);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].value, test.maxBlockSize > 0 ? test.maxBlockSize : 1024);

        // Unity gain: every slice lands where it belongs, in place and through a copy.
        CVstTestBlock block(2, 2, test.n, 1, 2);
        {
            // The inner scope holds nothing but Process. The block is built before it and the log
            // is read after it, as both may allocate.
            Tovik::Testing::CAllocationCounter allocations;
            processor.Process(block.data);
            EXPECT_EQ(allocations.GetCount(), 0u);
        }
        EXPECT_EQ(VstProcessedLengths(host.TakeLog()), test.lengths);
        // Input channel c holds 1000 * c + i at sample i. For 3000 samples the three positions are
        // 0, 1500 and 2999, one in each slice, so a slice written at a wrong offset shows as a
        // wrong value.
        for (int i : {0, test.n / 2, test.n - 1}) {
            EXPECT_EQ(block.Out(0, i), static_cast<float>(i));
            EXPECT_EQ(block.Out(1, i), static_cast<float>(1000 + i));
        }
    }
}

TEST(VSTAudioProcessor, HostInputsFeedThePluginInputs) {
    struct SCase {
        const char* what;
        int inputs;
        int inStep;
        float left, right; // outputs at sample 5
    };
    // With the ramp of the test block, sample 5 is 5 on the left and 1005 on the right. A single
    // input must reach both plug-in inputs, hence 5 twice, and without inputs the plug-in must
    // read silence and not old buffer contents.
    const SCase cases[] = {
        {"stereo, in place", 2, 1, 5.0f, 1005.0f},
        {"interleaved, copied", 2, 2, 5.0f, 1005.0f},
        {"mono feeds both", 1, 1, 5.0f, 5.0f},
        {"missing inputs are silent", 0, 1, 0.0f, 0.0f},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(44100.0, VstProcessorSettings(64));
        CVstTestBlock block(test.inputs, 2, 16, test.inStep);
        processor.Process(block.data);
        EXPECT_EQ(block.Out(0, 5), test.left);
        EXPECT_EQ(block.Out(1, 5), test.right);
    }
}

// The two scopes are the two ways to bypass. A plug-in that does not claim the feature is skipped
// and its input delayed by its latency; one that answers "bypass" is told about it and goes on
// processing.
TEST(VSTAudioProcessor, BypassDelaysTheInputOrTellsThePlugin) {
    {
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        // The latency has to be set before Init, which prepares the delay for it.
        host.Control(Vst2::kControlLatency, 0, 3);
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(44100.0, VstProcessorSettings(64));
        int changes = 0;
        Tovik::Testing::CFunctionCommand counter([&] { ++changes; });
        ASSERT_NE(processor.GetBypassChangedEvent(), nullptr);
        processor.GetBypassChangedEvent()->AddListener(&counter);
        processor.SetBypass(true);
        // The second call changes nothing and must not raise the event again.
        processor.SetBypass(true);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(processor.IsBypassed());
        host.TakeLog();

        CVstTestBlock block(2, 2, 16);
        block.AddMIDI({0x90, 60, 100});
        processor.Process(block.data);
        // While bypassed the plug-in gets no processing call; the processor produces the output
        // itself.
        EXPECT_TRUE(VstProcessedLengths(host.TakeLog()).empty());
        // With a delay of 3 samples, outputs 0 to 2 are silent and output 3 is input sample 0,
        // whose value is 0 as well. Output 4 is therefore 1, and output 15 on the right is 1000 +
        // 12.
        EXPECT_EQ(block.Out(0, 2), 0.0f);
        EXPECT_EQ(block.Out(0, 3), 0.0f);
        EXPECT_EQ(block.Out(0, 4), 1.0f);
        EXPECT_EQ(block.Out(1, 15), 1012.0f);
        // MIDI is not swallowed by the bypass: the note given to the block comes out at its
        // target.
        EXPECT_EQ(block.midiOut.GetEvents().GetCount(), 1);

        // A larger latency without a new Init keeps the prepared one.
        host.Control(Vst2::kControlLatency, 0, 9);
        CVstTestBlock next(2, 2, 16);
        {
            Tovik::Testing::CAllocationCounter allocations;
            processor.Process(next.data);
            EXPECT_EQ(allocations.GetCount(), 0u);
        }
        // The first block ended 3 samples behind, at input sample 16 - 3 = 13. A delay of 9 would
        // have given 7 here.
        EXPECT_EQ(next.Out(0, 0), 13.0f); // where the first block left off
        // The counter is destroyed before the host, so it has to leave the event while both still
        // exist.
        processor.GetBypassChangedEvent()->RemoveListener(&counter);
    }
    {
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        host.Control(Vst2::kControlCanDo, 0, 1, "bypass");
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(44100.0, VstProcessorSettings(64));
        // No event is offered when the plug-in handles the bypass.
        EXPECT_EQ(processor.GetBypassChangedEvent(), nullptr);
        host.TakeLog();
        processor.SetBypass(true);
        processor.SetBypass(true);
        const auto calls = CVstHostedPlugin::Calls(host.TakeLog(), effSetBypass);
        // Both calls reach the plug-in, although the second repeats the state: unlike the event
        // above, the forwarding does not filter.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].value, 1);
        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        EXPECT_EQ(VstProcessedLengths(host.TakeLog()), (std::vector<VstIntPtr>{16}));
    }
}

TEST(VSTAudioProcessor, SystemExclusiveIsGatheredAcrossEventsAndBlocks) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    CVSTAudioProcessor& processor = host.Open();
    processor.Init(44100.0, VstProcessorSettings(64));
    host.TakeLog();
    // One message of ten bytes in pieces of 4, 4 and 2, each in a block of its own. Nothing may
    // reach the plug-in before the piece with the closing 0xF7.
    const std::vector<std::vector<std::uint8_t>> parts{{0xF0, 1, 2, 3}, {4, 5, 6, 7}, {8, 0xF7}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        CVstTestBlock block(2, 2, 8);
        block.AddMIDI(parts[i], 2.0);
        processor.Process(block.data);
        const auto calls = CVstHostedPlugin::Calls(host.TakeLog(), effProcessEvents);
        if (i + 1 < parts.size()) {
            EXPECT_TRUE(calls.empty()) << i;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].events.size(), 1u);
        EXPECT_EQ(calls[0].events[0].type, kVstSysExType);
        // The gathered message carries the time of an event inside the block that sends it, here
        // sample 2.
        EXPECT_EQ(calls[0].events[0].deltaFrames, 2);
        EXPECT_EQ(calls[0].events[0].bytes,
                  (std::vector<unsigned char>{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7}));
    }

    // At most 32000 events reach the plug-in in a block.
    CVstTestBlock block(2, 2, 8);
    for (int i = 0; i < CVSTAudioProcessor::kMaxEvents + 1; ++i)
        block.AddMIDI({0x90, 60, 1});
    processor.Process(block.data);
    const auto calls = CVstHostedPlugin::Calls(host.TakeLog(), effProcessEvents);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].events.size(), static_cast<std::size_t>(CVSTAudioProcessor::kMaxEvents));
}

TEST(VSTAudioProcessor, MIDITargetRefusesWhatItCannotHoldWithoutGrowing) {
    using TovikExt::VSTPlugin::VSTUtils::CVSTMIDITarget;
    // Each slot points to a record of the system-exclusive type, so that such a message can be
    // written into it. The records and the list memory must outlive the target, which keeps
    // working on them.
    std::vector<VstMidiSysexEvent> records(4);
    std::vector<std::byte> memory(offsetof(VstEvents, events) + 4 * sizeof(VstEvent*));
    // VstEvents declares room for two pointers only, so the size is counted from the offset of the
    // array plus four pointers.
    auto* events = reinterpret_cast<VstEvents*>(memory.data());
    for (int i = 0; i < 4; ++i)
        EventSlots(*events)[i] = reinterpret_cast<VstEvent*>(&records[static_cast<std::size_t>(i)]);
    events->numEvents = 0;
    CVSTMIDITarget target(events);
    // The result tells whether the target coped with the event, not whether it was stored: data
    // dropped on purpose also gives true.
    auto send = [&](std::vector<std::uint8_t> bytes) {
        CMIDIEvent event;
        event.SetSize(static_cast<int>(bytes.size()));
        std::memcpy(event.GetBytes(), bytes.data(), bytes.size());
        return target.SendEvent(event);
    };
    EXPECT_FALSE(send({0x90, 60, 1, 2})); // a channel message of 4 bytes
    EXPECT_TRUE(send({1, 2, 3}));         // system-exclusive data without its start: dropped
    EXPECT_EQ(events->numEvents, 0);
    // A message longer than its buffer is dropped; the next one is gathered again.
    EXPECT_TRUE(send({0xF0, 1, 2, 3}));
    // Four bytes are already gathered, so the step at i brings the total to i + 4, and the last
    // step passes the buffer size. The call stands before "&& all" so that every piece is sent
    // even after a refusal.
    bool all = true;
    for (int i = 4; i <= CVSTMIDITarget::kSysExBufferSize; i += 4)
        all = send({1, 2, 3, 4}) && all;
    EXPECT_FALSE(all);
    EXPECT_TRUE(send({0xF0, 0xF7}));
    ASSERT_EQ(events->numEvents, 1);
    // Two bytes show that nothing of the dropped long message is left in the new one.
    EXPECT_EQ(reinterpret_cast<VstMidiSysexEvent*>(events->events[0])->dumpBytes, 2);
    // Finished messages take one prepared buffer each until the block ends.
    for (int i = 1; i < CVSTMIDITarget::kSysExBuffers; ++i) {
        EXPECT_TRUE(send({0xF0, 0xF7}));
        events->numEvents = 1; // room in the small list
    }
    // The list still has free slots, so this refusal comes from the buffers alone. EndBlock then
    // empties the list and makes the buffers usable again.
    EXPECT_FALSE(send({0xF0, 0xF7}));
    target.EndBlock();
    EXPECT_EQ(events->numEvents, 0);
    EXPECT_TRUE(send({0xF0, 0xF7}));
}

TEST(VSTAudioProcessor, PluginMIDIReachesTheBlockTarget) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    CVSTAudioProcessor& processor = host.Open();
    processor.Init(44100.0, VstProcessorSettings(64));

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.deltaFrames = 4;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 64;
    VstMidiSysexEvent dump{};
    dump.type = kVstSysExType;
    char dumpBytes[6] = {char(0xF0), 1, 2, 3, 4, char(0xF7)};
    dump.sysexDump = dumpBytes;
    dump.dumpBytes = 6;
    // A dump without data or length. Like the null slot, it must be skipped, so the four entries
    // yield only the note and the dump.
    VstMidiSysexEvent empty{};
    empty.type = kVstSysExType;
    std::vector<std::byte> memory(offsetof(VstEvents, events) + 4 * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(memory.data());
    events->numEvents = 4;
    VstEvent** slots = events->events; // room for 4, past the 2 the record declares
    slots[0] = reinterpret_cast<VstEvent*>(&note);
    slots[1] = nullptr;
    slots[2] = reinterpret_cast<VstEvent*>(&empty);
    slots[3] = reinterpret_cast<VstEvent*>(&dump);

    // Between blocks, from this thread and from one of the plug-in's: kept for the next block.
    EXPECT_EQ(host.Control(Vst2::kControlSendMidi, 0, 0, events), 1);
    EXPECT_EQ(host.Control(Vst2::kControlSendMidiFromThread, 0, 0, events), 1);
    CVstTestBlock block(2, 2, 8);
    processor.Process(block.data);
    const auto& received = block.midiOut.GetEvents();
    // The six dump bytes arrive as {0xF0, 1, 2, 3} and {4, 0xF7}, so each sending makes three
    // events. The byte after the closing 0xF7 must read as 0.
    ASSERT_EQ(received.GetCount(), 6); // twice: the note and the dump in two pieces
    EXPECT_EQ(received.GetItem(0)->GetBytes()[1], 64);
    EXPECT_EQ(received.GetItem(0)->GetTime(), 4.0);
    EXPECT_EQ(received.GetItem(1)->GetBytes()[3], 3);
    EXPECT_EQ(received.GetItem(2)->GetBytes()[0], 4);
    EXPECT_EQ(received.GetItem(2)->GetBytes()[1], 0xF7);
    EXPECT_EQ(received.GetItem(2)->GetBytes()[2], 0);

    // From inside the plug-in's processing: straight to the block's target; without a target
    // the plug-in hears that nothing took them.
    host.Control(Vst2::kControlSendMidiInProcess, 0, 0, events);
    CVstTestBlock inside(2, 2, 8);
    processor.Process(inside.data);
    EXPECT_EQ(inside.midiOut.GetEvents().GetCount(), 3);
    // Events sent while the block has no target must not be kept for later. The sending is
    // switched off before the next block, so any event found there would be a leftover.
    CVstTestBlock noTarget(2, 2, 8);
    noTarget.data.midiOut = nullptr;
    processor.Process(noTarget.data);
    host.Control(Vst2::kControlSendMidiInProcess, 0, 0, nullptr);
    CVstTestBlock after(2, 2, 8);
    processor.Process(after.data);
    EXPECT_EQ(after.midiOut.GetEvents().GetCount(), 0);

    // What the plug-in's calls may not carry.
    events->numEvents = -1;
    EXPECT_FALSE(processor.ProcessPluginEvents(events));
    EXPECT_FALSE(processor.ProcessPluginEvents(nullptr));
}

TEST(VSTAudioProcessor, TimeInformationWithoutTransport) {
    CVstTestClock clock;
    // SetClock hands back the clock it replaces, kept for the restore at the end. The host lives
    // in the inner scope, so it is gone before the clock is switched back.
    Tovik::System::IClock* previous = Tovik::System::SetClock(&clock);
    {
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        CVSTAudioProcessor& processor = host.Open();
        processor.Init(48000.0, VstProcessorSettings(64));
        // The plug-in asks for the time in its first block; from then on every block fills it.
        CVstTestBlock block(2, 2, 8);
        processor.Process(block.data);
        processor.Process(block.data);
        const auto calls = CVstHostedPlugin::Calls(host.TakeLog(), Vst2::kCallProcessReplacing);
        ASSERT_EQ(calls.size(), 2u);
        ASSERT_TRUE(calls[1].hasTime);
        const VstTimeInfo& time = calls[1].time;
        // Without a transport the fields hold defaults: tempo 100, a 4/4 bar and position 0.
        EXPECT_EQ(time.tempo, 100.0);
        EXPECT_EQ(time.timeSigNumerator, 4);
        EXPECT_EQ(time.timeSigDenominator, 4);
        EXPECT_EQ(time.ppqPos, 0.0);
        EXPECT_EQ(time.sampleRate, 48000.0);
        EXPECT_EQ(time.nanoSeconds, 5.0e9);
        // The exact comparison also shows that no other flag is set, such as those for a valid
        // tempo or a playing transport, although the tempo field holds a value.
        EXPECT_EQ(time.flags, kVstNanosValid | kVstPpqPosValid | kVstBarsValid);
    }
    Tovik::System::SetClock(previous);
}

TEST(VSTAudioProcessor, MorePinsThanInitPreparedAreNotProcessedUntilTheNextInit) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    CVSTAudioProcessor& processor = host.Open();
    processor.Init(44100.0, VstProcessorSettings(64));
    // The pins grow from two to three after Init, so the prepared buffers no longer cover what the
    // plug-in would access.
    host.Control(Vst2::kControlPins, 3, 3);
    host.TakeLog();
    CVstTestBlock block(2, 2, 8);
    block.AddMIDI({0x90, 60, 100});
    {
        Tovik::Testing::CAllocationCounter allocations;
        processor.Process(block.data);
        EXPECT_EQ(allocations.GetCount(), 0u);
    }
    // The block is not handed to the plug-in. Its output is silence, where the input would have
    // given 3 at sample 3, and its MIDI still passes on.
    EXPECT_TRUE(VstProcessedLengths(host.TakeLog()).empty());
    EXPECT_EQ(block.Out(0, 3), 0.0f);
    EXPECT_EQ(block.midiOut.GetEvents().GetCount(), 1);

    // A new Init prepares for three pins, and a block of two channels is processed again.
    processor.Init(44100.0, VstProcessorSettings(64));
    CVstTestBlock next(2, 2, 8);
    processor.Process(next.data);
    EXPECT_EQ(VstProcessedLengths(host.TakeLog()), (std::vector<VstIntPtr>{8}));
    EXPECT_EQ(next.Out(1, 3), 1003.0f);
}

TEST(VSTAudioProcessor, ProcessNeitherAllocatesNorWaits) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    CVSTAudioProcessor& processor = host.Open();
    processor.Init(44100.0, VstProcessorSettings(64));
    std::atomic<int> changes = 0;
    std::atomic<int> gestures = 0;
    Tovik::Testing::CFunctionCommand changeCounter([&] { ++changes; });
    Tovik::Testing::CFunctionCommand gestureCounter([&] { ++gestures; });
    auto& param = *processor.GetParams()->GetItem(0);
    param.GetValueChangedEvent().AddListener(&changeCounter);
    param.GetBeginCaptureEvent().AddListener(&gestureCounter);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.midiData[0] = char(0x80);
    // Room for the two pointers that the record declares, of which one is used.
    std::vector<std::byte> memory(offsetof(VstEvents, events) + 2 * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(memory.data());
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&note);
    host.Control(Vst2::kControlQuiet, 0, 1);
    host.Control(Vst2::kControlAutomateInProcess, 0);
    host.Control(Vst2::kControlSendMidiInProcess, 0, 0, events);

    // 200 samples against an announced 64 make four slices: 64, 64, 64 and 8. The steps of 2 keep
    // both sides interleaved, so the path through the copies is measured too.
    CVstTestBlock block(2, 2, 200, 2, 2);
    block.AddMIDI({0x90, 60, 100}, 1.0);
    block.AddMIDI({0xF0, 1, 2, 0xF7}, 2.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Sent before the counters exist, so only the delivery of the kept event is measured, not
        // the work of the plug-in's thread.
        host.Control(Vst2::kControlSendMidiFromThread, 0, 0, events); // between blocks
        block.midiOut.Clear();
        Tovik::Testing::CAllocationCounter allocations;
        Tovik::Testing::CLockCounter locks;
        processor.Process(block.data);
        EXPECT_EQ(allocations.GetCount(), 0u);
        EXPECT_EQ(locks.GetCount(), 0u);
        EXPECT_EQ(block.midiOut.GetEvents().GetCount(), 1 + 4); // between blocks + 4 slices
    }
    // The plug-in moves parameter 0 once in each slice, so three rounds of four slices give 12
    // value changes and as many gestures.
    EXPECT_EQ(changes.load(), 3 * 4);
    EXPECT_EQ(gestures.load(), 3 * 4);
    // The plug-in holds a pointer to the event list, and the parameter to the listeners. All of
    // these are destroyed before the host, so they are detached first.
    host.Control(Vst2::kControlAutomateInProcess, -1);
    host.Control(Vst2::kControlSendMidiInProcess, 0, 0, nullptr);
    param.GetValueChangedEvent().RemoveListener(&changeCounter);
    param.GetBeginCaptureEvent().RemoveListener(&gestureCounter);
}

} // namespace
