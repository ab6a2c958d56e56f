// Painting a child-window widget: directly or through its buffer, over the transparent parent
// and the sibling widgets below it that show through.

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/Offscreen.h"
#include "gui/widgets/Widget.h"
#include "gui/widgets/WidgetIterator.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowState.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <vector>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Multiplies as double because the product can exceed an int: 50000 by 50000 is 2,500,000,000
// pixels, above the limit of 2,147,483,647.
bool FitsBuffer(Win::HWND window) {
    Win::RECT client{};
    Win::GetClientRect(window, &client);
    return static_cast<double>(client.right) * client.bottom <= Graphics::kMaxBufferPixels;
}

// An owned region handle.
class CRegion {
public:
    CRegion()
        : m_region(Win::CreateRectRgn(0, 0, 0, 0)) {}
    // CombineRgn writes into a region that already exists, so the default constructor makes an
    // empty one first. The handle passed in stays with the caller.
    explicit CRegion(Win::HRGN copyOf)
        : CRegion() {
        Win::CombineRgn(m_region, copyOf, nullptr, Win::RGN_COPY);
    }
    ~CRegion() { Win::DeleteObject(m_region); }
    // A copied object would delete the same handle a second time.
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;

    Win::HRGN Get() const { return m_region; }
    bool IsEmpty() const { return Graphics::IsRegionEmpty(m_region); }
    void Intersect(Win::HRGN other) { Win::CombineRgn(m_region, m_region, other, Win::RGN_AND); }
    void Intersect(const Win::RECT& rect) {
        Win::HRGN box = Win::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
        Intersect(box);
        Win::DeleteObject(box);
    }
    void Offset(int dx, int dy) { Win::OffsetRgn(m_region, dx, dy); }

private:
    Win::HRGN m_region;
};

// The first call, without a buffer, asks for the size in bytes; the second fills it. The
// rectangles start right after the header, whose length is in dwSize. A failed call and an empty
// region both give an empty list.
std::vector<Win::RECT> RectanglesOf(Win::HRGN region) {
    const Win::DWORD size = Win::GetRegionData(region, 0, nullptr);
    if (size < sizeof(Win::RGNDATAHEADER))
        return {};
    std::vector<char> data(size);
    auto* header = reinterpret_cast<Win::RGNDATA*>(data.data());
    if (Win::GetRegionData(region, size, header) == 0)
        return {};
    const auto* first = reinterpret_cast<const Win::RECT*>(data.data() + header->rdh.dwSize);
    return std::vector<Win::RECT>(first, first + header->rdh.nCount);
}

Win::RECT OuterRect(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return rect;
}

// The window's outer top-left corner relative to that of the parent window.
Core::C2DPoint OffsetInParent(Win::HWND window, Win::HWND parent) {
    const Win::RECT own = OuterRect(window);
    const Win::RECT outer = OuterRect(parent);
    return {own.left - outer.left, own.top - outer.top};
}

// Declared ahead because this function and PaintChildren call each other on the way down the tree.
void PaintWidgetTree(CWidgetBase& widget, Win::HDC hdc, Win::HRGN region);

// Paints the visible child widgets of the parent, bottom first up to (not including) stopAt,
// each within its part of the region (the parent's coordinates).
void PaintChildren(CWidgetBase& parent, Win::HDC hdc, Win::HRGN region, const IWidget* stopAt) {
    CWidgetIterator children(parent, kFrameworkWidgetsOnly);
    for (children.Last(); !children.IsEnd(); children.Previous()) {
        IWidget* current = children.GetCurrent();
        // Stopping here leaves out the widget itself and everything above it, which is what a
        // transparent widget needs for its backdrop. With a null stopAt the loop runs through to
        // the top child.
        if (current == stopAt)
            return;
        auto* child = dynamic_cast<CWidgetBase*>(current);
        if (child == nullptr || !child->IsVisible())
            continue;
        const Core::C2DPoint at = OffsetInParent(child->GetHandle(), parent.GetHandle());
        // The region and the device context count physical pixels, while the widget reports a
        // logical size.
        const Core::C2DSize size = LogicalToPhysical(child->GetHandle(), child->GetSize());
        // Works on a copy, since the siblings still to come need the region uncut. For a region of
        // (0, 0)-(100, 100) and a 50 by 40 child at (20, 30), the part is (20, 30)-(70, 70), and
        // the shift below turns it into (0, 0)-(50, 40) in the child's coordinates.
        CRegion part(region);
        part.Intersect(Win::RECT{at.x, at.y, at.x + size.width, at.y + size.height});
        if (part.IsEmpty())
            continue;
        part.Offset(-at.x, -at.y);
        const int level = Win::SaveDC(hdc);
        Graphics::OffsetViewportOrigin(hdc, at.x, at.y);
        PaintWidgetTree(*child, hdc, part.Get());
        Win::RestoreDC(hdc, level);
    }
}

// Paints a widget with its widget drawer within the region (its own coordinates), then its
// visible children.
void PaintWidgetTree(CWidgetBase& widget, Win::HDC hdc, Win::HRGN region) {
    const int saved = Win::SaveDC(hdc);
    // ExtSelectClipRgn expects device coordinates, so the copy is moved by the viewport origin:
    // with the origin at (20, 30), (0, 0)-(50, 40) becomes (20, 30)-(70, 70). RGN_AND can only
    // narrow a clip that the caller has already set.
    CRegion clip(region);
    const Core::C2DPoint origin = Graphics::GetViewportOrigin(hdc);
    clip.Offset(origin.x, origin.y);
    Win::ExtSelectClipRgn(hdc, clip.Get(), Win::RGN_AND);
    widget.GetDrawer().Paint(hdc);
    // The widget's own clip and whatever its drawer changed are undone before the children, which
    // derive their clips from the region again.
    Win::RestoreDC(hdc, saved);
    PaintChildren(widget, hdc, region, nullptr);
}

} // namespace

// Draws from back to front: for a transparent widget first the parent, then the siblings below
// this widget, then the widget itself. A CWidget parent comes back into this method, so a chain of
// transparent parents is followed up to the first opaque one. The region is in the widget's
// coordinates; it is handed on and not selected as a clip here, so callers set the clip.
void CWidget::DrawContent(Win::HDC hdc, Win::HRGN region) {
    Win::HWND parentWindow = GetParentIfChild(m_handle);
    CWidgetBase* parent = parentWindow != nullptr ? GetWidgetBaseOfWindow(parentWindow) : nullptr;
    if (IsTransparent() && parent != nullptr) {
        const int saved = Win::SaveDC(hdc);
        const Core::C2DPoint offset = OffsetInParent(m_handle, parentWindow);
        // Origin and region move in opposite directions. For a widget at (20, 30) in its parent,
        // the origin goes back by that much, so that the parent's pixels fall in the right place
        // behind it, and the region goes forward into the parent's coordinates.
        Graphics::OffsetViewportOrigin(hdc, -offset.x, -offset.y);
        CRegion inParent(region);
        inParent.Offset(offset.x, offset.y);
        if (auto* parentWidget = dynamic_cast<CWidget*>(parent))
            parentWidget->DrawContent(hdc, inParent.Get());
        else
            PaintWidgetTree(*parent, hdc, inParent.Get());
        PaintChildren(*parent, hdc, inParent.Get(), this);
        Win::RestoreDC(hdc, saved);
    }
    GetDrawer().Paint(hdc);
}

// The clip needs device coordinates but DrawContent needs the widget's own, so only a copy of the
// region is moved.
void CWidget::DrawClipped(Win::HDC hdc, Win::HRGN region) {
    const int saved = Win::SaveDC(hdc);
    CRegion clip(region);
    const Core::C2DPoint origin = Graphics::GetViewportOrigin(hdc);
    clip.Offset(origin.x, origin.y);
    Win::ExtSelectClipRgn(hdc, clip.Get(), Win::RGN_AND);
    DrawContent(hdc, region);
    Win::RestoreDC(hdc, saved);
}

void CWidget::Paint() {
    CRegion update;
    // Has to come before BeginPaint, which validates the window and leaves its update region
    // empty.
    Win::GetUpdateRgn(m_handle, update.Get(), 0);
    Win::PAINTSTRUCT paint{};
    Win::HDC hdc = Win::BeginPaint(m_handle, &paint);
    if (hdc == nullptr)
        return;
    update.Intersect(paint.rcPaint);
    // A window laid out larger than a screen paints directly: a buffer of its size could take
    // gigabytes. Its pending region is redrawn whole when it shrinks (sizing marks it all).
    const bool fits = FitsBuffer(m_handle);
    if (!fits) {
        m_dibBuffer.reset();
        m_offscreenBuffer.reset();
    }
    if (!update.IsEmpty()) {
        if (m_bufferingMode == 0 || !fits)
            DrawClipped(hdc, update.Get());
        else
            PaintBuffered(hdc, update.Get());
    }
    Win::EndPaint(m_handle, &paint);
}

// Keeps at most one buffer, of the kind the mode asks for: a 24-bit DIB in mode 2, otherwise an
// offscreen bitmap. One whose size differs from the client area is dropped, and an empty client
// area gets none, so the caller must expect both pointers to be null.
void CWidget::EnsureBuffer(Win::HDC paintDC) {
    Win::RECT client{};
    Win::GetClientRect(m_handle, &client);
    const Core::C2DSize size{client.right, client.bottom};
    const bool empty = size.width <= 0 || size.height <= 0;
    if (m_bufferingMode == 2) {
        m_offscreenBuffer.reset();
        if (m_dibBuffer && m_dibBuffer->GetSize() != size)
            m_dibBuffer.reset();
        if (!m_dibBuffer && !empty)
            m_dibBuffer = std::make_unique<Graphics::CDIBBitmap>(size, 24);
    } else {
        m_dibBuffer.reset();
        if (m_offscreenBuffer && m_offscreenBuffer->GetSize() != size)
            m_offscreenBuffer.reset();
        if (!m_offscreenBuffer && !empty) {
            std::unique_ptr<Graphics::IAdaptedDrawSurface> reference(
                Graphics::CreateAdaptedDrawSurface(paintDC));
            m_offscreenBuffer = std::make_unique<Graphics::CDDBOffscreen>(size, reference.get());
            if (reference)
                reference->Detach();
        }
    }
}

// Brings the buffer up to date where the update region meets the pending region, then copies it to
// the window. An area that was merely uncovered is no longer pending, so it is copied without
// being drawn again. Without a buffer the pending part is drawn straight into the paint context
// and there is nothing to copy.
void CWidget::PaintBuffered(Win::HDC paintDC, Win::HRGN update) {
    EnsureBuffer(paintDC);
    Win::HBITMAP buffer = nullptr;
    if (m_dibBuffer)
        buffer = m_dibBuffer->GetSystemHandle();
    else if (m_offscreenBuffer)
        buffer = m_offscreenBuffer->GetSystemHandle();

    Win::HDC target = paintDC;
    Win::HDC memory = nullptr;
    Win::HGDIOBJ previous = nullptr;
    if (buffer != nullptr) {
        memory = Win::CreateCompatibleDC(paintDC);
        previous = Win::SelectObject(memory, buffer);
        target = memory;
    }
    if (m_pendingRegion != nullptr) {
        CRegion redraw(update);
        redraw.Intersect(m_pendingRegion);
        if (!redraw.IsEmpty()) {
            DrawClipped(target, redraw.Get());
            // What was just drawn leaves the pending region. With (0, 0)-(100, 100) pending and an
            // update of (0, 0)-(100, 40), the rows from 40 to 100 stay pending for a later paint.
            // Once nothing is left, the region is deleted, and null then stands for a buffer that
            // is up to date.
            Win::CombineRgn(m_pendingRegion, m_pendingRegion, redraw.Get(), Win::RGN_DIFF);
            if (Graphics::IsRegionEmpty(m_pendingRegion))
                DeletePendingRegion();
        }
    }
    // A bitmap can be selected into only one device context at a time, so it has to leave this one
    // before it is copied from below.
    if (memory != nullptr) {
        Win::SelectObject(memory, previous);
        Win::DeleteDC(memory);
    }
    if (buffer == nullptr)
        return;
    // The DIB is copied rectangle by rectangle, so only the updated pixels are transferred. The
    // offscreen bitmap is copied in one go, and the clip set by BeginPaint confines the result to
    // the update region.
    if (m_dibBuffer) {
        for (const Win::RECT& rect : RectanglesOf(update))
            Graphics::BlitBitmap(paintDC, buffer, {rect.left, rect.top}, {rect.left, rect.top},
                                 {rect.right - rect.left, rect.bottom - rect.top});
    } else {
        Graphics::BlitBitmap(paintDC, buffer, {0, 0}, {0, 0}, m_offscreenBuffer->GetSize());
    }
}

} // namespace Tovik::GUI
