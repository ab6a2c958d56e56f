#include "vst/vst3/EventList.h"

#include <algorithm>

namespace Steinberg::Vst {

EventList::EventList(int32 maxSize)
    : m_events(static_cast<std::size_t>(std::max(maxSize, 0))) {}

tresult EventList::queryInterface(const TUID iid, void** obj) {
    if (obj != nullptr && UidEquals(iid, IEventList::iid)) {
        return answerInterface(static_cast<IEventList*>(this), obj);
    }
    return FObject::queryInterface(iid, obj);
}

bool EventList::isTypeOf(FClassID name, bool askBaseClass) const {
    return isTypeOfClass(name, "EventList") || (askBaseClass && FObject::isTypeOf(name));
}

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
