#pragma once

#include "audio/dsp/midi/MIDITarget.h"

namespace Tovik::Audio::DSP {

// A MIDI target that takes every event and list and discards them: what a bypassed filter writes
// to once its input events have passed straight to the real output. Stateless; any thread;
// never allocates.
class CDummyMidiTarget : public virtual MIDI::IMIDITarget {
public:
    bool SendEvent(const MIDI::IConstMIDIEvent&) override { return true; }
    bool SendEvents(const MIDI::IConstMIDIEvents&) override { return true; }
    ~CDummyMidiTarget() override = default;
};

} // namespace Tovik::Audio::DSP
