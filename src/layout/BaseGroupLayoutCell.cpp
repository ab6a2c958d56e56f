/*
 * Keeps the settings shared by cells with children and turns each real change into a layout
 * request. UpdateLayout later measures the content through the subclass's ComputeContentSize and
 * derives the cell's own size from it. Subclasses attach children with LinkChild and detach them
 * with UnlinkChild; in between, a change to a child's options reaches this cell through the
 * relayout command.
 */
#include "layout/BaseGroupLayoutCell.h"

namespace Tovik::Layout {

CBaseGroupLayoutCell::CBaseGroupLayoutCell(int hMargin, int vMargin)
    : m_relayoutCommand(this, &CBaseGroupLayoutCell::OnChildOptionsChanged)
    , m_margins(hMargin, vMargin) {}

template <typename T>
void CBaseGroupLayoutCell::SetAndRelayout(T& stored, T value) {
    if (value == stored)
        return;
    stored = value;
    RequestLayout();
}

void CBaseGroupLayoutCell::UpdateLayout() {
    if (!IsLayoutDirty())
        return;
    ComputeContentSize(true);
    // With a content of 120 by 80, a requested size of 200 by 50 and only the width automatic, the
    // cell becomes 120 by 50. The content must be measured first, as it is read here.
    SetSize({m_autoWidth ? m_contentSize.width : m_cellSize.width,
             m_autoHeight ? m_contentSize.height : m_cellSize.height});
    ClearLayoutDirty();
}

Core::C2DSize CBaseGroupLayoutCell::GetChildContribution(const CLayoutElement& element,
                                                         bool update) {
    ILayoutCell* child = element.cell;
    if (!child)
        return {};
    if (update)
        child->UpdateLayout();
    Core::C2DSize size = child->GetSize();
    // A ratio of zero or more is active, a negative one is not. A child 300 wide with a minimum of
    // 40 and a width ratio of 0.5 counts as 40 while measuring, but with its current 300 when
    // update is false.
    if (update) {
        const Core::C2DSize minimum = child->GetMinSize();
        if (element.options.GetWidthRatio() >= 0.0f)
            size.width = minimum.width < 1 ? 0 : minimum.width;
        if (element.options.GetHeightRatio() >= 0.0f)
            size.height = minimum.height < 1 ? 0 : minimum.height;
    }
    return ScaleCellSize(size, child->GetScaling());
}

Geometry::Point<double>
CBaseGroupLayoutCell::GetChildPlacementPoint(const Geometry::Point<double>& origin,
                                             const Core::C2DPoint& position, double scale) const {
    const double ownScaling = GetScaling();
    // Dividing out this cell's own scaling leaves the ancestors' share, so the offset is not
    // magnified by the cell's own zoom; the zero case avoids a division by zero. With origin 100,
    // scale 2, own scaling 2, margin 5, position 10 and offset 3, x is 100 + 2 * 15 + 3 = 133.
    const double offsetScale = ownScaling == 0.0 ? 1.0 : scale / ownScaling;
    const Core::C2DPoint offset = GetOffset();
    return {origin.x + scale * (m_margins.x + static_cast<double>(position.x)) +
                offset.x * offsetScale,
            origin.y + scale * (m_margins.y + static_cast<double>(position.y)) +
                offset.y * offsetScale};
}

// The cell must not be null. The child keeps a pointer to the options inside element, so element
// must stay at its address until UnlinkChild.
void CBaseGroupLayoutCell::LinkChild(CLayoutElement& element) {
    element.cell->SetParentCell(this, &element.options);
    RequestLayout();
    element.options.GetChangedEvent().AddListener(&m_relayoutCommand);
}

void CBaseGroupLayoutCell::UnlinkChild(CLayoutElement& element) {
    element.options.GetChangedEvent().RemoveListener(&m_relayoutCommand);
    ILayoutCell* child = element.cell;
    if (!child)
        return;
    // A child that has since been given to another group keeps its new parent.
    if (child->GetParentCell() == static_cast<ILayoutCell*>(this))
        child->SetParentCell(nullptr, nullptr);
    if (element.owned)
        delete child;
}

// Both flags change before the single request, where two setter calls could ask twice.
void CBaseGroupLayoutCell::SetAutoSize(bool autoSize) {
    if (autoSize == m_autoWidth && autoSize == m_autoHeight)
        return;
    m_autoWidth = autoSize;
    m_autoHeight = autoSize;
    RequestLayout();
}

void CBaseGroupLayoutCell::SetAutoWidth(bool autoWidth) {
    SetAndRelayout(m_autoWidth, autoWidth);
}

void CBaseGroupLayoutCell::SetAutoHeight(bool autoHeight) {
    SetAndRelayout(m_autoHeight, autoHeight);
}

void CBaseGroupLayoutCell::SetCellSize(const Core::C2DSize& size) {
    SetAndRelayout(m_cellSize, size);
}

void CBaseGroupLayoutCell::SetCellWidth(int width) {
    SetAndRelayout(m_cellSize.width, width);
}

void CBaseGroupLayoutCell::SetCellHeight(int height) {
    SetAndRelayout(m_cellSize.height, height);
}

void CBaseGroupLayoutCell::SetInternalAlign(int hAlign, int vAlign) {
    if (hAlign == m_hAlign && vAlign == m_vAlign)
        return;
    m_hAlign = hAlign;
    m_vAlign = vAlign;
    RequestLayout();
}

void CBaseGroupLayoutCell::SetHAlign(int align) {
    SetAndRelayout(m_hAlign, align);
}

void CBaseGroupLayoutCell::SetVAlign(int align) {
    SetAndRelayout(m_vAlign, align);
}

void CBaseGroupLayoutCell::SetHMargin(int margin) {
    SetAndRelayout(m_margins.x, margin);
}

void CBaseGroupLayoutCell::SetVMargin(int margin) {
    SetAndRelayout(m_margins.y, margin);
}

CSuspendedCellEvents::~CSuspendedCellEvents() {
    // A cell whose events were already off when it was suspended stays off. The cells are held by
    // plain pointer and must outlive this object.
    for (const auto& [cell, wasEnabled] : m_cells)
        if (wasEnabled)
            cell->SetEventsEnabled(true);
}

void CSuspendedCellEvents::Suspend(ILayoutCell* cell) {
    if (cell)
        m_cells.emplace_back(cell, cell->SetEventsEnabled(false));
}

} // namespace Tovik::Layout
