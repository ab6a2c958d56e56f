#pragma once

#include "audio/dsp/midi/MIDITarget.h"

class AAX_IMIDINode;

namespace TovikExt::AAXPlugin {

// The plug-in's MIDI output as packets on the host's output node of one block: each event
// becomes one packet stamped with the event's time, carrying at most the 4 message bytes a
// packet holds. Built on the stack by the render for one block; borrows the node (may be null:
// nothing is sent). Audio thread: never allocates, never blocks (the node must not either).
class CAAXMIDITarget final : public Tovik::Audio::MIDI::IMIDITarget {
public:
    explicit CAAXMIDITarget(AAX_IMIDINode* node) noexcept
        : m_node(node) {}

    // False without a node or when the host refuses the packet.
    bool SendEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) override;
    // Sends every event, also after a refusal; true when all were taken.
    bool SendEvents(const Tovik::Audio::MIDI::IConstMIDIEvents& events) override;

private:
    AAX_IMIDINode* m_node;
};

} // namespace TovikExt::AAXPlugin
