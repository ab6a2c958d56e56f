/*
 * Classifies and edits short MIDI messages directly in an event's bytes. Readers and writers fetch
 * the bytes through BytesOf, so an empty event yields a neutral answer or stays unchanged. Two
 * tables translate between status bytes and type numbers, one for each direction. No function here
 * changes an event's size.
 */
#include "audio/dsp/midi/MIDIMessages.h"

namespace Tovik::Audio::MIDI {

namespace {

// The event's bytes, or null when it has none.
const std::uint8_t* BytesOf(const IConstMIDIEvent& event) {
    return event.GetSize() > 0 ? event.GetBytes() : nullptr;
}

std::uint8_t* BytesOf(IMIDIEvent& event) {
    return event.GetSize() > 0 ? event.GetBytes() : nullptr;
}

// Message types of the channel statuses 0x80..0xE0, by high nibble.
constexpr int kChannelTypes[] = {kMIDINoteOff,       kMIDINoteOn,        kMIDIPolyPressure,
                                 kMIDIControlChange, kMIDIProgramChange, kMIDIChannelPressure,
                                 kMIDIPitchBend};

// The status byte of each type number, and whether the type carries a channel.
struct SStatus {
    std::uint8_t status;
    bool channel;
};

// Indexed by EMIDIMessageType, so the order must follow that enum and not the status values: entry
// 2 is 0xB0, while 0xA0 comes at 5.
constexpr SStatus kStatuses[] = {
    {0x80, true},  {0x90, true},  {0xB0, true},  {0xC0, true},  {0xE0, true},
    {0xA0, true},  {0xD0, true},  {0xF0, false}, {0xF7, false}, {0xF8, false},
    {0xFA, false}, {0xF2, false}, {0xFB, false}, {0xFC, false}, {0xF1, false},
};

} // namespace

int GetMIDIMessageType(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    if (bytes == nullptr) {
        return kMIDIOther;
    }
    const std::uint8_t status = bytes[0];
    if (status >= 0x80 && status < 0xF0) {
        // The high nibble picks the entry: 0xB3 gives 11 - 8 = 3, kMIDIControlChange.
        return kChannelTypes[(status >> 4) - 8];
    }
    // System statuses need an exact match, as their low nibble is part of the status and holds no
    // channel.
    for (int type = kMIDISysExStart; type < kMIDIOther; ++type) {
        if (kStatuses[type].status == status) {
            return type;
        }
    }
    // Starts at 1 because a leading 0xF7 has already matched the table.
    for (int i = 1; i < event.GetSize(); ++i) {
        if (bytes[i] == 0xF7) {
            return kMIDISysExEnd;
        }
    }
    return kMIDIOther;
}

int GetMIDIChannel(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    // Without the system-exclusive test, a leading data byte such as 0x45 would pass for channel
    // 6.
    if (bytes == nullptr || IsMIDISysEx(event)) {
        return 0;
    }
    const std::uint8_t status = bytes[0];
    if (status == 0xF8 || status >= 0xFA) {
        return 0;
    }
    return (status & 0x0F) + 1;
}

int GetMIDIData1(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    return bytes != nullptr && event.GetSize() > 1 ? bytes[1] & 0x7F : -1;
}

int GetMIDIData2(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    return bytes != nullptr && event.GetSize() > 2 ? bytes[2] & 0x7F : -1;
}

int GetMIDIPitchBend(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    if (bytes == nullptr || event.GetSize() <= 2) {
        return 0;
    }
    // The second data byte is the high part, centred on 64: bytes 0 and 64 give 0, 0 and 0 give
    // -8192, 127 and 127 give 127 + 63 * 128 = 8191.
    return (bytes[1] & 0x7F) + ((bytes[2] & 0x7F) - 64) * 128;
}

bool IsMIDISysEx(const IConstMIDIEvent& event) {
    const std::uint8_t* bytes = BytesOf(event);
    if (bytes == nullptr) {
        return false;
    }
    for (int i = 0; i < event.GetSize(); ++i) {
        // One other status byte anywhere rules the event out; plain data bytes pass, since they
        // may continue a longer message.
        if (bytes[i] >= 0x80 && bytes[i] != 0xF0 && bytes[i] != 0xF7) {
            return false;
        }
    }
    return true;
}

std::uint8_t* SetMIDIMessageType(IMIDIEvent& event, int type) {
    std::uint8_t* bytes = BytesOf(event);
    if (bytes == nullptr || type < 0 || type >= kMIDIOther) {
        return bytes;
    }
    const SStatus& status = kStatuses[type];
    // Type 2 on 0x93 gives 0xB3, still channel 4. A system type overwrites the low nibble, so the
    // former channel is lost.
    bytes[0] = status.channel ? static_cast<std::uint8_t>(status.status | (bytes[0] & 0x0F))
                              : status.status;
    return bytes;
}

std::uint8_t* SetMIDIChannel(IMIDIEvent& event, int channel) {
    std::uint8_t* bytes = BytesOf(event);
    if (bytes != nullptr && channel > 0) {
        // Channels above 16 wrap round: 17 becomes 1.
        bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0xF0) | ((channel - 1) & 0x0F));
    }
    return bytes;
}

void SetMIDIData1(IMIDIEvent& event, int value) {
    std::uint8_t* bytes = BytesOf(event);
    if (bytes != nullptr && event.GetSize() > 1) {
        // The mask keeps the top bit clear, so a value can't turn into a status byte: 200 is
        // stored as 72.
        bytes[1] = static_cast<std::uint8_t>(value & 0x7F);
    }
}

void SetMIDIData2(IMIDIEvent& event, int value) {
    std::uint8_t* bytes = BytesOf(event);
    if (bytes != nullptr && event.GetSize() > 2) {
        bytes[2] = static_cast<std::uint8_t>(value & 0x7F);
    }
}

void ClearMIDIBytes(IMIDIEvent& event) {
    std::uint8_t* bytes = BytesOf(event);
    for (int i = 0; bytes != nullptr && i < event.GetSize(); ++i) {
        bytes[i] = 0;
    }
}

} // namespace Tovik::Audio::MIDI
