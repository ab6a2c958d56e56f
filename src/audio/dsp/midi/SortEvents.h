#pragma once

namespace Tovik::Audio::MIDI {

class CMIDIEvent;

// Sorts count contiguous events by ascending time, in place and stably: events with equal times
// keep their order, so events queued first stay first. Moving an event copies only its content.
// Never allocates: the merge cache (64, 256 or 512 events, by count) lives on the stack. An event
// whose time is NaN sorts after every other. A null array or a count of 0 or less does nothing.
// Safe on the audio thread.
void SortEvents(CMIDIEvent* events, int count);

} // namespace Tovik::Audio::MIDI
