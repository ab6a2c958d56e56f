// Redrawing a native widget: its own rectangle, the child widgets it covers, and the transparent
// sibling widgets above it, which show what lies below them.

#include "gui/widgets/WidgetBase.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// RDW_NOCHILDREN leaves child windows out because Redraw visits the child widgets itself and picks
// those that need it. RDW_FRAME includes the frame, as rectangles here are measured from the
// window's outer corner.
constexpr Win::UINT kRedrawFlags =
    Win::RDW_FRAME | Win::RDW_NOCHILDREN | Win::RDW_ERASE | Win::RDW_INVALIDATE;

Core::C2DPoint OuterTopLeft(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return {rect.left, rect.top};
}

// The window's outer rectangle relative to the outer top-left corner of its parent window.
Core::C2DRectangle RectInParent(Win::HWND window, Win::HWND parent) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    const Core::C2DPoint origin = OuterTopLeft(parent);
    return {rect.left - origin.x, rect.top - origin.y, rect.right - rect.left,
            rect.bottom - rect.top};
}

// The part of rect (parent's outer coordinates) that the window covers, in the window's own.
bool OverlapInWindow(Win::HWND window, Win::HWND parent, const Core::C2DRectangle& rect,
                     Core::C2DRectangle& part) {
    // A window at (10, 10) of size 50 x 50 and a rect at (40, 40) of size 100 x 100 meet in (40,
    // 40, 20, 20), which is (30, 30, 20, 20) in the window's own coordinates. Rectangles that only
    // share an edge give a zero side and do not count.
    const Core::C2DRectangle own = RectInParent(window, parent);
    part = Core::C2DRectangle::Intersection(own, rect);
    if (part.width <= 0 || part.height <= 0)
        return false;
    part.x -= own.x;
    part.y -= own.y;
    return true;
}

} // namespace

void CWidgetBase::Redraw(const Core::C2DRectangle& physicalRect, bool redrawChildren) {
    if (m_handle == nullptr)
        return;
    Win::RECT rect{physicalRect.x, physicalRect.y, physicalRect.x + physicalRect.width,
                   physicalRect.y + physicalRect.height};
    // RedrawWindow expects client coordinates. With a 2-pixel border the outer corner lies at
    // client (-2, -2), so an x of 10 becomes 8.
    if (IsChildWindow(m_handle)) {
        const Core::C2DPoint outer = OuterTopLeft(m_handle);
        Win::POINT corner{outer.x, outer.y};
        Win::ScreenToClient(m_handle, &corner);
        rect.left += corner.x;
        rect.right += corner.x;
        rect.top += corner.y;
        rect.bottom += corner.y;
    }
    Win::RedrawWindow(m_handle, &rect, nullptr, kRedrawFlags);
    // One queued job serves all redraws made until it has run. The flag takes the result of
    // InvokeAsync, so after a false the next Redraw tries again.
    if (m_deferredUpdate && !m_updatePending)
        m_updatePending = m_invoker.InvokeAsync(&m_updateCommand, false);

    std::unique_ptr<Containers::IIterator<IWidget>> children(
        CreateChildrenIterator(kFrameworkWidgetsOnly));
    for (children->First(); !children->IsEnd(); children->Next()) {
        IWidget* child = children->GetCurrent();
        // An opaque child hides what changed beneath it and is redrawn only on request. Skipping
        // it skips its own children as well.
        if (!child->IsVisible() || !(child->IsTransparent() || redrawChildren))
            continue;
        Core::C2DRectangle part;
        if (OverlapInWindow(child->GetHandle(), m_handle, physicalRect, part))
            child->Redraw(part, redrawChildren);
    }
}

void CWidgetBase::Invalidate(const Core::C2DRectangle& logicalRect) {
    InvalidateArea(logicalRect, false);
}

void CWidgetBase::InvalidateWithChildren(const Core::C2DRectangle& logicalRect) {
    InvalidateArea(logicalRect, true);
}

void CWidgetBase::ReleaseInvalidation() {
    // With two holds the first release leaves 1 and returns; the second reaches 0 and goes on. A
    // release without a hold is ignored. As the count is 0 by then, InvalidateArea redraws instead
    // of gathering again.
    if (m_invalidationHolds == 0 || --m_invalidationHolds > 0 || !m_heldInvalidation)
        return;
    m_heldInvalidation = false;
    InvalidateArea(m_heldArea, m_heldRedrawsChildren);
}

void CWidgetBase::InvalidateArea(const Core::C2DRectangle& logicalRect, bool redrawChildren) {
    if (m_handle == nullptr)
        return;
    if (m_invalidationHolds > 0) {
        // An empty rectangle has nothing to redraw, yet its corner would stretch the held area.
        if (logicalRect.width <= 0 || logicalRect.height <= 0)
            return;
        if (!m_heldInvalidation) {
            m_heldArea = logicalRect;
            m_heldRedrawsChildren = redrawChildren;
            m_heldInvalidation = true;
            return;
        }
        // Held (10, 10, 20, 20) and new (50, 0, 10, 10) give left 10, top 0, right 60 and bottom
        // 30, so (10, 0, 50, 30) is held. The sums are made in 64 bits because x + width can
        // exceed an int, and side caps the lengths.
        const long long left = std::min(m_heldArea.x, logicalRect.x);
        const long long top = std::min(m_heldArea.y, logicalRect.y);
        const long long right = std::max(static_cast<long long>(m_heldArea.x) + m_heldArea.width,
                                         static_cast<long long>(logicalRect.x) + logicalRect.width);
        const long long bottom =
            std::max(static_cast<long long>(m_heldArea.y) + m_heldArea.height,
                     static_cast<long long>(logicalRect.y) + logicalRect.height);
        const auto side = [](long long length) {
            return static_cast<int>(std::min<long long>(length, std::numeric_limits<int>::max()));
        };
        m_heldArea = Core::C2DRectangle(static_cast<int>(left), static_cast<int>(top),
                                        side(right - left), side(bottom - top));
        m_heldRedrawsChildren = m_heldRedrawsChildren || redrawChildren;
        return;
    }
    // From here on the rectangle is in physical pixels, as Redraw and the window rectangles need
    // it.
    Core::C2DRectangle rect =
        ScaleRectangle(logicalRect, GetWindowScaleFactorX(m_handle, m_size.width),
                       GetWindowScaleFactorY(m_handle, m_size.height));
    Redraw(rect, redrawChildren);
    if (!IsVisible())
        return;
    for (Win::HWND current = m_handle; current != nullptr && IsChildWindow(current);) {
        Win::HWND parent = Win::GetParent(current);
        if (parent == nullptr)
            return;
        const Core::C2DRectangle own = RectInParent(current, parent);
        // Moves the rectangle into the parent's outer coordinates: (5, 5) in a window at (20, 30)
        // becomes (25, 35).
        rect.x += own.x;
        rect.y += own.y;
        // GW_HWNDPREV leads to the siblings higher in the z-order. Those below cannot show this
        // widget through, so they are left alone.
        for (Win::HWND sibling = Win::GetWindow(current, Win::GW_HWNDPREV); sibling != nullptr;
             sibling = Win::GetWindow(sibling, Win::GW_HWNDPREV)) {
            CWidgetBase* widget = GetWidgetBaseOfWindow(sibling);
            Core::C2DRectangle part;
            if (widget != nullptr && HasWindowStyle(sibling, Win::WS_VISIBLE) &&
                widget->IsTransparent() && OverlapInWindow(sibling, parent, rect, part))
                widget->Redraw(part, redrawChildren);
        }
        // The climb ends at the first parent that is no framework widget; the siblings of that
        // parent are not looked at.
        if (GetWidgetBaseOfWindow(parent) == nullptr)
            return;
        current = parent;
    }
}

} // namespace Tovik::GUI
