#pragma once

#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/midi/MIDITarget.h"
#include "audio/pluginhost/HostedMIDI.h"
#include "vst/vst3/Controller.h"

namespace TovikExt::VST3Plugin::VST3Utils {

// The MIDI input target of a hosted VST3 processor: framework MIDI becomes events of its input
// list (system-exclusive messages gathered first). Audio thread; never allocates.
class CVST3MIDITarget : public virtual Tovik::Audio::MIDI::IMIDITarget {
public:
    explicit CVST3MIDITarget(Steinberg::Vst::IEventList* events)
        : m_events(events) {}

    bool SendEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) override;
    bool SendEvents(const Tovik::Audio::MIDI::IConstMIDIEvents& events) override {
        return Tovik::Audio::PluginHost::SendEventsInOrder(*this, events);
    }
    // End of a block: the gathered messages the events pointed to are no longer needed.
    void EndBlock() { m_sysEx.Clear(); }

private:
    Steinberg::Vst::IEventList* m_events;
    Tovik::Audio::PluginHost::CSysExGatherer m_sysEx;
};

// A framework MIDI message as a VST3 event (see the table of the back-end); false when it has
// no VST3 event.
bool ConvertMIDIToEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& midi,
                        Steinberg::Vst::Event& event);

// What the processor does with one input event of a chunk besides note events: controllers,
// pitch bend and channel pressure through the controller's MIDI mapping, program changes
// through the channel's program-change parameter.
struct SVST3MIDIInput {
    Steinberg::Vst::IEditController* controller = nullptr; // null: no program changes
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;   // null: controllers dropped
    int eventBusCount = 0;
    // The program-change parameter index of each of the 16 channels, -1 when none.
    const int* programChangeParams = nullptr;
    Steinberg::Vst::IEventList* inputEvents = nullptr;
    Steinberg::Vst::IParameterChanges* inputParameterChanges = nullptr;
    CVST3MIDITarget* sysExTarget = nullptr;
};

// Hands one input event over; true when it added a parameter point (the chunk then passes the
// input parameter changes).
bool ProcessMIDIInput(const SVST3MIDIInput& input, const Tovik::Audio::MIDI::IConstMIDIEvent& midi);

// Hands one output event of the plug-in to target.
void SendOutputEvent(const Steinberg::Vst::Event& event, Tovik::Audio::MIDI::IMIDITarget& target);

// The context of a block from the host's transport (null: none); systemTime from the framework
// clock.
void FillProcessContext(Steinberg::Vst::ProcessContext& context, double sampleRate,
                        const Tovik::Audio::DSP::ITransportInfo* transport);
// Moves the context on by samples after a processing chunk.
void AdvanceProcessContext(Steinberg::Vst::ProcessContext& context, int samples);

} // namespace TovikExt::VST3Plugin::VST3Utils
