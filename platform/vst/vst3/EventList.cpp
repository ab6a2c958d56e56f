/*
 * Keeps events in a vector sized once, where only the first m_count slots are live.
 */
#include "vst/vst3/EventList.h"

#include <algorithm>

namespace Steinberg::Vst {

// A negative size becomes 0, which makes a list that refuses the first addEvent.
EventList::EventList(int32 maxSize)
    : m_events(static_cast<std::size_t>(std::max(maxSize, 0))) {}

tresult EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= m_count) {
        return kInvalidArgument;
    }
    e = m_events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e) {
    if (m_count >= getMaxSize()) {
        return kResultFalse;
    }
    m_events[static_cast<std::size_t>(m_count++)] = e;
    return kResultOk;
}

} // namespace Steinberg::Vst
