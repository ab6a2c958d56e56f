/*
 * Writes MIDI events into the next free record of a VST2 event list. A channel message fills its
 * record at once, while system-exclusive pieces collect in a buffer and take a record only when
 * 0xF7 arrives. That record points into the buffer instead of holding a copy, so finished messages
 * occupy their buffers until EndBlock. The message still open, if there is one, is in the last
 * buffer in use, at m_sysExUsed - 1.
 */
#include "audio/pluginhost/vst/VSTMIDITarget.h"

#include "audio/dsp/midi/MIDIMessages.h"

#include <cstring>
#include <utility>

namespace TovikExt::VSTPlugin::VSTUtils {

using Tovik::Audio::MIDI::IConstMIDIEvent;

CVSTMIDITarget::CVSTMIDITarget(VstEvents* events)
    : m_events(events) {
    for (SSysExBuffer& buffer : m_sysEx)
        buffer.bytes = std::make_unique<std::uint8_t[]>(kSysExBufferSize);
}

CVSTMIDITarget::~CVSTMIDITarget() = default;

bool CVSTMIDITarget::SendEvent(const IConstMIDIEvent& event) {
    if (m_events == nullptr || m_events->numEvents >= kMaxEvents || m_events->numEvents < 0)
        return false;
    VstEvent* record = EventSlots(*m_events)[m_events->numEvents];
    if (record == nullptr)
        return false;
    const int size = event.GetSize();
    const std::uint8_t* bytes = event.GetBytes();
    if (!Tovik::Audio::MIDI::IsMIDISysEx(event)) {
        if (size > 3 || bytes == nullptr)
            return false;
        auto* midi = reinterpret_cast<VstMidiEvent*>(record);
        // Clears the size of a VstMidiSysexEvent for a channel message too, so every prepared
        // record must have room for one.
        std::memset(record, 0, sizeof(VstMidiSysexEvent));
        midi->type = kVstMidiType;
        midi->byteSize = sizeof(VstMidiEvent);
        std::memcpy(midi->midiData, bytes, static_cast<std::size_t>(size > 0 ? size : 0));
    } else {
        bool finished = false;
        if (!GatherSysEx(event, record, finished))
            return false;
        if (!finished)
            return true; // nothing to queue before the message ends
    }
    // Set after the record was cleared. A message gathered from several events gets the time of
    // the one that ended it.
    record->deltaFrames = static_cast<VstInt32>(event.GetTime());
    ++m_events->numEvents;
    return true;
}

// Appends a system-exclusive piece to the message being gathered; when the piece ends the message,
// the record describes it and finished is set. False when the message had to be dropped.
bool CVSTMIDITarget::GatherSysEx(const IConstMIDIEvent& event, VstEvent* record, bool& finished) {
    finished = false;
    const std::uint8_t* bytes = event.GetBytes();
    const int size = event.GetSize();
    if (bytes[0] == 0xF0) {
        if (!m_sysExOpen) {
            if (m_sysExUsed == kSysExBuffers)
                return false; // no prepared buffer left: never grow on the audio thread
            ++m_sysExUsed;
            m_sysExOpen = true;
        }
        // A second 0xF0 before any 0xF7 restarts the same buffer, and the unfinished message is
        // lost.
        m_sysEx[static_cast<std::size_t>(m_sysExUsed - 1)].count = 0;
    }
    if (!m_sysExOpen || m_sysExUsed == 0)
        return true; // data without an opening 0xF0
    SSysExBuffer& buffer = m_sysEx[static_cast<std::size_t>(m_sysExUsed - 1)];
    int take = 0;
    bool ends = false;
    // Takes the 0xF7 as well and ignores what follows it: F0 7E F7 00 gives take = 3.
    while (take < size && !ends)
        ends = bytes[take++] == 0xF7;
    if (buffer.count + take > kSysExBufferSize) {
        // Longer than its buffer: the whole message goes.
        m_sysExOpen = false;
        // Hands the buffer to the next message. The rest of the dropped one then counts as data
        // without an opening 0xF0 and is skipped with true.
        --m_sysExUsed;
        return false;
    }
    std::memcpy(buffer.bytes.get() + buffer.count, bytes, static_cast<std::size_t>(take));
    buffer.count += take;
    if (!ends)
        return true;
    m_sysExOpen = false;
    finished = true;
    std::memset(record, 0, sizeof(VstMidiSysexEvent));
    auto* sysex = reinterpret_cast<VstMidiSysexEvent*>(record);
    sysex->type = kVstSysExType;
    sysex->byteSize = sizeof(VstMidiSysexEvent);
    sysex->dumpBytes = buffer.count;
    sysex->sysexDump = reinterpret_cast<char*>(buffer.bytes.get());
    return true;
}

bool CVSTMIDITarget::SendEvents(const Tovik::Audio::MIDI::IConstMIDIEvents& events) {
    const int count = events.GetCount();
    // Events queued before a refusal stay in the list.
    for (int i = 0; i < count; ++i) {
        const IConstMIDIEvent* event = events.GetItem(i);
        if (event == nullptr || !SendEvent(*event))
            return false;
    }
    return true;
}

void CVSTMIDITarget::EndBlock() noexcept {
    if (m_events != nullptr)
        m_events->numEvents = 0;
    if (m_sysExOpen && m_sysExUsed > 0) {
        // With three buffers in use and the last still open, its bytes move to slot 0 by
        // exchanging pointers, and slots 1 and 2 become free for new messages.
        std::swap(m_sysEx[0], m_sysEx[static_cast<std::size_t>(m_sysExUsed - 1)]);
        m_sysExUsed = 1;
    } else {
        m_sysExUsed = 0;
    }
}

} // namespace TovikExt::VSTPlugin::VSTUtils
