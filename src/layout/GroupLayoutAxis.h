#pragma once

// Private to the group cell's sources: the flow axis of a row or a column, so that one piece of
// code serves both directions.

#include "layout/GroupLayoutCell.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Tovik::Layout {

// The group sums lengths in 64 bits (cells sized by code may give lengths near the integer
// limits) and stores the nearest int.
inline int Saturated(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// "Length" runs along the flow (heights in a column), "breadth" across it.
class CGroupLayoutCell::CAxis {
public:
    explicit CAxis(bool vertical)
        : m_vertical(vertical) {}

    bool IsVertical() const { return m_vertical; }

    int Length(const Core::C2DSize& size) const { return m_vertical ? size.height : size.width; }
    int Breadth(const Core::C2DSize& size) const { return m_vertical ? size.width : size.height; }
    int& Length(Core::C2DSize& size) const { return m_vertical ? size.height : size.width; }
    Core::C2DSize MakeSize(int length, int breadth) const {
        return m_vertical ? Core::C2DSize(breadth, length) : Core::C2DSize(length, breadth);
    }
    Core::C2DPoint MakePoint(int along, int across) const {
        return m_vertical ? Core::C2DPoint(across, along) : Core::C2DPoint(along, across);
    }

    int FlowMargin(const CBaseGroupLayoutCell& group) const {
        return m_vertical ? group.GetVMargin() : group.GetHMargin();
    }
    int CrossMargin(const CBaseGroupLayoutCell& group) const {
        return m_vertical ? group.GetHMargin() : group.GetVMargin();
    }
    int FlowInternalAlign(const CBaseGroupLayoutCell& group) const {
        return m_vertical ? group.GetVAlign() : group.GetHAlign();
    }

    bool IsFlowPositionSet(const CLayoutOptions& options) const {
        return m_vertical ? options.IsVPositionSet() : options.IsHPositionSet();
    }
    int FlowPosition(const CLayoutOptions& options) const {
        return m_vertical ? options.GetVPosition() : options.GetHPosition();
    }
    bool IsCrossPositionSet(const CLayoutOptions& options) const {
        return m_vertical ? options.IsHPositionSet() : options.IsVPositionSet();
    }
    int CrossPosition(const CLayoutOptions& options) const {
        return m_vertical ? options.GetHPosition() : options.GetVPosition();
    }
    int CrossAlign(const CLayoutOptions& options) const {
        return m_vertical ? options.GetHAlign() : options.GetVAlign();
    }

private:
    bool m_vertical;
};

// Calls visit for every element that holds a child, in layout order.
template <typename Visit>
void ForEachChild(Containers::IIterator<CLayoutCell::CLayoutElement>& it, Visit&& visit) {
    for (it.First(); !it.IsEnd(); it.Next()) {
        CLayoutCell::CLayoutElement* element = it.GetCurrent();
        if (element->cell)
            visit(*element);
    }
}

// Calls visit with every displayed child and its extent in the group.
template <typename Visit>
void ForEachDisplayedChild(Containers::IIterator<CLayoutCell::CLayoutElement>& it,
                           CBaseGroupLayoutCell& group, bool update, Visit&& visit) {
    ForEachChild(it, [&](const CLayoutCell::CLayoutElement& element) {
        if (element.cell->IsDisplayed())
            visit(element, group.GetChildContribution(element, update));
    });
}

// Placement walks: a hidden child is placed nowhere (which hides its subtree); visit gets every
// displayed child with its current extent.
template <typename Visit>
void ForEachPlacedChild(Containers::IIterator<CLayoutCell::CLayoutElement>& it,
                        CBaseGroupLayoutCell& group, Visit&& visit) {
    ForEachChild(it, [&](const CLayoutCell::CLayoutElement& element) {
        if (element.cell->IsDisplayed())
            visit(element, group.GetChildContribution(element, false));
        else
            element.cell->Place({0.0, 0.0}, {0, 0});
    });
}

} // namespace Tovik::Layout
