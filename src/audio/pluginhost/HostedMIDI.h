#pragma once

#include "audio/dsp/midi/MIDITarget.h"

#include <cstdint>
#include <vector>

// What the MIDI input targets of the hosted plug-in formats share.

namespace Tovik::Audio::PluginHost {

// SendEvents of the hosted plug-ins' MIDI input targets: each event in order while every earlier
// one was taken; whether all were taken.
bool SendEventsInOrder(MIDI::IMIDITarget& target, const MIDI::IConstMIDIEvents& events);

// Gathers system-exclusive messages that arrive split over several framework events into
// buffers prepared at construction (64 of 4096 bytes), so that nothing grows on the audio thread:
// a longer message or one more message in a block is refused.
class CSysExGatherer {
public:
    static constexpr int kBufferCount = 64;
    static constexpr int kBufferSize = 4096;

    enum class EResult {
        kDropped,  // nothing in progress, or no room left
        kOpen,     // taken; the message goes on in a later event
        kFinished, // the message ended: GetMessage holds it until Clear
    };

    CSysExGatherer();
    EResult Add(const MIDI::IConstMIDIEvent& event);
    const std::uint8_t* GetMessage() const { return m_buffers[Last()].data(); }
    int GetMessageSize() const { return m_sizes[Last()]; }
    // End of a block: drops the finished messages; one still open moves to the first buffer.
    void Clear();

private:
    std::size_t Last() const { return static_cast<std::size_t>(m_count - 1); }

    std::vector<std::vector<std::uint8_t>> m_buffers;
    std::vector<int> m_sizes;
    int m_count = 0;
    bool m_inProgress = false;
};

} // namespace Tovik::Audio::PluginHost
