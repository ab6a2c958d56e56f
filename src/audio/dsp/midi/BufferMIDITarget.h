#pragma once

#include "audio/dsp/midi/MIDITarget.h"
#include "core/DynamicVector.h"
#include "core/VectorAdapter.h"

namespace Tovik::Core {
class ILock;
}

namespace Tovik::Audio::MIDI {

// A MIDI target that collects events into a buffer that reads back in ascending time, events of
// equal time in arrival order: the plug-in's queue of incoming MIDI. Producers send events with
// times relative to the start of the next block; the consumer of n-sample blocks calls
// LimitTo(n), reads the block's events through GetEvents(), calls LimitTo(-1), then Advance(n),
// which moves later events n samples earlier.
//
// Every slot up to the capacity holds a constructed event, so appending within the capacity only
// copies and never allocates; a full buffer grows geometrically (by half at least), or, with
// growing switched off, refuses what does not fit. Events are sorted in place, without
// allocation, once before the first read after an append.
//
// Threads: SendEvent and SendEvents hold the attached lock (borrowed, optional) for the whole
// append; Clear, LimitTo, Advance and the view take no lock and belong to the consuming thread
// (normally the audio thread), which must not call them while another thread sends.
class CBufferMIDITarget : public IMIDITarget {
public:
    explicit CBufferMIDITarget(int capacity);
    CBufferMIDITarget(const CBufferMIDITarget&) = delete;
    CBufferMIDITarget& operator=(const CBufferMIDITarget&) = delete;

    bool SendEvent(const IConstMIDIEvent& event) override;
    // Appends as many events as fit (all of them while the buffer grows); true when all did.
    bool SendEvents(const IConstMIDIEvents& events) override;

    // Drops every event.
    void Clear() noexcept;
    // The buffered events in time order, up to the limit set by LimitTo.
    const IConstMIDIEvents& GetEvents() const noexcept { return m_view; }
    // Every buffered event, writable in place (its time, size and bytes); the order is the
    // arrival order until the next LimitTo or Advance sorts it. Same thread rules as GetEvents.
    Containers::IVector<IMIDIEvent>& GetMutableEvents() noexcept { return m_mutableView; }
    // Limits the view to the events before the first one at or after time and answers that
    // event's time; when none reaches it, the view shows all events and the answer is the last
    // event's time (0.0 without events). A negative or NaN time shows all events and answers 0.0.
    double LimitTo(double time);
    // Drops the events before time and moves the others time samples earlier. NaN does nothing.
    void Advance(double time);

    int GetCapacity() const noexcept { return m_events.slots.GetSize(); }
    // Grows the capacity to at least count, keeping the buffered events; never shrinks it. It
    // allocates: call it where the owner initialises, never on the audio thread.
    void Reserve(int count);
    // When false, events beyond the capacity are refused instead of growing the buffer (for a
    // producer on the audio thread, which must not allocate).
    void SetGrowWhenFull(bool grow) noexcept { m_growWhenFull = grow; }
    // A lock (not owned) that the send operations hold; null for none.
    void SetLock(Core::ILock* lock) noexcept { m_lock = lock; }

private:
    // Every slot up to the capacity is constructed storage (the vector's size is the capacity);
    // count says how many of them hold buffered events.
    struct SEvents {
        Core::TDynamicVector<CMIDIEvent, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>
            slots;
        int count = 0;

        int GetCount() const noexcept { return count; }
        CMIDIEvent& operator[](int index) noexcept { return slots[index]; }
        const CMIDIEvent& operator[](int index) const noexcept { return slots[index]; }
    };

    void Append(const IConstMIDIEvents& events, int count);
    void Sort();

    bool m_growWhenFull = true;
    SEvents m_events;
    bool m_sorted = true;
    // All events, or those before the limit that LimitTo set.
    Containers::TConstVectorAdapter<CMIDIEvent, IConstMIDIEvent, SEvents> m_view{m_events};
    Containers::TVectorAdapter<CMIDIEvent, IMIDIEvent, SEvents> m_mutableView{m_events};
    Core::ILock* m_lock = nullptr;
};

} // namespace Tovik::Audio::MIDI
