// Framework MIDI to VST3 events and parameter points and back, and the process context filled
// from the transport and moved on chunk by chunk: plain functions over records, tested with the
// hosting support classes and never allocating.

#include "audio/pluginhost/vst3/VST3MIDIConversion.h"
#include "audio/dsp/midi/MIDIMessages.h"
#include "platform/vst/Vst3TableController.h"
#include "support/AllocationCounter.h"
#include "system/Clock.h"
#include "vst/vst3/EventList.h"
#include "vst/vst3/ParameterChanges.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;
namespace MIDI = Tovik::Audio::MIDI;
namespace Conv = TovikExt::VST3Plugin::VST3Utils;

// Builds a message from its bytes, with the time in samples from the start of the block. Bytes are
// given as int and cut to 8 bits, so they should lie in 0 to 255.
MIDI::CMIDIEvent Vst3MidiEvent(std::initializer_list<int> bytes, double time = 0.0) {
    MIDI::CMIDIEvent event;
    // The size is set before the bytes are written through GetBytes.
    event.SetSize(static_cast<int>(bytes.size()));
    int i = 0;
    for (int byte : bytes)
        event.GetBytes()[i++] = static_cast<std::uint8_t>(byte);
    event.SetTime(time);
    return event;
}

// The point list of one parameter's queue: (offset, value) pairs; empty when it has no queue.
std::vector<std::pair<int, double>> Vst3MidiPoints(Vst::ParameterChanges& changes,
                                                   Vst::ParamID id) {
    std::vector<std::pair<int, double>> points;
    // Goes through the queues by index and compares ids, because a queue's place depends on which
    // parameter got a point first.
    for (int q = 0; q < changes.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (queue->getParameterId() != id)
            continue;
        for (int p = 0; p < queue->getPointCount(); ++p) {
            Steinberg::int32 offset = 0;
            Vst::ParamValue value = 0;
            queue->getPoint(p, offset, value);
            points.emplace_back(offset, value);
        }
    }
    return points;
}

TEST(Vst3MIDIConversionTest, FrameworkMessagesBecomeVst3Events) {
    struct SCase {
        std::initializer_list<int> bytes;
        bool converted;
        Steinberg::uint16 type;
        int channel;
        // Numbers above 127 are VST3's own controllers: 128 is aftertouch, 129 pitch bend and 130
        // program change.
        int number;   // pitch or controller number
        double value; // velocity or pressure, or the controller's value
        // The second data byte, which matters for pitch bend: 0xE1, 0, 64 gives 0 as the low part
        // and 64 as the high part.
        int value2;
    };
    constexpr auto kOn = Vst::Event::kNoteOnEvent;
    constexpr auto kOff = Vst::Event::kNoteOffEvent;
    constexpr auto kCC = Vst::Event::kLegacyMIDICCOutEvent;
    // The upper half of the first byte is the kind of message and the lower half the channel
    // counted from 0: 0x92 is a note-on on channel index 2, and 0xAF is poly pressure on 15.
    const SCase cases[] = {
        {{0x92, 60, 0}, true, kOff, 2, 60, 0.0, 0}, // a note-on without velocity ends the note
        {{0x92, 60, 127}, true, kOn, 2, 60, 1.0, 0},
        {{0x80, 61, 64}, true, kOff, 0, 61, 64.0 / 127.0, 0},
        {{0xAF, 62, 127}, true, Vst::Event::kPolyPressureEvent, 15, 62, 1.0, 0},
        {{0xB2, 7, 100}, true, kCC, 2, 7, 100, 0},
        {{0xC0, 5, 0}, true, kCC, 0, 130, 5, 0},
        {{0xE1, 0, 64}, true, kCC, 1, 129, 0, 64},
        {{0xD0, 33, 0}, true, kCC, 0, 128, 33, 0},
        {{0xE0, 5}, false, 0, 0, 0, 0, 0}, // a pitch bend needs both bytes
        {{0xF8, 0, 0}, false, 0, 0, 0, 0, 0},
    };
    // Covers the whole loop, so building these short messages must not allocate either.
    Tovik::Testing::CAllocationCounter allocations;
    for (const SCase& c : cases) {
        Vst::Event event{};
        // Starts with a wrong bus, so the check for 0 shows that the conversion writes the field.
        event.busIndex = 9;
        const bool converted = Conv::ConvertMIDIToEvent(Vst3MidiEvent(c.bytes, 12.7), event);
        ASSERT_EQ(converted, c.converted) << std::hex << *c.bytes.begin();
        if (!converted)
            continue;
        EXPECT_EQ(event.busIndex, 0);
        // The time 12.7 is cut to the sample it falls in, not rounded to 13.
        EXPECT_EQ(event.sampleOffset, 12);
        ASSERT_EQ(event.type, c.type);
        if (c.type == kOn) {
            EXPECT_EQ(event.noteOn.channel, c.channel);
            EXPECT_EQ(event.noteOn.pitch, c.number);
            EXPECT_FLOAT_EQ(event.noteOn.velocity, static_cast<float>(c.value));
            // MIDI has no note ids; -1 tells the plug-in to go by channel and pitch.
            EXPECT_EQ(event.noteOn.noteId, -1);
        } else if (c.type == kOff) {
            EXPECT_EQ(event.noteOff.channel, c.channel);
            EXPECT_EQ(event.noteOff.pitch, c.number);
            EXPECT_FLOAT_EQ(event.noteOff.velocity, static_cast<float>(c.value));
            EXPECT_EQ(event.noteOff.noteId, -1);
        } else if (c.type == kCC) {
            EXPECT_EQ(event.midiCCOut.channel, c.channel);
            EXPECT_EQ(event.midiCCOut.controlNumber, c.number);
            EXPECT_EQ(event.midiCCOut.value, static_cast<int>(c.value));
            EXPECT_EQ(event.midiCCOut.value2, c.value2);
        } else {
            EXPECT_EQ(event.polyPressure.channel, c.channel);
            EXPECT_EQ(event.polyPressure.pitch, c.number);
            EXPECT_FLOAT_EQ(event.polyPressure.pressure, static_cast<float>(c.value));
        }
    }
    EXPECT_EQ(allocations.GetCount(), 0u);
}

// Controller 7 of channel index 2 on bus 0 is parameter 42; pitch bend of any channel is 50.
class CVst3MidiMapping : public Steinberg::FObjectWith<Vst::IMidiMapping> {
public:
    // The pitch bend rule looks at neither bus nor channel. For other controllers the answer is
    // kResultFalse and id stays untouched, so a caller must check the result before using it.
    Steinberg::tresult getMidiControllerAssignment(Steinberg::int32 bus, Steinberg::int16 channel,
                                                   Vst::CtrlNumber number,
                                                   Vst::ParamID& id) override {
        if (bus == 0 && channel == 2 && number == 7) {
            id = 42;
            return Steinberg::kResultOk;
        }
        if (number == Vst::kPitchBend) {
            id = 50;
            return Steinberg::kResultOk;
        }
        return Steinberg::kResultFalse;
    }
};

class Vst3MIDIInputTest : public testing::Test {
protected:
    Vst3MIDIInputTest() {
        // One entry for each of the 16 channels, holding the index of its program parameter; -1
        // means that the channel has none.
        m_programParams.fill(-1);
        m_programParams[1] = 3; // channel 2
        // The input record holds plain pointers to the fixture's members, so a test can change a
        // member, such as the program table, between two messages.
        m_input.controller = &m_controller;
        m_input.midiMapping = &m_mapping;
        m_input.eventBusCount = 1;
        m_input.programChangeParams = m_programParams.data();
        m_input.inputEvents = &m_events;
        m_input.inputParameterChanges = &m_changes;
        m_input.sysExTarget = &m_target;
    }

    // Index 3 is flagged as a program change and has 10 steps. Index 4 has the same steps without
    // the flag, which lets a test tell the two apart.
    Tovik::Testing::Vst3::CVst3TableController m_controller{
        10, std::vector<Tovik::Testing::Vst3::CVst3TableController::SParam>{
                {}, {}, {}, {Vst::ParameterInfo::kIsProgramChange, 10}, {0, 10}}};
    CVst3MidiMapping m_mapping;
    std::array<int, 16> m_programParams{};
    // The events and the parameter queues get room for 8 before a test begins to count
    // allocations.
    Vst::EventList m_events{8};
    Vst::ParameterChanges m_changes{8};
    Conv::CVST3MIDITarget m_target{&m_events};
    Conv::SVST3MIDIInput m_input;
};

TEST_F(Vst3MIDIInputTest, ControllersAndProgramsBecomeParameterPoints) {
    std::size_t allocations = 0;
    // Counts around the call alone, since reading the points back between the calls allocates. The
    // answer is true when a parameter point was added, so a note that goes to the event list gives
    // false as well.
    auto process = [&](const MIDI::CMIDIEvent& event) {
        Tovik::Testing::CAllocationCounter counter;
        const bool added = Conv::ProcessMIDIInput(m_input, event);
        allocations += counter.GetCount();
        return added;
    };
    EXPECT_TRUE(process(Vst3MidiEvent({0xB2, 7, 127}, 17.9)));
    // Channel index 3 has no assignment for controller 7, so no point is added.
    EXPECT_FALSE(process(Vst3MidiEvent({0xB3, 7, 127}, 18)));
    // The time 17.9 falls in sample 17, and 127 / 127 is 1.0.
    EXPECT_EQ(Vst3MidiPoints(m_changes, 42), (std::vector<std::pair<int, double>>{{17, 1.0}}));

    // Pitch bends 8191, -8192 and 0 at offsets 1, 2 and 3.
    for (const auto& [lsb, msb, offset] :
         {std::array{0x7F, 0x7F, 1}, std::array{0, 0, 2}, std::array{0, 0x40, 3}})
        EXPECT_TRUE(process(Vst3MidiEvent({0xE5, lsb, msb}, offset)));
    const auto bends = Vst3MidiPoints(m_changes, 50);
    ASSERT_EQ(bends.size(), 3u);
    EXPECT_DOUBLE_EQ(bends[0].second, 1.0);
    EXPECT_DOUBLE_EQ(bends[1].second, 0.0);
    // The two data bytes carry 7 bits each: 0x40 as the high one gives 64 * 128 = 8192 out of
    // 16383, slightly above one half.
    EXPECT_DOUBLE_EQ(bends[2].second, 8192.0 / 16383.0);

    // Program 5 of 10 steps on channel 2 is 0.5; 11 is beyond the parameter; channel 3 has none.
    EXPECT_TRUE(process(Vst3MidiEvent({0xC1, 5}, 4)));
    EXPECT_FALSE(process(Vst3MidiEvent({0xC1, 11}, 5)));
    EXPECT_FALSE(process(Vst3MidiEvent({0xC2, 5}, 6)));
    EXPECT_EQ(Vst3MidiPoints(m_changes, 1003), (std::vector<std::pair<int, double>>{{4, 0.5}}));
    // A program-change parameter the plug-in does not flag as one is left alone.
    m_programParams[1] = 4;
    EXPECT_FALSE(process(Vst3MidiEvent({0xC1, 5}, 7)));

    // Notes go to the events; without a MIDI mapping the controllers are dropped.
    EXPECT_FALSE(process(Vst3MidiEvent({0x90, 60, 100}, 8)));
    m_input.midiMapping = nullptr;
    EXPECT_FALSE(process(Vst3MidiEvent({0xB2, 7, 0}, 9)));
    // The note is the one event; the refused controllers and program changes were not turned into
    // events instead.
    EXPECT_EQ(m_events.getEventCount(), 1);
    EXPECT_EQ(Vst3MidiPoints(m_changes, 42).size(), 1u);
    EXPECT_EQ(allocations, 0u);
}

TEST_F(Vst3MIDIInputTest, SystemExclusiveIsGatheredIntoThePreparedBuffers) {
    Tovik::Testing::CAllocationCounter allocations;
    // A 10-byte message in three parts reaches the plug-in as one data event with its last part.
    EXPECT_TRUE(m_target.SendEvent(Vst3MidiEvent({0xF0, 1, 2, 3}, 1)));
    // The middle part has no status byte of its own. It is accepted and held, and the list stays
    // empty until a part ends with 0xF7.
    EXPECT_TRUE(m_target.SendEvent(Vst3MidiEvent({4, 5, 6, 7}, 2)));
    EXPECT_EQ(m_events.getEventCount(), 0);
    EXPECT_TRUE(m_target.SendEvent(Vst3MidiEvent({8, 0xF7}, 3)));
    ASSERT_EQ(m_events.getEventCount(), 1);
    Vst::Event event{};
    m_events.getEvent(0, event);
    EXPECT_EQ(event.type, Vst::Event::kDataEvent);
    // The event carries the offset of the closing part, 3, not that of the opening one.
    EXPECT_EQ(event.sampleOffset, 3);
    // The parts have 4, 4 and 2 bytes, and the opening 0xF0 and the closing 0xF7 are counted in.
    ASSERT_EQ(event.data.size, 10u);
    EXPECT_EQ(event.data.bytes[0], 0xF0);
    EXPECT_EQ(event.data.bytes[9], 0xF7);
    // Data without an opening 0xF0 is refused.
    EXPECT_FALSE(m_target.SendEvent(Vst3MidiEvent({1, 2, 0xF7})));

    // A message longer than a prepared buffer is refused whole.
    m_target.EndBlock();
    // Cleared together with the block, because a data event points to its bytes and the buffers
    // may now be filled again.
    m_events.clear();
    EXPECT_TRUE(m_target.SendEvent(Vst3MidiEvent({0xF0, 0, 0, 0})));
    bool refused = false;
    // The parts would add up to 4 + 1100 * 4 = 4404 bytes; the test asks that one is refused on
    // the way and leaves the exact limit open.
    for (int i = 0; i < 1100 && !refused; ++i)
        refused = !m_target.SendEvent(Vst3MidiEvent({1, 2, 3, 4}));
    EXPECT_TRUE(refused);
    // The closing part is refused too: after an overflow the message is not taken up again.
    EXPECT_FALSE(m_target.SendEvent(Vst3MidiEvent({0xF7})));

    EXPECT_EQ(allocations.GetCount(), 0u);
}

TEST(Vst3MIDISysExTest, TheBuffersOfABlockAreBounded) {
    // The 65th message of a block finds no buffer.
    Vst::EventList many(100);
    // The list has room for 100 events, so the refusal of the 65th message comes from the target's
    // own buffers.
    Conv::CVST3MIDITarget target(&many);
    Tovik::Testing::CAllocationCounter allocations;
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(target.SendEvent(Vst3MidiEvent({0xF0, i, 0xF7}))) << i;
    EXPECT_FALSE(target.SendEvent(Vst3MidiEvent({0xF0, 9, 0xF7})));
    // Ending the block frees the buffers, and the message refused before is then accepted.
    target.EndBlock();
    EXPECT_TRUE(target.SendEvent(Vst3MidiEvent({0xF0, 9, 0xF7})));
    EXPECT_EQ(allocations.GetCount(), 0u);

    // Without an event list every send fails.
    Conv::CVST3MIDITarget detached(nullptr);
    EXPECT_FALSE(detached.SendEvent(Vst3MidiEvent({0x90, 60, 100})));
}

// Keeps what reaches it in room made beforehand.
class CVst3MidiOutputSink : public MIDI::IMIDITarget {
public:
    // Room for 64 events is made before the counting starts; the test stores five, so the sink
    // itself adds no allocation.
    CVst3MidiOutputSink() { events.reserve(64); }
    bool SendEvent(const MIDI::IConstMIDIEvent& event) override {
        events.emplace_back(event);
        return true;
    }
    bool SendEvents(const MIDI::IConstMIDIEvents& list) override {
        return Tovik::Audio::PluginHost::SendEventsInOrder(*this, list);
    }
    std::vector<MIDI::CMIDIEvent> events;
};

TEST(Vst3MIDIOutputTest, PluginEventsBecomeFrameworkMIDI) {
    CVst3MidiOutputSink sink;
    Tovik::Testing::CAllocationCounter allocations;
    Vst::Event event{};
    event.sampleOffset = 7;
    event.type = Vst::Event::kLegacyMIDICCOutEvent;
    // The fields are controller number, channel, low part and high part: 64 * 128 + 0 = 8192 is
    // the centre, read back below as a bend of 0.
    event.midiCCOut = {Vst::kPitchBend, 0, 0, 64};
    Conv::SendOutputEvent(event, sink);
    event.type = Vst::Event::kNoteOnEvent;
    // The payloads of an event share one union, so the note is zeroed to remove the bytes of the
    // controller event.
    event.noteOn = {};
    event.noteOn.channel = 20; // beyond the MIDI channels: channel 1
    event.noteOn.pitch = 200;
    event.noteOn.velocity = 0.5f;
    Conv::SendOutputEvent(event, sink);

    const std::uint8_t sysEx[10] = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7};
    event.type = Vst::Event::kDataEvent;
    event.data = {10, Vst::DataEvent::kMidiSysEx, sysEx};
    Conv::SendOutputEvent(event, sink);
    // Claims the output cannot trust are not read.
    event.data = {70000, Vst::DataEvent::kMidiSysEx, sysEx};
    Conv::SendOutputEvent(event, sink);
    // A size of 10 with no bytes behind it.
    event.data = {10, Vst::DataEvent::kMidiSysEx, nullptr};
    Conv::SendOutputEvent(event, sink);
    EXPECT_EQ(allocations.GetCount(), 0u);

    // One bend, one note and three parts of the 10-byte message; the two bad claims add nothing.
    ASSERT_EQ(sink.events.size(), 5u);
    const MIDI::CMIDIEvent& bend = sink.events[0];
    EXPECT_EQ(bend.GetTime(), 7.0);
    EXPECT_EQ(MIDI::GetMIDIMessageType(bend), MIDI::kMIDIPitchBend);
    // Channels are counted from 1 here, so channel index 0 of the event reads as 1.
    EXPECT_EQ(MIDI::GetMIDIChannel(bend), 1);
    EXPECT_EQ(MIDI::GetMIDIPitchBend(bend), 0);
    const MIDI::CMIDIEvent& note = sink.events[1];
    EXPECT_EQ(note.GetSize(), 3);
    EXPECT_EQ(note.GetBytes()[0], 0x90);
    // Pitch 200 is held to the highest MIDI note, 127.
    EXPECT_EQ(note.GetBytes()[1], 127);
    // 0.5 * 127 is 63.5, which is rounded up to 64.
    EXPECT_EQ(note.GetBytes()[2], 64);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(sink.events[i].GetSize(), 4);
        for (int b = 0; b < 4; ++b) {
            // Finds the byte's place in the whole message: the last part, i = 4, covers 8 to 11,
            // where 8 and 9 are the end of the message and the other two bytes are zeros.
            const std::size_t at = (i - 2) * 4 + static_cast<std::size_t>(b);
            EXPECT_EQ(sink.events[i].GetBytes()[b], at < 10 ? sysEx[at] : 0) << i << " " << b;
        }
    }
}

// A transport of fixed answers.
class CVst3MidiTransport : public Tovik::Audio::DSP::ITransportInfo {
public:
    double GetTempo() const override { return tempo; }
    int GetTimeSigNumerator() const override { return numerator; }
    int GetTimeSigDenominator() const override { return denominator; }
    bool IsPlaying() const override { return true; }
    bool IsCycleActive() const override { return true; }
    bool IsRecording() const override { return false; }
    std::int64_t GetPositionInSamples() const override { return 96000; }
    double GetPositionInSeconds() const override { return 2.0; }
    double GetPositionInQuarterNotes() const override { return position; }
    double GetBarStartInQuarterNotes() const override { return barStart; }
    double GetCycleStartInQuarterNotes() const override { return 8.0; }
    double GetCycleEndInQuarterNotes() const override { return 16.0; }
    int GetSMPTEFrameRate() const override { return 3; }
    double GetSMPTEOffset() const override { return 0.5; }

    // The answers fit together at 48000 samples a second: 96000 samples are 2 seconds, and at 120
    // quarter notes a minute that is position 4, the start of a 4/4 bar.
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    double position = 4.0;
    double barStart = 4.0;
};

// 3.25 seconds on a clock of 1000 ticks a second.
class CVst3MidiClock : public Tovik::System::IClock {
public:
    long long GetCounter() const noexcept override { return 3250; }
    long long GetFrequency() const noexcept override { return 1000; }
};

TEST(Vst3ProcessContextTest, FilledFromTheTransportAndAdvancedChunkByChunk) {
    CVst3MidiClock clock;
    // The clock is a local object, so the previous one must be put back before the test returns.
    // The checks here are EXPECT ones, since a failed ASSERT would return early and leave it
    // installed.
    Tovik::System::IClock* previous = Tovik::System::SetClock(&clock);
    CVst3MidiTransport transport;
    Vst::ProcessContext context{};
    {
        Tovik::Testing::CAllocationCounter allocations;
        Conv::FillProcessContext(context, 48000.0, &transport);
        // 24000 samples are half a second, which is one quarter note at this tempo: the position
        // goes from 4 to 5 and the system time grows by 500000000 nanoseconds.
        Conv::AdvanceProcessContext(context, 24000);
        EXPECT_EQ(allocations.GetCount(), 0u);
    }
    using PC = Vst::ProcessContext;
    EXPECT_EQ(context.state, PC::kPlaying | PC::kCycleActive | PC::kCycleValid |
                                 PC::kSystemTimeValid | PC::kProjectTimeMusicValid |
                                 PC::kTempoValid | PC::kBarPositionValid | PC::kTimeSigValid);
    EXPECT_EQ(context.sampleRate, 48000.0);
    EXPECT_EQ(context.projectTimeSamples, 96000 + 24000);
    EXPECT_DOUBLE_EQ(context.projectTimeMusic, 5.0);
    // A 4/4 bar that starts at 4 lasts until 8, so position 5 is still inside it.
    EXPECT_EQ(context.barPositionMusic, 4.0);
    EXPECT_EQ(context.cycleStartMusic, 8.0);
    EXPECT_EQ(context.cycleEndMusic, 16.0);
    EXPECT_EQ(context.systemTime, 3'250'000'000LL + 500'000'000LL);
    // The continuous sample time is not filled in, and the state above has no flag for it.
    EXPECT_EQ(context.continousTimeSamples, 0);

    // 6/8: the transport counts quarter notes, so three chunks of a quarter note each meet the
    // host's next block (two quarter notes later) and cross the 3-quarter-note bar.
    transport.numerator = 6;
    transport.denominator = 8;
    transport.position = 2.0;
    transport.barStart = 0.0;
    Conv::FillProcessContext(context, 48000.0, &transport);
    // 6000 samples are an eighth of a second, a quarter of a quarter note, so four chunks move the
    // position from 2 to 3. A 6/8 bar is 6 * 4 / 8 = 3 quarter notes long, so the bar start moves
    // from 0 to 3.
    for (int chunk = 0; chunk < 4; ++chunk)
        Conv::AdvanceProcessContext(context, 6000);
    EXPECT_DOUBLE_EQ(context.projectTimeMusic, 3.0);
    EXPECT_DOUBLE_EQ(context.barPositionMusic, 3.0);

    // A bar start far behind the position is brought up in one step; an infinite position, a
    // chunk of no samples or a stopped transport leave the bars alone.
    transport.position = 4.0e12 + 1.0;
    Conv::FillProcessContext(context, 48000.0, &transport);
    {
        Tovik::Testing::CAllocationCounter allocations;
        Conv::AdvanceProcessContext(context, 1);
        EXPECT_EQ(allocations.GetCount(), 0u);
    }
    // The position has to lie within the bar, and the bar start has to be a multiple of 3. 4.0e12
    // + 1 leaves 2 when divided by 3, so the bar starts at 3999999999999.
    EXPECT_LE(context.barPositionMusic, context.projectTimeMusic);
    EXPECT_GT(context.barPositionMusic + 3.0, context.projectTimeMusic);
    EXPECT_EQ(std::fmod(context.barPositionMusic, 3.0), 0.0);

    transport.position = std::numeric_limits<double>::infinity();
    Conv::FillProcessContext(context, 48000.0, &transport);
    Conv::AdvanceProcessContext(context, 480);
    // No number of bars reaches infinity, so the bar start stays at the transport's 0.
    EXPECT_EQ(context.barPositionMusic, 0.0);

    // Without a transport the system time alone is valid, and the project position of the earlier
    // fills is reset to 0.
    Conv::FillProcessContext(context, 48000.0, nullptr);
    const Steinberg::int64 start = context.systemTime;
    Conv::AdvanceProcessContext(context, 0);
    EXPECT_EQ(context.systemTime, start);
    Conv::AdvanceProcessContext(context, 4800);
    EXPECT_EQ(context.state, PC::kSystemTimeValid);
    EXPECT_EQ(context.projectTimeSamples, 0);
    // The system time moves on even though nothing plays: 4800 / 48000 is a tenth of a second,
    // while the project position stays at 0.
    EXPECT_EQ(context.systemTime, start + 100'000'000);
    Tovik::System::SetClock(previous);
}

} // namespace
