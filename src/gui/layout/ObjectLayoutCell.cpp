/*
 * Keeps a widget and its layout cell in step, in both directions. On the way down, UpdateLayout
 * takes the widget's unscaled size as the requested size and computes the cell, then Place shows,
 * moves and resizes the widget and places the children in its coordinates. On the way back, a
 * listener that exists while the layout is enabled turns a resize from outside into the cell's
 * requested or preferred size. The flag m_resizingWidget marks the cell's own resizes, so that
 * they don't start another round of layout.
 */
#include "gui/layout/ObjectLayoutCell.h"

#include "gui/ObjectInterfaces.h"
#include "layout/LayoutOptions.h"

#include <algorithm>

namespace Tovik::GUI {

CObjectLayoutCell::CObjectLayoutCell(IObject& widget, const Core::C2DSize& requestedSize,
                                     int hMargin, int vMargin, int spacing, int layoutType)
    : Layout::CGroupLayoutCell(requestedSize, hMargin, vMargin, spacing, layoutType)
    , m_widget(&widget)
    , m_widgetVisible(widget.IsVisible()) {
    // The cell's size is the widget's until its creator sizes it from its children.
    SetAutoSize(false);
}

// The widget outlives the cell and holds a raw pointer to the listener, so it is unregistered
// before the listener dies.
CObjectLayoutCell::~CObjectLayoutCell() {
    ListenToWidgetSize(false);
}

// A listener object exists exactly while it is registered. Repeated calls with the same value
// therefore change nothing, and once the layout is disabled the destructor no longer touches the
// widget.
void CObjectLayoutCell::ListenToWidgetSize(bool listen) {
    if (!listen) {
        if (m_sizeListener)
            m_widget->GetSizeChangedEvent().RemoveListener(m_sizeListener.get());
        m_sizeListener.reset();
        return;
    }
    if (m_sizeListener)
        return;
    m_sizeListener = std::make_unique<Core::TCommand<CObjectLayoutCell>>(
        this, &CObjectLayoutCell::OnWidgetSizeChanged);
    m_widget->GetSizeChangedEvent().AddListener(m_sizeListener.get());
}

void CObjectLayoutCell::SetLayoutEnabled(bool enable, bool apply) {
    ListenToWidgetSize(enable);
    Layout::CGroupLayoutCell::SetLayoutEnabled(enable, apply);
}

void CObjectLayoutCell::SetKeepRequestedSize(bool keepWidth, bool keepHeight) {
    m_keepRequestedWidth = keepWidth;
    m_keepRequestedHeight = keepHeight;
}

void CObjectLayoutCell::SetWidgetVisible(bool visible) {
    m_widgetVisible = visible;
    if (ManagesVisibility())
        m_widget->SetVisible(visible && IsDisplayedInTree());
}

void CObjectLayoutCell::UpdateVisibility() {
    if (ManagesVisibility())
        m_widget->SetVisible(IsDisplayedInTree() && m_widgetVisible);
    Layout::CGroupLayoutCell::UpdateVisibility();
}

Core::C2DSize CObjectLayoutCell::GetUnscaledWidgetSize() const {
    const double scaling = GetEffectiveScaling();
    // Guards the division below. At scaling 1.5, a widget 150 wide gives a cell width of 100.
    if (scaling <= 0.0)
        return {};
    const Core::C2DSize size = m_widget->GetSize();
    return {Core::RoundToPixel(size.width / scaling), Core::RoundToPixel(size.height / scaling)};
}

Core::C2DSize CObjectLayoutCell::GetScaledWidgetSize() const {
    const Core::C2DSize size = GetSize();
    return Layout::ScaleCellSize({std::max(size.width, 0), std::max(size.height, 0)},
                                 GetEffectiveScaling());
}

void CObjectLayoutCell::ResizeWidget(const Core::C2DSize& size) {
    if (m_widget->GetSize() == size)
        return;
    // The earlier value is restored, not cleared: a resize nested in the widget's size event must
    // not end the outer one's protection.
    const bool wasResizing = m_resizingWidget;
    m_resizingWidget = true;
    m_widget->SetSize(size);
    m_resizingWidget = wasResizing;
}

void CObjectLayoutCell::UpdateLayout() {
    if (!m_keepRequestedWidth || !m_keepRequestedHeight) {
        const Core::C2DSize widgetSize = GetUnscaledWidgetSize();
        Core::C2DSize requested = GetCellSize();
        if (!m_keepRequestedWidth)
            requested.width = widgetSize.width;
        if (!m_keepRequestedHeight)
            requested.height = widgetSize.height;
        if (requested != GetCellSize()) {
            // Taken while computing the size: no layout request of its own.
            StoreCellSize(requested);
            MarkLayoutDirty();
        }
    }
    // Leaving here on a clean layout also skips OnSizeComputed, so what an override adds to the
    // size is not added a second time.
    if (!IsLayoutDirty())
        return;
    Layout::CGroupLayoutCell::UpdateLayout();
    OnSizeComputed();
}

void CObjectLayoutCell::Place(const Geometry::Point<double>& placementPoint,
                              const Core::C2DPoint& position) {
    // By value: the point may be the stored one, which placing the children changes.
    const Geometry::Point<double> origin = placementPoint;
    const bool displayed = IsDisplayedInTree();
    // Done before the early return below, so that a cell that is no longer displayed hides its
    // widget.
    if (ManagesVisibility())
        m_widget->SetVisible(displayed && m_widgetVisible);
    if (!displayed) {
        // Hides the widgets of the children in turn.
        Layout::CGroupLayoutCell::Place({0.0, 0.0}, {0, 0});
        return;
    }
    SetPlacedPosition(position, true);
    const double ownScaling = GetScaling();
    // The offset scales with the parent only. With an effective scaling of 3 and an own scaling of
    // 2, the parent's is 1.5 and an offset of 10 shifts by 15.
    const double parentScaling = ownScaling == 0.0 ? 1.0 : GetEffectiveScaling() / ownScaling;
    const Core::C2DPoint offset = GetOffset();
    const Geometry::Point<double> shift{offset.x * parentScaling, offset.y * parentScaling};
    if (MovesWidget()) {
        const Core::C2DPoint base = GetPlacementOrigin();
        m_widget->SetPosition({base.x + Core::RoundToPixel(origin.x + shift.x),
                               base.y + Core::RoundToPixel(origin.y + shift.y)});
    }
    ResizeWidget(GetScaledWidgetSize());
    // The children are placed in the widget's coordinates: the child origin adds the offset
    // back, so they start at the widget's client origin plus the margins.
    Layout::CGroupLayoutCell::Place({-shift.x, -shift.y}, position);
    // Stored last, because placing the children has just replaced the stored point with the
    // negative shift.
    SetPlacementPoint(origin);
}

void CObjectLayoutCell::OnWidgetSizeChanged() {
    if (m_keepRequestedWidth && m_keepRequestedHeight && !m_followWidgetSize)
        return;
    // Following takes precedence over the keep flags. The resizing check stops the ResizeWidget
    // call below from entering this branch again.
    if (m_followWidgetSize) {
        if (m_resizingWidget)
            return;
        SetPreferredSize(GetUnscaledWidgetSize());
        // The cell's limits may refuse the widget's size.
        ResizeWidget(GetScaledWidgetSize());
        return;
    }
    Core::C2DSize size = GetUnscaledWidgetSize();
    const Core::C2DSize requested = GetCellSize();
    if (m_keepRequestedWidth)
        size.width = requested.width;
    if (m_keepRequestedHeight)
        size.height = requested.height;
    // The cell's own resize only stores the size. A resize from outside requests a layout, and a
    // cell without flex computes it at once.
    if (m_resizingWidget) {
        StoreCellSize(size);
    } else {
        SetCellSize(size);
        const Layout::ILayoutOptions* options = GetLayoutOptions();
        if (IsLayoutDirty() && (!options || options->GetFlex() == 0.0f))
            UpdateLayout();
    }
    OnRequestedSizeFollowed();
}

} // namespace Tovik::GUI
