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
    : m_events(std::max(capacity, 0)) {}

bool CBufferMIDITarget::SendEvent(const IConstMIDIEvent& event) {
    CSingleEvent one(event);
    System::CScopedOptionalLock lock(m_lock);
    if (m_count >= GetCapacity() && !m_growWhenFull) {
        return false;
    }
    Append(one, 1);
    return true;
}

bool CBufferMIDITarget::SendEvents(const IConstMIDIEvents& events) {
    const int count = std::max(events.GetCount(), 0);
    System::CScopedOptionalLock lock(m_lock);
    const int room = GetCapacity() - m_count;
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
    const int first = m_count;
    if (first + count > GetCapacity()) {
        // Growth follows the exponential rule, so a stream of single events reallocates only
        // now and then; the vector keeps the events and constructs every new slot.
        m_events.SetSize(Core::CExpGrowthStrategy::GetTargetCapacity(GetCapacity(), first + count),
                         false);
    }
    for (int i = 0; i < count; ++i) {
        m_events[first + i] = *events.GetItem(i);
    }
    m_count = first + count;
    m_sorted = false;
}

void CBufferMIDITarget::Clear() noexcept {
    m_count = 0;
    m_sorted = true;
}

double CBufferMIDITarget::LimitTo(double time) {
    Sort();
    m_view.limit = -1;
    if (time < 0.0 || std::isnan(time)) {
        return 0.0;
    }
    const int count = m_count;
    for (int i = 0; i < count; ++i) {
        if (m_events[i].GetTime() >= time) {
            m_view.limit = i;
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
    const int count = m_count;
    int dropped = 0;
    while (dropped < count && m_events[dropped].GetTime() < time) {
        ++dropped;
    }
    for (int i = dropped; i < count; ++i) {
        CMIDIEvent& event = m_events[i - dropped];
        event = m_events[i];
        event.SetTime(event.GetTime() - time);
    }
    m_count = count - dropped;
}

void CBufferMIDITarget::Sort() {
    if (!m_sorted) {
        SortEvents(m_events.GetData(), m_count);
        m_sorted = true;
    }
}

int CBufferMIDITarget::CView::GetCount() const {
    const int count = m_owner.m_count;
    // The limit never shows more than the buffer holds, also after Clear or Advance.
    return limit >= 0 && limit < count ? limit : count;
}

const IConstMIDIEvent* CBufferMIDITarget::CView::GetItem(int index) const {
    return &m_owner.m_events[index];
}

} // namespace Tovik::Audio::MIDI
