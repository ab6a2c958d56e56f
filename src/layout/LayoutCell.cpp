/*
 * Keeps a cell's size within its limits, tracks which layout or placement work is stale, and
 * decides whether a change stays in the cell or climbs to its parent. Setters mark the work dirty
 * and then try to run it; while layout is disabled the marks simply wait until enabling applies
 * them. A layout request recomputes the size with events held back, then either asks the parent to
 * lay out or places the cell at its stored point. The free functions at the end convert between a
 * cell's own units and the scaled units of its group.
 */
#include "layout/LayoutCell.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Layout {

namespace {

// A negative limit means none; the minimum is applied last, so it wins a conflict.
int Clamp(int value, int maximum, int minimum) {
    // With maximum 50 and minimum 80, a value of 60 becomes 50 here and 80 below.
    if (maximum >= 0)
        value = std::min(value, maximum);
    if (minimum >= 0)
        value = std::max(value, minimum);
    return value;
}

} // namespace

CLayoutCell::CLayoutCell() {
    // Starting dirty means the first enable with apply runs a full layout.
    m_layoutDirty.SetDirty();
}

CLayoutCell::~CLayoutCell() {
    // A non-owned child outliving its place in the tree must not leave the group pointing at it.
    if (m_parent)
        DetachFromParent();
}

int CLayoutCell::ClampWidth(int width) const {
    return Clamp(width, m_maxSize.width, m_minSize.width);
}

int CLayoutCell::ClampHeight(int height) const {
    return Clamp(height, m_maxSize.height, m_minSize.height);
}

void CLayoutCell::SetSize(const Core::C2DSize& requested) {
    // A fixed side ignores the request but is still clamped again, so limits changed since it was
    // fixed take effect here. Nothing is laid out from this method, which lets a group size its
    // children in the middle of its own pass.
    const Core::C2DSize size{ClampWidth(m_widthFixed ? m_size.width : requested.width),
                             ClampHeight(m_heightFixed ? m_size.height : requested.height)};
    if (size == m_size)
        return;
    m_size = size;
    m_layoutDirty.SetDirty();
    m_changedEvent.Notify();
}

void CLayoutCell::SetFixedSide(bool& fixed, int& side, int value, int maximum, int minimum) {
    // The side becomes fixed even when its value does not change.
    fixed = true;
    if (value == side)
        return;
    value = Clamp(value, maximum, minimum);
    // Compared again after clamping: asking for 300 with a maximum of 200 on a side already at 200
    // must not start a layout.
    if (value == side)
        return;
    side = value;
    InvalidateLayout();
}

void CLayoutCell::SetWidth(int width) {
    SetFixedSide(m_widthFixed, m_size.width, width, m_maxSize.width, m_minSize.width);
}

void CLayoutCell::SetHeight(int height) {
    SetFixedSide(m_heightFixed, m_size.height, height, m_maxSize.height, m_minSize.height);
}

void CLayoutCell::SetPreferredSize(const Core::C2DSize& requested) {
    // Both sides change under a single invalidation, where SetWidth followed by SetHeight could
    // lay the tree out twice.
    m_widthFixed = true;
    m_heightFixed = true;
    if (requested == m_size)
        return;
    const Core::C2DSize size{ClampWidth(requested.width), ClampHeight(requested.height)};
    if (size == m_size)
        return;
    m_size = size;
    InvalidateLayout();
}

void CLayoutCell::InvalidateLayout() {
    m_layoutDirty.SetDirty();
    // Stays set while layout is disabled, so that the later RequestLayout turns to the parent even
    // if this cell's size comes out the same.
    m_relayoutRequested = true;
    m_changedEvent.Notify();
    if (!m_layoutEnabled)
        return;
    m_relayoutRequested = false;
    if (m_parent) {
        m_parent->RequestLayout();
        return;
    }
    UpdateLayout();
    Place(m_placementPoint, m_position);
}

void CLayoutCell::InvalidatePlacement() {
    m_placementDirty.SetDirty();
    if (m_layoutEnabled)
        Place(m_placementPoint, m_position);
}

void CLayoutCell::SetPosition(const Geometry::Point<double>& origin) {
    // The size must be current before placing, since placement builds on it.
    UpdateLayout();
    Place(origin, Core::C2DPoint());
}

void CLayoutCell::UpdatePosition() {
    // By value: Place stores the point it is given.
    const Geometry::Point<double> origin = m_placementPoint;
    SetPosition(origin);
}

void CLayoutCell::RequestLayout() {
    m_layoutDirty.SetDirty();
    // The change flags survive this return and are weighed when layout is enabled again.
    if (!m_layoutEnabled)
        return;
    // Sizes pass through intermediate values below; listeners should hear only of the final
    // result.
    const bool eventsWereEnabled = SetEventsEnabled(false);
    const Core::C2DSize before = m_size;
    UpdateLayout();
    // A side that the parent sizes by ratio is the parent's to set, unless the child is
    // flexible.
    if (m_options && m_options->GetFlex() == 0.0f) {
        // The recomputed side is put back to the parent's value, so it does not count as a change
        // below and cannot send the parent into another pass. With both sides set by ratio, a new
        // scaling alone does not concern the parent either.
        const bool widthByRatio = m_options->GetWidthRatio() >= 0.0f;
        const bool heightByRatio = m_options->GetHeightRatio() >= 0.0f;
        if (widthByRatio)
            m_size.width = before.width;
        if (heightByRatio)
            m_size.height = before.height;
        if (widthByRatio && heightByRatio)
            m_scalingChanged = false;
    }
    // A hidden cell's size or scaling does not matter to the parent, but a display change does, as
    // hiding frees room and showing takes it.
    const bool parentMustLayOut = m_relayoutRequested ||
                                  (m_display && (m_size != before || m_scalingChanged)) ||
                                  m_displayChanged;
    m_displayChanged = false;
    m_scalingChanged = false;
    m_relayoutRequested = false;
    if (m_parent && parentMustLayOut)
        m_parent->RequestLayout();
    else
        Place(m_placementPoint, m_position);
    // Only the call that suspended events resumes them; a nested request leaves them to the outer
    // one.
    if (eventsWereEnabled)
        SetEventsEnabled(true);
}

bool CLayoutCell::SetEventsEnabled(bool enabled) {
    const bool previous = m_eventsEnabled;
    if (enabled == previous)
        return previous;
    m_eventsEnabled = enabled;
    m_changedEvent.EnableNotifications(enabled);
    m_layoutEvent.EnableNotifications(enabled);
    if (!enabled) {
        // Resuming compares against these values, so a size going from 100 to 120 and back to 100
        // notifies nobody.
        m_positionSnapshot = m_position;
        m_sizeSnapshot = m_size;
        return previous;
    }
    if (m_size != m_sizeSnapshot)
        m_changedEvent.Notify();
    if (m_position != m_positionSnapshot)
        m_layoutEvent.Notify();
    return previous;
}

void CLayoutCell::BeginLayoutChange() {
    // Only the outermost begin saves the state; a nested one would save the false set here, and
    // layout would never come back on.
    if (m_changeCounter++ == 0) {
        m_savedLayoutEnabled = m_layoutEnabled;
        m_layoutEnabled = false;
    }
}

void CLayoutCell::EndLayoutChange() {
    // An unmatched end has nothing to close.
    if (m_changeCounter == 0)
        return;
    if (--m_changeCounter != 0 || !m_savedLayoutEnabled)
        return;
    m_layoutEnabled = true;
    ApplyPendingLayout();
}

void CLayoutCell::SetLayoutEnabled(bool enable, bool apply) {
    m_layoutEnabled = enable;
    if (enable && apply)
        ApplyPendingLayout();
}

void CLayoutCell::ApplyPendingLayout() {
    // A layout request places the cell or hands over to the parent, so a waiting placement needs
    // its own run only when the layout is current.
    if (m_layoutDirty.IsDirty())
        RequestLayout();
    else if (m_placementDirty.IsDirty())
        InvalidatePlacement();
}

ILayoutCell* CLayoutCell::GetParentCell() const {
    return m_parent;
}

void CLayoutCell::SetParentCell(IGroupLayoutCell* parent, ILayoutOptions* options) {
    m_parent = parent;
    m_options = options;
}

void CLayoutCell::DetachFromParent() {
    if (!m_parent)
        return;
    // The pointer is copied first because the removal may reset the link. Passing false keeps the
    // group from deleting this cell, which may already be in its destructor.
    IGroupLayoutCell* parent = m_parent;
    m_options = nullptr;
    parent->RemoveCell(this, false);
    m_parent = nullptr;
}

void CLayoutCell::SetDisplay(bool display) {
    if (display == m_display)
        return;
    m_display = display;
    m_displayChanged = true;
    RequestLayout();
}

bool CLayoutCell::IsDisplayedInTree() const {
    if (!m_display)
        return false;
    return m_parent ? m_parent->IsDisplayedInTree() : true;
}

void CLayoutCell::SetScaling(double scaling) {
    // A negative or endless scaling would turn every length it multiplies upside down or into
    // nothing: refused. 0 collapses the cell and is allowed.
    if (!std::isfinite(scaling) || scaling < 0.0 || scaling == m_scaling)
        return;
    m_scaling = scaling;
    m_scalingChanged = true;
    RequestLayout();
}

double CLayoutCell::GetEffectiveScaling() const {
    // Scalings multiply up to the root: 1.5 inside a group scaled by 2 gives 3.
    return m_parent ? m_scaling * m_parent->GetEffectiveScaling() : m_scaling;
}

void CLayoutCell::SetMaxSize(const Core::C2DSize& size) {
    if (size == m_maxSize)
        return;
    m_maxSize = size;
    RequestLayout();
}

void CLayoutCell::SetMinSize(const Core::C2DSize& size) {
    if (size == m_minSize)
        return;
    m_minSize = size;
    RequestLayout();
}

void CLayoutCell::SetOffset(const Core::C2DPoint& offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    InvalidatePlacement();
}

void CLayoutCell::SetPlacedPosition(const Core::C2DPoint& position, bool clearPlacement) {
    // Cleared before the comparison, because being placed again at the same position also
    // completes a pending placement.
    if (clearPlacement)
        m_placementDirty.ClearDirty();
    if (position == m_position)
        return;
    m_position = position;
    m_layoutEvent.Notify();
}

Core::C2DSize ScaleCellSize(const Core::C2DSize& size, double scaling) {
    // A width of 15 scaled by 1.5 gives 22.5, which rounds to 23.
    return {Core::RoundToPixel(size.width * scaling), Core::RoundToPixel(size.height * scaling)};
}

Core::C2DSize GetScaledCellSize(const ILayoutCell* cell) {
    return cell ? ScaleCellSize(cell->GetSize(), cell->GetScaling()) : Core::C2DSize();
}

void SetCellSizeUnscaled(ILayoutCell* cell, const Core::C2DSize& scaledSize) {
    if (!cell)
        return;
    // Rounding makes this an approximate inverse: 23 divided by 1.5 gives 15.33, hence 15. The
    // result still goes through SetSize, so fixed sides and limits can override it.
    const double scaling = cell->GetScaling();
    if (scaling > 0.0)
        cell->SetSize({Core::RoundToPixel(scaledSize.width / scaling),
                       Core::RoundToPixel(scaledSize.height / scaling)});
    else
        cell->SetSize(Core::C2DSize());
}

} // namespace Tovik::Layout
