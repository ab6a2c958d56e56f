// Pens, the current position and LineTo, drawn through the DC's cairo context.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Paint.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Keeps pens in the desktop's handle table and draws straight lines with them. CreatePen and
// StockPenLocked both store their pens through AddPenLocked, and FindPenLocked turns a handle back
// into its record. MoveToEx and LineTo share the current position in the DC's state, so a line
// starts where the previous call left it. LineTo strokes through cairo and then gives the touched
// box to FinishDrawingLocked. Functions named Locked rely on the caller holding the desktop mutex,
// which CreatePen, MoveToEx and LineTo take first.
HPEN AddPenLocked(CPen pen) {
    return reinterpret_cast<HPEN>(
        Desktop().handles.Add(EHandleKind::Pen, std::make_shared<CPen>(pen)));
}

} // namespace

CPen* Impl::FindPenLocked(HGDIOBJ object) noexcept {
    return static_cast<CPen*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(object), EHandleKind::Pen));
}

HPEN Impl::StockPenLocked(int index) {
    static HPEN black = nullptr;
    static HPEN hollow = nullptr;
    HPEN& slot = index == NULL_PEN ? hollow : black;
    // Made on first request and then reused: the static slot keeps the handle, so repeated calls
    // add no further pens.
    if (!slot)
        slot = AddPenLocked(CPen{0, 1, index == NULL_PEN, true});
    return slot;
}

HPEN CreatePen(int style, int width, COLORREF colour) noexcept {
    if (style != PS_SOLID && style != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // The mask drops the top byte of the colour, and a width of 0 or less becomes 1.
    return AddPenLocked(CPen{colour & 0xFFFFFF, std::max(width, 1), style == PS_NULL, false});
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return FALSE;
    const POINT from = dc->state.position;
    dc->state.position = POINT{x, y};
    const CPen* pen = FindPenLocked(dc->state.pen ? dc->state.pen : StockPenLocked(BLACK_PEN));
    // The zero-length test also protects the divisions by length below. The position has already
    // moved, even when nothing is drawn.
    if (!pen || pen->hollow || (from.x == x && from.y == y))
        return TRUE;
    // Pixel centres in device space, both ends moved half a pixel back along the line: the
    // stroke then covers the first pixel whole and leaves the last one out, as GDI draws.
    const POINT at = dc->state.viewport;
    const double dx = static_cast<double>(x) - from.x;
    const double dy = static_cast<double>(y) - from.y;
    const double length = std::hypot(dx, dy);
    const double backX = 0.5 * dx / length;
    const double backY = 0.5 * dy / length;
    // From (0,0) to (10,0) with no viewport offset, backX is 0.5 and the stroke runs from x = 0 to
    // x = 10 at y = 0.5: pixels 0 to 9.
    const double x0 = from.x + at.x + 0.5 - backX;
    const double y0 = from.y + at.y + 0.5 - backY;
    const double x1 = x + at.x + 0.5 - backX;
    const double y1 = y + at.y + 0.5 - backY;
    cairo_save(dc->cairo);
    cairo_set_operator(dc->cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(dc->cairo, CAIRO_ANTIALIAS_NONE); // GDI lines are aliased
    cairo_set_line_width(dc->cairo, pen->width);
    cairo_set_line_cap(dc->cairo, CAIRO_LINE_CAP_BUTT);
    SetSourceColourLocked(*dc, pen->colour);
    cairo_move_to(dc->cairo, x0, y0);
    cairo_line_to(dc->cairo, x1, y1);
    cairo_stroke(dc->cairo);
    cairo_restore(dc->cairo);
    // Half the pen's width plus one pixel of slack on each side, so the box holds the whole
    // stroke.
    const int reach = pen->width / 2 + 1;
    const RECT device{static_cast<LONG>(std::floor(std::min(x0, x1))) - reach,
                      static_cast<LONG>(std::floor(std::min(y0, y1))) - reach,
                      static_cast<LONG>(std::ceil(std::max(x0, x1))) + reach,
                      static_cast<LONG>(std::ceil(std::max(y0, y1))) + reach};
    FinishDrawingLocked(*dc, &device);
    return TRUE;
}

} // namespace Tovik::Platform::Win
