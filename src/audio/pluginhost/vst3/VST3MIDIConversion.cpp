/*
 * Translates between the host's MIDI events and VST3 events, and keeps the musical and system time
 * handed to a plug-in. Input has two routes: CVST3MIDITarget::SendEvent puts all it can convert
 * into an event list, controllers included, while ProcessMIDIInput sends notes and poly pressure
 * there but turns controllers, bends, channel pressure and program changes into parameter points.
 * SysEx comes in parts, gathered by the target until the last one; SendOutputEvent goes the other
 * way and cuts it into parts again. FillProcessContext sets up the context that
 * AdvanceProcessContext then moves on from its own values.
 */
#include "audio/pluginhost/vst3/VST3MIDIConversion.h"

#include "audio/dsp/midi/MIDIMessages.h"
#include "system/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TovikExt::VST3Plugin::VST3Utils {

namespace Vst = Steinberg::Vst;
namespace MIDI = Tovik::Audio::MIDI;

namespace {

// A plug-in's data event claiming more than this is taken for garbage rather than read.
constexpr Steinberg::uint32 kVst3MaxOutputDataSize = 64 * 1024;

// The event's time as a sample offset: truncated; a time that is no number, negative or beyond
// the offsets of a block gives the nearest offset there is.
Steinberg::int32 Vst3SampleOffset(double time) {
    // Written as a negation so that NaN ends here too: time <= 0.0 would be false for it and let
    // it reach the cast.
    if (!(time > 0.0))
        return 0;
    // Must come before the cast, since converting a double beyond the range of int32 is undefined.
    if (time >= static_cast<double>(std::numeric_limits<Steinberg::int32>::max()))
        return std::numeric_limits<Steinberg::int32>::max();
    return static_cast<Steinberg::int32>(time);
}

// A 0..1 amount of the plug-in as a 7-bit MIDI value, rounded.
int Vst3SevenBit(float amount) {
    // Clamped before rounding, so the largest result is 127.5 cut to 127. An amount of 0.5 gives
    // 63.5, and with the added half 64.
    const double scaled = std::clamp(static_cast<double>(amount) * 127.0, 0.0, 127.0);
    return static_cast<int>(scaled + 0.5);
}

// Adds a point to the queue of id; whether it was taken.
bool Vst3AddPoint(Vst::IParameterChanges* changes, Vst::ParamID id, Steinberg::int32 offset,
                  double value) {
    if (changes == nullptr)
        return false;
    // The interface demands both index variables as outputs; their values are not used.
    Steinberg::int32 queueIndex = 0;
    Vst::IParamValueQueue* queue = changes->addParameterData(id, queueIndex);
    Steinberg::int32 pointIndex = 0;
    return queue != nullptr && queue->addPoint(offset, value, pointIndex) == Steinberg::kResultOk;
}

} // namespace

// ---- input ----

bool CVST3MIDITarget::SendEvent(const MIDI::IConstMIDIEvent& event) {
    // Tested before the gatherer sees the event, so no part of a SysEx message is collected while
    // there is no list to deliver it to.
    if (m_events == nullptr)
        return false;
    Vst::Event vstEvent{};
    if (!MIDI::IsMIDISysEx(event)) {
        return ConvertMIDIToEvent(event, vstEvent) &&
               m_events->addEvent(vstEvent) == Steinberg::kResultOk;
    }
    switch (m_sysEx.Add(event)) {
    case Tovik::Audio::PluginHost::CSysExGatherer::EResult::kDropped:
        return false;
    case Tovik::Audio::PluginHost::CSysExGatherer::EResult::kOpen:
        // Taken: the message reaches the plug-in with its last part. True on purpose, as the
        // VST2 target answers: SendEvents stops at the first refusal, and a false here would
        // drop the rest of the message and every later event of the block behind it.
        return true;
    case Tovik::Audio::PluginHost::CSysExGatherer::EResult::kFinished:
        break;
    }
    // The finished message gets the time of its last part; the times of the earlier parts are not
    // used.
    vstEvent.sampleOffset = Vst3SampleOffset(event.GetTime());
    vstEvent.type = Vst::Event::kDataEvent;
    vstEvent.data.size = static_cast<Steinberg::uint32>(m_sysEx.GetMessageSize());
    vstEvent.data.type = Vst::DataEvent::kMidiSysEx;
    // Only a pointer is set here: the bytes stay in the gatherer's buffer, which must keep them
    // while the event is in use.
    vstEvent.data.bytes = m_sysEx.GetMessage();
    return m_events->addEvent(vstEvent) == Steinberg::kResultOk;
}

// Returns false for a message with no counterpart. The event is reset even then, and a zeroed type
// equals kNoteOnEvent, so callers must check the result before they look at the type.
bool ConvertMIDIToEvent(const MIDI::IConstMIDIEvent& midi, Vst::Event& event) {
    event = Vst::Event{};
    event.sampleOffset = Vst3SampleOffset(midi.GetTime());
    // The MIDI helpers count channels from 1, VST3 from 0: channel 10 becomes 9.
    const auto channel = static_cast<Steinberg::int16>(MIDI::GetMIDIChannel(midi) - 1);
    const int data1 = MIDI::GetMIDIData1(midi);
    const int data2 = MIDI::GetMIDIData2(midi);
    constexpr float kToUnit = 1.0f / 127.0f;
    // Fills a controller event and returns true so that a case can return it directly. The control
    // number is unsigned because VST3 numbers pitch bend, aftertouch and program change from 128
    // up, beyond the 7-bit MIDI controllers.
    auto legacy = [&](int controlNumber, int value, int value2) {
        event.type = Vst::Event::kLegacyMIDICCOutEvent;
        event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
        event.midiCCOut.controlNumber = static_cast<Steinberg::uint8>(controlNumber);
        event.midiCCOut.value = static_cast<Steinberg::int8>(value);
        event.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
        return true;
    };
    switch (MIDI::GetMIDIMessageType(midi)) {
    case MIDI::kMIDINoteOn:
        // A note-on with velocity 0 means note-off in MIDI and must not start a note. Velocity 64
        // becomes about 0.504.
        if (data2 > 0) {
            event.type = Vst::Event::kNoteOnEvent;
            event.noteOn.channel = channel;
            event.noteOn.pitch = static_cast<Steinberg::int16>(data1);
            event.noteOn.velocity = static_cast<float>(data2) * kToUnit;
            // -1 tells the plug-in that the note has no identifier, so channel and pitch have to
            // identify it.
            event.noteOn.noteId = -1;
            return true;
        }
        // Reached with data2 at 0, so the note-off below gets velocity 0.0.
        [[fallthrough]];
    case MIDI::kMIDINoteOff:
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff.channel = channel;
        event.noteOff.pitch = static_cast<Steinberg::int16>(data1);
        event.noteOff.velocity = data2 > 0 ? static_cast<float>(data2) * kToUnit : 0.0f;
        event.noteOff.noteId = -1;
        return true;
    case MIDI::kMIDIPolyPressure:
        event.type = Vst::Event::kPolyPressureEvent;
        event.polyPressure.channel = channel;
        event.polyPressure.pitch = static_cast<Steinberg::int16>(data1);
        event.polyPressure.pressure = static_cast<float>(data2) * kToUnit;
        event.polyPressure.noteId = -1;
        return true;
    case MIDI::kMIDIControlChange:
        return legacy(data1, data2, 0);
    case MIDI::kMIDIProgramChange:
        return legacy(Vst::kCtrlProgramChange, data1, 0);
    case MIDI::kMIDIPitchBend:
        // The bytes are read directly below, so a message shorter than three bytes has to be
        // refused first.
        if (midi.GetSize() <= 2)
            return false;
        // Low seven bits first, then the high seven, the order in which SendOutputEvent puts them
        // back into a MIDI message.
        return legacy(Vst::kPitchBend, midi.GetBytes()[1], midi.GetBytes()[2]);
    case MIDI::kMIDIChannelPressure:
        return legacy(Vst::kAfterTouch, data1, 0);
    default:
        return false;
    }
}

// Returns true only when a parameter point was added. Events and SysEx that were delivered still
// give false, so the result says whether inputParameterChanges got something new, not whether the
// message was used.
bool ProcessMIDIInput(const SVST3MIDIInput& input, const MIDI::IConstMIDIEvent& midi) {
    if (MIDI::IsMIDISysEx(midi)) {
        if (input.sysExTarget != nullptr)
            input.sysExTarget->SendEvent(midi);
        return false;
    }
    Vst::Event event{};
    // The conversion also succeeds for controllers, pitch bend, channel pressure and program
    // changes, but as legacy events. The type test leaves those to the parameter route below.
    if (ConvertMIDIToEvent(midi, event) &&
        (event.type == Vst::Event::kNoteOnEvent || event.type == Vst::Event::kNoteOffEvent ||
         event.type == Vst::Event::kPolyPressureEvent)) {
        if (input.inputEvents != nullptr)
            input.inputEvents->addEvent(event);
        return false;
    }
    const int channel = MIDI::GetMIDIChannel(midi) - 1;
    const int data1 = MIDI::GetMIDIData1(midi);
    const Steinberg::int32 offset = Vst3SampleOffset(midi.GetTime());
    int controller = -1;
    double value = 0.0;
    switch (MIDI::GetMIDIMessageType(midi)) {
    case MIDI::kMIDIControlChange:
        if (data1 >= 0 && data1 < 128) {
            controller = data1;
            value = MIDI::GetMIDIData2(midi) / 127.0;
        }
        break;
    case MIDI::kMIDIPitchBend:
        controller = Vst::kPitchBend;
        // Shifts a bend centred on 0 into 0..1: -8192 gives 0.0, 0 gives 8192/16383 or about
        // 0.50003, and 8191 gives 1.0.
        value = MIDI::GetMIDIPitchBend(midi) * (1.0 / 16383.0) + 8192.0 / 16383.0;
        break;
    case MIDI::kMIDIChannelPressure:
        controller = Vst::kAfterTouch;
        value = data1 / 127.0;
        break;
    case MIDI::kMIDIProgramChange: {
        // The channel indexes programChangeParams, which therefore needs an entry for each of the
        // 16 channels. A negative entry means that the channel has no such parameter.
        if (input.controller == nullptr || input.programChangeParams == nullptr || channel < 0 ||
            channel > 15)
            return false;
        const int param = input.programChangeParams[channel];
        if (param < 0 || param >= input.controller->getParameterCount())
            return false;
        // The index alone is not enough: the plug-in must also mark the parameter as a program
        // change, or the program number would move some other setting.
        Vst::ParameterInfo info{};
        if (input.controller->getParameterInfo(param, info) != Steinberg::kResultOk ||
            (info.flags & Vst::ParameterInfo::kIsProgramChange) == 0)
            return false;
        // A parameter with stepCount steps has stepCount + 1 states, so the program number may
        // equal stepCount. With 127 steps, program 127 gives 1.0 and program 0 gives 0.0; a count
        // of 0 would divide by zero.
        if (info.stepCount <= 0 || data1 < 0 || data1 > info.stepCount)
            return false;
        return Vst3AddPoint(input.inputParameterChanges, info.id, offset,
                            static_cast<double>(data1) / info.stepCount);
    }
    default:
        return false;
    }
    // The controller is still -1 here when a control change had a number outside 0..127.
    if (controller < 0 || input.midiMapping == nullptr)
        return false;
    // Each event bus may map the controller to a parameter of its own, so all are asked. The point
    // is added before the old result is looked at; the other way round, the first success would
    // skip the remaining buses.
    bool added = false;
    for (int bus = 0; bus < input.eventBusCount; ++bus) {
        Vst::ParamID id = 0;
        if (input.midiMapping->getMidiControllerAssignment(
                bus, static_cast<Steinberg::int16>(channel),
                static_cast<Vst::CtrlNumber>(controller), id) == Steinberg::kResultOk)
            added = Vst3AddPoint(input.inputParameterChanges, id, offset, value) || added;
    }
    return added;
}

// ---- output ----

void SendOutputEvent(const Vst::Event& event, MIDI::IMIDITarget& target) {
    const double time = event.sampleOffset;
    if (event.type == Vst::Event::kDataEvent) {
        const Steinberg::uint32 size = event.data.size;
        if (event.data.bytes == nullptr || size == 0 || size > kVst3MaxOutputDataSize)
            return;
        // The last part is padded with zeros: six bytes become one full part and one with two
        // bytes and two zeros. The parts share one time, so their order alone keeps the message
        // together.
        for (Steinberg::uint32 start = 0; start < size; start += 4) {
            MIDI::CMIDIEvent chunk;
            chunk.SetSize(4);
            chunk.SetTime(time);
            for (Steinberg::uint32 i = 0; i < 4; ++i)
                chunk.GetBytes()[i] = start + i < size ? event.data.bytes[start + i] : 0;
            target.SendEvent(chunk);
        }
        return;
    }
    MIDI::CMIDIEvent midi;
    midi.SetSize(3);
    midi.SetTime(time);
    int channel = 0;
    // Reads channel by reference, so each case must set it before calling. A channel outside 0..15
    // is sent on MIDI channel 1.
    auto message = [&](int type, int data1, int data2) {
        MIDI::SetMIDIMessageType(midi, type);
        MIDI::SetMIDIChannel(midi, channel >= 0 && channel <= 15 ? channel + 1 : 1);
        MIDI::SetMIDIData1(midi, data1);
        MIDI::SetMIDIData2(midi, data2);
        target.SendEvent(midi);
    };
    auto pitch = [](int value) {
        return std::clamp(value, 0, 127);
    };
    switch (event.type) {
    case Vst::Event::kNoteOnEvent:
        channel = event.noteOn.channel;
        return message(MIDI::kMIDINoteOn, pitch(event.noteOn.pitch),
                       Vst3SevenBit(event.noteOn.velocity));
    case Vst::Event::kNoteOffEvent:
        channel = event.noteOff.channel;
        return message(MIDI::kMIDINoteOff, pitch(event.noteOff.pitch),
                       Vst3SevenBit(event.noteOff.velocity));
    case Vst::Event::kPolyPressureEvent:
        channel = event.polyPressure.channel;
        return message(MIDI::kMIDIPolyPressure, pitch(event.polyPressure.pitch),
                       Vst3SevenBit(event.polyPressure.pressure));
    case Vst::Event::kLegacyMIDICCOutEvent: {
        const Vst::LegacyMIDICCOutEvent& cc = event.midiCCOut;
        channel = cc.channel;
        // Numbers below 128 are true MIDI controllers; the ones above are VST3's own and each
        // needs its own message type.
        if (cc.controlNumber < 128)
            return message(MIDI::kMIDIControlChange, cc.controlNumber, cc.value);
        switch (cc.controlNumber) {
        case Vst::kAfterTouch:
            return message(MIDI::kMIDIChannelPressure, cc.value, 0);
        case Vst::kPitchBend:
            return message(MIDI::kMIDIPitchBend, cc.value, cc.value2);
        case Vst::kCtrlProgramChange:
            return message(MIDI::kMIDIProgramChange, cc.value, 0);
        // Here value is the pitch and value2 the pressure. ConvertMIDIToEvent does not produce
        // this form, as it has kPolyPressureEvent for it.
        case Vst::kCtrlPolyPressure:
            return message(MIDI::kMIDIPolyPressure, cc.value, cc.value2);
        default:
            return;
        }
    }
    default:
        return;
    }
}

// ---- process context ----

void FillProcessContext(Vst::ProcessContext& context, double sampleRate,
                        const Tovik::Audio::DSP::ITransportInfo* transport) {
    // Clears flags and positions of an earlier call. Without a transport, the sample rate and the
    // system time are all that is filled in.
    context = Vst::ProcessContext{};
    context.sampleRate = sampleRate;
    if (transport != nullptr) {
        // The flags tell the plug-in which fields it may read. This assignment replaces the state,
        // so the flags added below have to come after it.
        context.state = Vst::ProcessContext::kProjectTimeMusicValid |
                        Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kBarPositionValid |
                        Vst::ProcessContext::kTimeSigValid;
        context.projectTimeSamples = transport->GetPositionInSamples();
        context.tempo = transport->GetTempo();
        context.timeSigNumerator = transport->GetTimeSigNumerator();
        context.timeSigDenominator = transport->GetTimeSigDenominator();
        context.projectTimeMusic = transport->GetPositionInQuarterNotes();
        context.barPositionMusic = transport->GetBarStartInQuarterNotes();
        if (transport->IsPlaying())
            context.state |= Vst::ProcessContext::kPlaying;
        if (transport->IsRecording())
            context.state |= Vst::ProcessContext::kRecording;
        if (transport->IsCycleActive()) {
            context.cycleStartMusic = transport->GetCycleStartInQuarterNotes();
            context.cycleEndMusic = transport->GetCycleEndInQuarterNotes();
            context.state |= Vst::ProcessContext::kCycleActive | Vst::ProcessContext::kCycleValid;
        }
    }
    const Tovik::System::IClock& clock = Tovik::System::GetClock();
    const long long counter = clock.GetCounter();
    const long long frequency = clock.GetFrequency();
    // A counter of 25,000,000 at 10,000,000 ticks a second gives 2 whole seconds and 5,000,000
    // ticks left, together 2,500,000,000 ns. The frequency must not be zero.
    constexpr long long kNsPerSecond = 1000000000LL;
    // Whole seconds and the rest apart, so that 64 bits hold any counter.
    context.systemTime =
        counter / frequency * kNsPerSecond +
        static_cast<long long>(static_cast<double>(counter % frequency) *
                               static_cast<double>(kNsPerSecond) / static_cast<double>(frequency));
    context.state |= Vst::ProcessContext::kSystemTimeValid;
}

// Moves the context on by the samples just processed, without asking the transport again. Tempo,
// meter and flags stay as they are.
void AdvanceProcessContext(Vst::ProcessContext& context, int samples) {
    if (samples <= 0)
        return;
    // At 48000 Hz, 24000 samples are 0.5 seconds, which at tempo 120 is one quarter note. A rate
    // of 1 or less counts as unset and gives no time.
    const double seconds = context.sampleRate > 1.0 ? samples / context.sampleRate : 0.0;
    // While the transport stands still the musical position stays put, but the system time below
    // runs on.
    if ((context.state & (Vst::ProcessContext::kPlaying | Vst::ProcessContext::kRecording)) != 0) {
        context.projectTimeSamples += samples;
        // The transport counts quarter notes whatever the meter.
        if (context.sampleRate > 1.0)
            context.projectTimeMusic += seconds * context.tempo * (1.0 / 60.0);
        // The length of a bar in quarter notes: 4/4 gives 4, 6/8 gives 3. With a denominator of 0
        // the numerator is taken as quarter notes.
        const double bar = context.timeSigDenominator != 0
                               ? context.timeSigNumerator * 4.0 / context.timeSigDenominator
                               : static_cast<double>(context.timeSigNumerator);
        const double position = context.projectTimeMusic;
        double barStart = context.barPositionMusic;
        // With an empty bar or a position that is not finite, the division has no usable result,
        // so the bar start is left alone.
        if (bar > 0.0 && std::isfinite(position) && std::isfinite(barStart)) {
            // The whole bars by division; the loops only settle the rounding of the product.
            const double whole = std::floor((position - barStart) / bar);
            // With bars of 4 from 0 and a position of 9.5, whole is 2 and the bar start moves to
            // 8. If the product is rounded past the position, one bar is taken back, and the
            // maximum keeps the start from moving backwards.
            if (whole >= 1.0) {
                double moved = barStart + whole * bar;
                if (moved > position)
                    moved -= bar;
                barStart = std::max(barStart, moved);
            }
            // The limit of four turns bounds the work. The last condition ends the loop when the
            // start is so large that adding a bar no longer changes it.
            for (int turn = 0; turn < 4 && barStart + bar <= position && barStart + bar != barStart;
                 ++turn)
                barStart += bar;
            context.barPositionMusic = barStart;
        }
    }
    if (context.sampleRate > 1.0)
        context.systemTime += static_cast<Steinberg::int64>(seconds * 1e9);
}

} // namespace TovikExt::VST3Plugin::VST3Utils
