/*
 * Passes event lists on to a MIDI target and joins system-exclusive messages that arrive in
 * pieces. An event starting with 0xF0 opens a buffer, later events append to it, and 0xF7 closes
 * it. Finished messages occupy their buffers until Clear, so it has to run between blocks.
 */
#include "audio/pluginhost/HostedMIDI.h"

#include <utility>

namespace Tovik::Audio::PluginHost {

bool SendEventsInOrder(MIDI::IMIDITarget& target, const MIDI::IConstMIDIEvents& events) {
    const int count = events.GetCount();
    for (int i = 0; i < count; ++i) {
        const MIDI::IConstMIDIEvent* event = events.GetItem(i);
        if (event == nullptr || !target.SendEvent(*event))
            return false;
    }
    return true;
}

// ---- system-exclusive gathering ----

CSysExGatherer::CSysExGatherer()
    : m_buffers(kBufferCount, std::vector<std::uint8_t>(kBufferSize, 0))
    , m_sizes(kBufferCount, 0) {}

CSysExGatherer::EResult CSysExGatherer::Add(const MIDI::IConstMIDIEvent& event) {
    const std::uint8_t* bytes = event.GetBytes();
    const int size = bytes != nullptr ? event.GetSize() : 0;
    if (size <= 0)
        return EResult::kDropped;
    if (bytes[0] == 0xF0) {
        if (!m_inProgress) {
            if (m_count == kBufferCount)
                return EResult::kDropped;
            ++m_count;
            m_inProgress = true;
        }
        // A new 0xF0 before the 0xF7 restarts the open message in its own buffer, losing the bytes
        // gathered so far.
        m_sizes[Last()] = 0;
    }
    if (!m_inProgress || m_count == 0)
        return EResult::kDropped;
    std::vector<std::uint8_t>& buffer = m_buffers[Last()];
    int& length = m_sizes[Last()];
    for (int i = 0; i < size; ++i) {
        if (length == kBufferSize) {
            // Longer than a prepared buffer: the whole message is refused.
            m_inProgress = false;
            // Gives the buffer back; later pieces of this message are dropped until an event
            // starts with 0xF0.
            --m_count;
            return EResult::kDropped;
        }
        buffer[static_cast<std::size_t>(length++)] = bytes[i];
        // Bytes after 0xF7 in the same event are ignored.
        if (bytes[i] == 0xF7) {
            m_inProgress = false;
            return EResult::kFinished;
        }
    }
    return EResult::kOpen;
}

void CSysExGatherer::Clear() {
    if (m_inProgress && m_count > 0) {
        // Swapping exchanges the vectors' storage, so no bytes are copied and nothing is
        // allocated.
        std::swap(m_buffers[0], m_buffers[Last()]);
        std::swap(m_sizes[0], m_sizes[Last()]);
        m_count = 1;
    } else {
        m_count = 0;
    }
}

} // namespace Tovik::Audio::PluginHost
