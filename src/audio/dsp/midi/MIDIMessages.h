#pragma once

#include "audio/dsp/midi/MIDIEvent.h"

#include <cstdint>

// Reading and writing the status, channel and data bytes of an event. An event "has bytes" when
// GetBytes is not null and GetSize is positive. Channels are 1..16 (0: none, as for system
// messages). Pure functions over the event; safe on the audio thread.
namespace Tovik::Audio::MIDI {

// Message type numbers of GetMIDIMessageType and SetMIDIMessageType.
enum EMIDIMessageType : int {
    kMIDINoteOff = 0,
    kMIDINoteOn = 1,
    kMIDIControlChange = 2,
    kMIDIProgramChange = 3,
    kMIDIPitchBend = 4,
    kMIDIPolyPressure = 5,
    kMIDIChannelPressure = 6,
    kMIDISysExStart = 7,
    kMIDISysExEnd = 8,
    kMIDITimingClock = 9,
    kMIDIStart = 10,
    kMIDISongPosition = 11,
    kMIDIContinue = 12,
    kMIDIStop = 13,
    kMIDITimeCodeQuarterFrame = 14,
    kMIDIOther = 15,
};

// The type of the status byte; a continuation of a system-exclusive message (data bytes or an
// undefined status) that holds 0xF7 is its end (8); anything else, and no bytes, gives 15.
int GetMIDIMessageType(const IConstMIDIEvent& event);
// 1..16 from the status byte's low nibble; 0 for system-exclusive parts, the real-time statuses
// 0xF8 and 0xFA..0xFF, and an event without bytes.
int GetMIDIChannel(const IConstMIDIEvent& event);
// The second (third) byte & 0x7F, or -1 when the event is shorter.
int GetMIDIData1(const IConstMIDIEvent& event);
int GetMIDIData2(const IConstMIDIEvent& event);
// -8192..8191 from the two data bytes; 0 for an event shorter than 3 bytes.
int GetMIDIPitchBend(const IConstMIDIEvent& event);
// Every byte is a data byte, 0xF0 or 0xF7 (and there is at least one).
bool IsMIDISysEx(const IConstMIDIEvent& event);

// Writes the status byte of the type (channel types keep the channel); an unknown type changes
// nothing. Returns the bytes, null when the event has none.
std::uint8_t* SetMIDIMessageType(IMIDIEvent& event, int type);
// Sets the channel (1..16) of the status byte; 0 or less changes nothing. Returns the bytes.
std::uint8_t* SetMIDIChannel(IMIDIEvent& event, int channel);
void SetMIDIData1(IMIDIEvent& event, int value);
void SetMIDIData2(IMIDIEvent& event, int value);
// Zeroes the event's GetSize() bytes.
void ClearMIDIBytes(IMIDIEvent& event);

} // namespace Tovik::Audio::MIDI
