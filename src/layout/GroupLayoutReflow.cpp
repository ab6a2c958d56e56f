// The reflow mode of the group cell: a row or a column wrapped into several when the flow is
// longer than the group. Placement builds a temporary tree of ordinary group cells (a container
// holding one group per column or row, and one proxy per child) and lays it out with the
// ordinary rules, so that alignment, positions, ratios and flex act inside each column or row.

#include "layout/GroupLayoutAxis.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tovik::Layout {

namespace {

using Element = CLayoutCell::CLayoutElement;

} // namespace

void CGroupLayoutCell::ComputeReflowContent(const CAxis& axis, bool update) {
    // The length the flow may take: the requested one for a cell sized by its owner (unless its
    // parent sizes it by ratio), else the maximum, else the current length.
    const bool automatic = axis.IsVertical() ? IsAutoHeight() : IsAutoWidth();
    const bool fixed = axis.IsVertical() ? IsHeightFixed() : IsWidthFixed();
    std::int64_t available = axis.Length(GetSize());
    if (!automatic && !fixed) {
        const ILayoutOptions* link = GetLayoutOptions();
        const float ratio = !link               ? -1.0f
                            : axis.IsVertical() ? link->GetHeightRatio()
                                                : link->GetWidthRatio();
        if (ratio < 0.0f)
            available = axis.Length(GetCellSize());
    } else if (axis.Length(GetMaxSize()) >= 0) {
        available = axis.Length(GetMaxSize());
    }
    const std::int64_t flowMargin = axis.FlowMargin(*this);
    const std::int64_t crossMargin = axis.CrossMargin(*this);
    available -= 2 * flowMargin;

    std::int64_t contentLength = 0;
    std::int64_t contentBreadth = 0;
    std::int64_t lineBreadth = 0;
    std::int64_t along = 0;
    int count = 0;
    int lastStep = 0;
    Core::CPixelCarry carry;
    const auto it = CreateCellsIterator();
    ForEachDisplayedChild(
        *it, *this, update, [&](const Element& element, const Core::C2DSize& extent) {
            const std::int64_t length = axis.Length(extent);
            const std::int64_t start = axis.IsFlowPositionSet(element.options)
                                           ? axis.FlowPosition(element.options)
                                           : along;
            if (along + length > available || count == 0) {
                // The line just closed ends without the spacing after its last child.
                contentLength = std::max(contentLength, count > 0 ? along - lastStep : along);
                contentBreadth += lineBreadth + (count > 0 ? crossMargin : 0);
                along = (axis.IsFlowPositionSet(element.options) ? start : 0) + length;
                lineBreadth = 0;
                count = 0;
            } else {
                along = start + length;
            }
            lastStep = carry.Step(m_effectiveSpacing);
            along += lastStep;
            const std::int64_t need =
                axis.IsCrossPositionSet(element.options)
                    ? crossMargin + axis.Breadth(extent) + axis.CrossPosition(element.options)
                    : std::int64_t{axis.Breadth(extent)};
            lineBreadth = std::max(lineBreadth, need);
            ++count;
        });
    if (count > 0)
        along -= lastStep;
    contentLength = std::max(contentLength, along) + 2 * flowMargin;
    contentBreadth += lineBreadth + 2 * crossMargin;
    SetContentSize(axis.MakeSize(Saturated(contentLength), Saturated(contentBreadth)));
}

void CGroupLayoutCell::PlaceReflow(const CAxis& axis) {
    const Core::C2DSize size = GetSize();
    const std::int64_t flowMargin = axis.FlowMargin(*this);
    // Lines are separated by the cross margin, the same gap the content size counts.
    CGroupLayoutCell container(size, GetHMargin(), GetVMargin(), axis.CrossMargin(*this),
                               axis.IsVertical() ? kHorizontalLayout : kVerticalLayout);
    container.SetAutoSize(false);
    container.SetSize(size);
    container.SetInternalAlign(GetHAlign(), GetVAlign());
    const int available = Saturated(axis.Length(size) - 2 * flowMargin);

    struct SProxy {
        ILayoutCell* child;
        CGroupLayoutCell* proxy;
        CGroupLayoutCell* line;
    };
    std::vector<SProxy> proxies;
    CGroupLayoutCell* line = nullptr;
    std::int64_t along = 0;
    Core::CPixelCarry carry;
    const auto it = CreateCellsIterator();
    ForEachPlacedChild(*it, *this, [&](const Element& element, const Core::C2DSize& extent) {
        const std::int64_t length = axis.Length(extent);
        auto* proxy = new CGroupLayoutCell(extent, 0, 0, 0, kVerticalLayout);
        proxy->SetAutoSize(false);
        if (!line || along + length > available) {
            line = new CGroupLayoutCell(axis.MakeSize(available, 0), 0, 0, m_spacing, m_layoutType);
            line->SetSpacingFlex(m_spacingFlex);
            if (axis.IsVertical())
                line->SetAutoHeight(false);
            else
                line->SetAutoWidth(false);
            line->SetInternalAlign(GetHAlign(), GetVAlign());
            container.AddCell(line, CLayoutOptions(), true);
            along = 0;
        }
        line->AddCell(proxy, element.options, true);
        along = (axis.IsFlowPositionSet(element.options)
                     ? std::int64_t{axis.FlowPosition(element.options)}
                     : along) +
                length + carry.Step(m_effectiveSpacing);
        proxies.push_back({element.cell, proxy, line});
    });

    container.UpdatePosition();

    const double scale = GetEffectiveScaling();
    for (const SProxy& entry : proxies) {
        SetCellSizeUnscaled(entry.child, entry.proxy->GetSize());
        Core::C2DPoint position = entry.proxy->GetPosition();
        position += entry.line->GetPosition();
        PlaceChild(entry.child, position, scale);
    }
}

} // namespace Tovik::Layout
