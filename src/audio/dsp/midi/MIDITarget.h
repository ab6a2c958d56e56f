#pragma once

#include "audio/dsp/midi/MIDIEvent.h"
#include "core/ContainerInterfaces.h"

namespace Tovik::Audio::MIDI {

using IConstMIDIEvents = Containers::IConstVector<IConstMIDIEvent>;

// The sink through which every producer of MIDI hands events to a consumer. Times are samples
// from the start of the consumer's next (or current) block. Each implementation states its
// thread rules.
class IMIDITarget {
public:
    // Whether the target took the event.
    virtual bool SendEvent(const IConstMIDIEvent& event) = 0;
    // Whether the target took every event.
    virtual bool SendEvents(const IConstMIDIEvents& events) = 0;

    virtual ~IMIDITarget() = default;
};

} // namespace Tovik::Audio::MIDI
