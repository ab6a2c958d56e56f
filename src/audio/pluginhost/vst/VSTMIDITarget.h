#pragma once

// The framework's MIDI events turned into a hosted VST2 plug-in's event list for one block.

#include "audio/dsp/midi/MIDITarget.h"
#include "vst/Vst2.h"

#include <array>
#include <cstdint>
#include <memory>

namespace TovikExt::VSTPlugin::VSTUtils {

// Fills a VstEvents list whose records its owner prepared (up to kMaxEvents; a missing record
// ends the list early): channel messages of up to 3 bytes as VstMidiEvent, system-exclusive
// messages gathered across events (from 0xF0 to the first 0xF7) as one VstMidiSysexEvent each.
// Messages are gathered in kSysExBuffers buffers of kSysExBufferSize bytes made at construction:
// a message that outgrows its buffer, or one beyond the last buffer, is dropped and refused, so
// that sending never allocates. The owner empties the list after each block with EndBlock; the
// gathered bytes stay valid until then. One thread at a time (the processor's audio thread).
class CVSTMIDITarget : public virtual Tovik::Audio::MIDI::IMIDITarget {
public:
    static constexpr int kMaxEvents = 32000;
    static constexpr int kSysExBuffers = 64;
    static constexpr int kSysExBufferSize = 4096;

    explicit CVSTMIDITarget(VstEvents* events);
    CVSTMIDITarget(const CVSTMIDITarget&) = delete;
    CVSTMIDITarget& operator=(const CVSTMIDITarget&) = delete;
    ~CVSTMIDITarget() override;

    bool SendEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) override;
    // Sends in order while every event is taken; false at the first refusal.
    bool SendEvents(const Tovik::Audio::MIDI::IConstMIDIEvents& events) override;

    // After the plug-in received the block's list: empties it and frees the finished messages'
    // buffers; a message still being gathered keeps its bytes for the next block.
    void EndBlock() noexcept;

private:
    struct SSysExBuffer {
        std::unique_ptr<std::uint8_t[]> bytes;
        int count = 0;
    };

    bool GatherSysEx(const Tovik::Audio::MIDI::IConstMIDIEvent& event, VstEvent* record,
                     bool& finished);

    VstEvents* m_events;
    std::array<SSysExBuffer, kSysExBuffers> m_sysEx;
    int m_sysExUsed = 0;
    bool m_sysExOpen = false;
};

} // namespace TovikExt::VSTPlugin::VSTUtils
