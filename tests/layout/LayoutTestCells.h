#pragma once

#include "core/Command.h"
#include "layout/GroupLayoutCell.h"

namespace Tovik::Layout::Testing {

// A leaf whose size only its owner sets; it counts the layouts and placements it is given.
class CLeafCell : public CLayoutCell {
public:
    CLeafCell(int width, int height) { SetSize({width, height}); }

    void RemoveAllCells() override {}
    void UpdateLayout() override {
        ++updates;
        ClearLayoutDirty();
    }
    void Place(const Geometry::Point<double>& origin, const Core::C2DPoint& position) override {
        ++places;
        placedOrigin = origin;
        SetPlacementPoint(origin);
        SetPlacedPosition(position, true);
    }

    int updates = 0;
    int places = 0;
    Geometry::Point<double> placedOrigin{-1.0, -1.0};
};

// Counts the notifications of one event while it lives.
class CNotificationCounter {
public:
    explicit CNotificationCounter(Core::IEventProvider& event)
        : m_event(event) {
        m_event.AddListener(&m_command);
    }
    ~CNotificationCounter() { m_event.RemoveListener(&m_command); }

    int count = 0;

private:
    void Count() { ++count; }

    Core::IEventProvider& m_event;
    Core::TCommand<CNotificationCounter> m_command{this, &CNotificationCounter::Count};
};

} // namespace Tovik::Layout::Testing
