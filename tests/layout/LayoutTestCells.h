#pragma once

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

} // namespace Tovik::Layout::Testing
