/*
 * Collects incoming events into one slot array and serves them back block by block. Both send
 * operations end in Append, which writes behind the last event and marks the order stale; LimitTo
 * and Advance sort first if needed. Only the sends take the lock.
 */
#include "audio/dsp/midi/BufferMIDITarget.h"

#include "core/ScopedLock.h"

#include "audio/dsp/midi/SortEvents.h"
#include "core/Lock.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Audio::MIDI {

namespace {

// One event presented as a vector of one, so both send operations share one append.
class CSingleEvent : public IConstMIDIEvents {
public:
    explicit CSingleEvent(const IConstMIDIEvent& event) noexcept
        : m_event(event) {}
    int GetCount() const override { return 1; }
    const IConstMIDIEvent* GetItem(int) const override { return &m_event; }

private:
    const IConstMIDIEvent& m_event;
};

} // namespace

CBufferMIDITarget::CBufferMIDITarget(int capacity)
    : m_events{decltype(SEvents::slots)(std::max(capacity, 0))} {}

bool CBufferMIDITarget::SendEvent(const IConstMIDIEvent& event) {
    CSingleEvent one(event);
    System::CScopedOptionalLock lock(m_lock);
    // With growing off, a full buffer refuses the event before Append could enlarge the slots.
    if (m_events.count >= GetCapacity() && !m_growWhenFull) {
        return false;
    }
    Append(one, 1);
    return true;
}

bool CBufferMIDITarget::SendEvents(const IConstMIDIEvents& events) {
    const int count = std::max(events.GetCount(), 0);
    System::CScopedOptionalLock lock(m_lock);
    // Never negative, since Append enlarges the slots before it raises the count. With 8 slots, 6
    // events and 5 arriving, a buffer that may not grow takes the first 2 and answers false.
    const int room = GetCapacity() - m_events.count;
    if (m_growWhenFull || count <= room) {
        Append(events, count);
        return true;
    }
    Append(events, room);
    return false;
}

void CBufferMIDITarget::Append(const IConstMIDIEvents& events, int count) {
    if (count <= 0) {
        return;
    }
    const int first = m_events.count;
    if (first + count > GetCapacity()) {
        // Growth follows the exponential rule, so a stream of single events reallocates only
        // now and then; the vector keeps the events and constructs every new slot.
        m_events.slots.SetSize(
            Core::CExpGrowthStrategy::GetTargetCapacity(GetCapacity(), first + count), false);
    }
    for (int i = 0; i < count; ++i) {
        m_events[first + i] = *events.GetItem(i);
    }
    m_events.count = first + count;
    m_sorted = false;
}

void CBufferMIDITarget::Reserve(int count) {
    if (count > GetCapacity()) {
        m_events.slots.SetSize(count, false);
    }
}

void CBufferMIDITarget::Clear() noexcept {
    // The slots stay constructed, so later appends reuse them without allocating.
    m_events.count = 0;
    m_sorted = true;
}

double CBufferMIDITarget::LimitTo(double time) {
    Sort();
    m_view.SetCount(-1);
    if (time < 0.0 || std::isnan(time)) {
        return 0.0;
    }
    const int count = m_events.count;
    for (int i = 0; i < count; ++i) {
        // Sorted order lets the first hit end the scan. With events at 10 and 70, LimitTo(64)
        // shows one event and returns 70.
        if (m_events[i].GetTime() >= time) {
            m_view.SetCount(i);
            return m_events[i].GetTime();
        }
    }
    return count > 0 ? m_events[count - 1].GetTime() : 0.0;
}

void CBufferMIDITarget::Advance(double time) {
    if (std::isnan(time)) {
        return;
    }
    Sort();
    const int count = m_events.count;
    int dropped = 0;
    while (dropped < count && m_events[dropped].GetTime() < time) {
        ++dropped;
    }
    // Copying upwards is sound because the target index never passes the source. With events at
    // 10, 70 and 130, Advance(64) drops the first and leaves 6 and 66. Subtracting one value from
    // all keeps them sorted, so m_sorted stays true.
    for (int i = dropped; i < count; ++i) {
        m_events[i - dropped] = m_events[i];
    }
    m_events.count = count - dropped;
    // The kept events now start the buffer: move them earlier in place.
    for (int i = 0; i < m_mutableView.GetCount(); ++i) {
        IMIDIEvent& event = *m_mutableView.GetItem(i);
        event.SetTime(event.GetTime() - time);
    }
}

void CBufferMIDITarget::Sort() {
    if (!m_sorted) {
        SortEvents(m_events.slots.GetData(), m_events.count);
        m_sorted = true;
    }
}

} // namespace Tovik::Audio::MIDI
