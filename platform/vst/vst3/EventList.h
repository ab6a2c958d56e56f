#pragma once

#include "vst/vst3/FObject.h"
#include "vst/vst3/Processor.h"

#include <vector>

namespace Steinberg::Vst {

// The events of a block, with room for a fixed number of events made at construction: adding
// and clearing never allocate, and an event past the room is refused (kResultFalse).
class EventList : public FObjectWith<IEventList> {
public:
    explicit EventList(int32 maxSize = 50);

    FClassID isA() const override { return "EventList"; }

    int32 getEventCount() override { return m_count; }
    tresult getEvent(int32 index, Event& e) override;
    tresult addEvent(Event& e) override;

    void clear() noexcept { m_count = 0; }
    int32 getMaxSize() const noexcept { return static_cast<int32>(m_events.size()); }

private:
    std::vector<Event> m_events;
    int32 m_count = 0;
};

} // namespace Steinberg::Vst
