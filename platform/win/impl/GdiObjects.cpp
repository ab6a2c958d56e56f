// Brushes, object selection and deletion, device context state (viewport, clip, SaveDC) and
// FillRect.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Bitmap.h"
#include "win/impl/Font.h"
#include "win/impl/Paint.h"

#include <algorithm>
#include <utility>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Answered by SetTextColor and SetBkColor when the DC is unknown. With all bits set it differs
// from every 24-bit colour.
constexpr COLORREF kClrInvalid = 0xFFFFFFFF;

HBRUSH AddBrushLocked(CBrush brush) {
    return reinterpret_cast<HBRUSH>(
        Desktop().handles.Add(EHandleKind::Brush, std::make_shared<CBrush>(brush)));
}

CBrush* FindBrushLocked(HGDIOBJ object) noexcept {
    return static_cast<CBrush*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(object), EHandleKind::Brush));
}

// Saved states count as well as the current one, since RestoreDC can bring their objects back into
// use. Bitmaps are not looked for here; DeleteObject tests their selectedInto instead.
bool IsSelectedLocked(HGDIOBJ object) {
    bool selected = false;
    Desktop().handles.ForEach(EHandleKind::Dc, [&](void* each) {
        const auto* dc = static_cast<const CDeviceContext*>(each);
        const auto holds = [&](const SDcState& state) {
            return state.brush == object || state.font == object || state.pen == object;
        };
        selected |= holds(dc->state);
        for (const SDcState& state : dc->saved)
            selected |= holds(state);
    });
    return selected;
}

} // namespace

HBRUSH Impl::StockBrushLocked(int index) {
    static HBRUSH white = nullptr;
    static HBRUSH hollow = nullptr;
    // Every index but NULL_BRUSH gets the white brush, so callers filter the index first.
    HBRUSH& slot = index == NULL_BRUSH ? hollow : white;
    // Marked as stock, so DeleteObject leaves it in the table and the handle kept in the slot
    // stays valid.
    if (!slot)
        slot = AddBrushLocked(CBrush{0xFFFFFF, index == NULL_BRUSH, true});
    return slot;
}

namespace {

// Combines the application clip with a device region; a null region with RGN_COPY removes it.
int CombineClipLocked(CDeviceContext& dc, const CRegion* region, int mode) {
    // Both checks come before any change, so a refused call leaves the clip as it was.
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    if (!region && mode != RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    std::shared_ptr<CRegion> clip;
    if (!region) {
        dc.state.clip.reset();
    } else {
        // Without an application clip, the whole system clip stands for it.
        const CRegion current = dc.state.clip ? CRegion(*dc.state.clip) : CRegion(dc.systemClip);
        clip = std::make_shared<CRegion>();
        pixman_region32_t* out = &clip->region;
        switch (mode) {
        case RGN_AND:
            pixman_region32_intersect(out, &current.region, &region->region);
            break;
        case RGN_OR:
            pixman_region32_union(out, &current.region, &region->region);
            break;
        // The union less the overlap. For spans 0 to 10 and 5 to 15 the overlap is 5 to 10 and the
        // union 0 to 15, which leaves 0 to 5 and 10 to 15.
        case RGN_XOR: {
            CRegion both;
            pixman_region32_intersect(&both.region, &current.region, &region->region);
            pixman_region32_union(out, &current.region, &region->region);
            pixman_region32_subtract(out, out, &both.region);
            break;
        }
        case RGN_DIFF:
            pixman_region32_subtract(out, &current.region, &region->region);
            break;
        // Only RGN_COPY gets here, because the range was checked above.
        default:
            pixman_region32_copy(out, &region->region);
        }
        // A new region replaces the old one instead of changing it in place: the states that
        // SaveDC copied share the pointer, and their clip must stay as it was saved.
        dc.state.clip = clip;
    }
    ApplyEffectiveClipLocked(dc);
    // The returned type describes what can really be drawn on, so the system clip is included. An
    // application clip wholly outside it gives the type of an empty region.
    CRegion effective(dc.systemClip);
    if (dc.state.clip)
        pixman_region32_intersect(&effective.region, &effective.region, &dc.state.clip->region);
    return RegionType(effective.region);
}

// Runs the action with the desktop mutex held, or returns failed when the handle is no DC. Actions
// use the Locked helpers, because the public functions take that mutex themselves. The type of
// failed follows the action's return type.
template <typename F>
auto WithDc(HDC hdc, F&& action, decltype(action(std::declval<CDeviceContext&>())) failed) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    return dc ? action(*dc) : failed;
}

COLORREF BrushColourLocked(HBRUSH brush, bool& hollow) {
    hollow = false;
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Win32 lets callers pass a colour index plus one in place of a brush: COLOR_WINDOW + 1 is 6
    // and gives GetSysColor(5). Values up to 0x100 are therefore never looked up as brush handles.
    if (value > 0 && value <= 0x100) // a system colour index + 1
        return GetSysColor(static_cast<int>(value - 1));
    const CBrush* record = FindBrushLocked(brush);
    // Null and unknown handles count as hollow, so the caller paints nothing.
    if (!record) {
        hollow = true;
        return 0;
    }
    hollow = record->hollow;
    return record->colour;
}

} // namespace

HGDIOBJ GetStockObject(int index) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT)
        return StockFontLocked(index);
    if (index == BLACK_PEN || index == NULL_PEN)
        return StockPenLocked(index);
    // StockBrushLocked would answer white for an unknown index, so such an index is stopped here.
    if (index != WHITE_BRUSH && index != NULL_BRUSH)
        return nullptr;
    return StockBrushLocked(index);
}

HBRUSH CreateSolidBrush(COLORREF colour) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // Only the low 24 bits are kept: 0x01FF8040 becomes 0xFF8040.
    return AddBrushLocked(CBrush{colour & 0xFFFFFF, false, false});
}

HBRUSH GetSysColorBrush(int index) noexcept {
    // One stock brush per colour, made on first use.
    static HBRUSH brushes[32] = {};
    if (index < 0 || index >= 32)
        return nullptr;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // The colour is read once, when the brush is made. The stock flag keeps DeleteObject from
    // removing a brush whose handle stays in this array.
    if (!brushes[index])
        brushes[index] = AddBrushLocked(CBrush{GetSysColor(index), false, true});
    return brushes[index];
}

// The handle is tried as each kind in turn, and the rules differ: regions go at once, bitmaps
// unless selected, and brushes, pens and fonts unless some DC holds them. Deleting a stock object
// succeeds and does nothing.
BOOL DeleteObject(HGDIOBJ object) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto value = reinterpret_cast<std::uintptr_t>(object);
    // No test for use is needed, because selecting a region copies it into the DC's clip.
    if (desktop.handles.Find(value, EHandleKind::Region)) {
        desktop.handles.Remove(value);
        return TRUE;
    }
    if (const CBitmap* bitmap = FindBitmapLocked(object)) {
        if (bitmap->pixels->stock)
            return TRUE;
        if (bitmap->pixels->selectedInto) { // stays valid in its DC
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        desktop.handles.Remove(value); // surfaces over its memory keep the memory
        return TRUE;
    }
    // Each lookup is skipped once an earlier one has succeeded, so at most one pointer is set, and
    // the stock test below reads the one that was found.
    const CBrush* brush = FindBrushLocked(object);
    const CPen* pen = brush ? nullptr : FindPenLocked(object);
    const CFont* font = brush || pen ? nullptr : FindFontLocked(object);
    if (!brush && !pen && !font) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (brush ? brush->stock : pen ? pen->stock : font->stock)
        return TRUE; // stock objects are never deleted
    // This walks every DC and its saved states, so it comes after the cheaper tests.
    if (IsSelectedLocked(object)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    desktop.handles.Remove(value);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return nullptr;
    if (FindBrushLocked(object)) {
        // A null slot means nothing has been selected yet. The stock default is returned in its
        // place, so the caller has a real handle to select back later. Pens and fonts below follow
        // the same rule.
        HBRUSH previous = dc->state.brush ? dc->state.brush : StockBrushLocked(WHITE_BRUSH);
        dc->state.brush = static_cast<HBRUSH>(object);
        return previous;
    }
    if (FindPenLocked(object)) {
        HPEN previous = dc->state.pen ? dc->state.pen : StockPenLocked(BLACK_PEN);
        dc->state.pen = static_cast<HPEN>(object);
        return previous;
    }
    if (FindFontLocked(object)) {
        HFONT previous = dc->state.font ? dc->state.font : StockFontLocked(SYSTEM_FONT);
        dc->state.font = static_cast<HFONT>(object);
        return previous;
    }
    if (CBitmap* bitmap = FindBitmapLocked(object))
        return SelectBitmapLocked(*dc, static_cast<HBITMAP>(object), *bitmap);
    // A region is copied, not held, so there is no previous handle to return; the result is the
    // type of the resulting clip, cast to a handle.
    if (CRegion* region = FindRegionLocked(static_cast<HRGN>(object))) {
        const int type = CombineClipLocked(*dc, region, RGN_COPY);
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(type));
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

namespace {

// Each kind of object describes itself in its own file; wide chooses the "W" form where the
// description holds text.
int GetObjectLocked(HGDIOBJ object, int size, void* out, bool wide) {
    if (CBitmap* bitmap = FindBitmapLocked(object))
        return GetBitmapObjectLocked(*bitmap, size, out);
    if (const CFont* font = FindFontLocked(object))
        return GetFontObjectLocked(*font, size, out, wide);
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

} // namespace

int GetObjectW(HGDIOBJ object, int size, void* out) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return GetObjectLocked(object, size, out, true);
}

int GetObjectA(HGDIOBJ object, int size, void* out) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return GetObjectLocked(object, size, out, false);
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            // Copied out before the origin is overwritten. SetViewportOrgEx accepts a null pointer
            // here, while GetViewportOrgEx fails on one.
            if (previous)
                *previous = dc.state.viewport;
            dc.state.viewport = POINT{x, y};
            return TRUE;
        },
        FALSE);
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            if (!origin)
                return FALSE;
            *origin = dc.state.viewport;
            return TRUE;
        },
        FALSE);
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            if (previous)
                *previous = dc.state.viewport;
            // Moves relative to the current origin: (10, 20) offset by (5, -5) becomes (15, 15),
            // and previous receives (10, 20).
            dc.state.viewport.x += dx;
            dc.state.viewport.y += dy;
            return TRUE;
        },
        FALSE);
}

int SelectClipRgn(HDC hdc, HRGN rgn) noexcept {
    // A null region removes the application clip and leaves only the system clip in force.
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            CRegion* region = nullptr;
            // A null handle goes on as a null region, which CombineClipLocked accepts only with
            // RGN_COPY. A handle that is given but names no region fails before the clip is
            // touched.
            if (rgn && !(region = FindRegionLocked(rgn)))
                return RGN_ERROR;
            return CombineClipLocked(dc, region, mode);
        },
        RGN_ERROR);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            // The rectangle is in logical coordinates and the clip in device ones. With the
            // viewport at (10, 20), the rectangle 0, 0, 5, 5 becomes 10, 20, 15, 25.
            // ExtSelectClipRgn adds no such offset to its region.
            const POINT at = dc.state.viewport;
            const CRegion rect(left + at.x, top + at.y, right + at.x, bottom + at.y);
            return CombineClipLocked(dc, &rect, RGN_AND);
        },
        RGN_ERROR);
}

int GetClipRgn(HDC hdc, HRGN rgn) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            CRegion* out = FindRegionLocked(rgn);
            if (!out)
                return -1;
            // Without an application clip the answer is 0 and the caller's region is left
            // untouched; the system clip is never reported here.
            if (!dc.state.clip)
                return 0;
            pixman_region32_copy(&out->region, &dc.state.clip->region);
            return 1;
        },
        -1);
}

int SaveDC(HDC hdc) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            dc.saved.push_back(dc.state);
            // The level is the depth after the push, so the first save returns 1 and 0 is free to
            // mean failure.
            return static_cast<int>(dc.saved.size());
        },
        0);
}

BOOL RestoreDC(HDC hdc, int level) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            const int depth = static_cast<int>(dc.saved.size());
            // A negative level counts back from the newest: with three saved states, -1 gives 3
            // and -3 gives 1, while -4 gives 0 and is refused. A positive level is used as it
            // stands.
            const int target = level < 0 ? depth + level + 1 : level;
            if (level == 0 || target < 1 || target > depth) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // Collected before the state is replaced and levels are dropped, because afterwards
            // the bitmaps held only there could no longer be found.
            const std::vector<HBITMAP> held = HeldBitmapsLocked(dc);
            const HBITMAP before = dc.state.bitmap;
            // Copied before the resize, which discards this level along with the newer ones.
            // Restoring level 2 of 3 leaves one saved state.
            dc.state = dc.saved[static_cast<std::size_t>(target - 1)];
            dc.saved.resize(static_cast<std::size_t>(target - 1));
            // The restored state may carry another clip, so it has to be applied again, as after
            // each change in CombineClipLocked.
            ApplyEffectiveClipLocked(dc);
            AfterRestoreLocked(dc, before, held);
            return TRUE;
        },
        FALSE);
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) noexcept {
    return WithDc(
        hdc, [&](CDeviceContext& dc) { return std::exchange(dc.state.textColour, colour); },
        kClrInvalid);
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) noexcept {
    return WithDc(
        hdc, [&](CDeviceContext& dc) { return std::exchange(dc.state.backColour, colour); },
        kClrInvalid);
}

int SetBkMode(HDC hdc, int mode) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            // Refused before the exchange, so the old mode stays. Neither valid mode is 0, so 0
            // can only mean failure.
            if (mode != TRANSPARENT && mode != OPAQUE) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return std::exchange(dc.state.backMode, mode);
        },
        0);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) noexcept {
    return WithDc(
        hdc,
        [&](CDeviceContext& dc) {
            if (!rect)
                return 0;
            bool hollow = false;
            const COLORREF colour = BrushColourLocked(brush, hollow);
            // A hollow brush, or a handle that names no brush, paints nothing yet reports success;
            // only a null brush reports failure.
            if (hollow)
                return reinterpret_cast<std::uintptr_t>(brush) ? 1 : 0;
            const POINT at = dc.state.viewport;
            // A reversed rectangle becomes empty: left 10 and right 4 give width 0, not -6, which
            // cairo would take as a rectangle running to the left.
            const long width = std::max<long>(0, rect->right - rect->left);
            const long height = std::max<long>(0, rect->bottom - rect->top);
            // The source operator replaces the pixels under the rectangle instead of blending with
            // them.
            cairo_set_operator(dc.cairo, CAIRO_OPERATOR_SOURCE);
            SetSourceColourLocked(dc, colour);
            cairo_rectangle(dc.cairo, rect->left + at.x, rect->top + at.y,
                            static_cast<double>(width), static_cast<double>(height));
            cairo_fill(dc.cairo);
            // The same area in device coordinates, as the viewport offset is already in it: with
            // the origin at x = 10, a rectangle from 0 to 20 is reported as 10 to 30.
            const RECT device{rect->left + at.x, rect->top + at.y,
                              static_cast<LONG>(rect->left + at.x + width),
                              static_cast<LONG>(rect->top + at.y + height)};
            FinishDrawingLocked(dc, &device);
            return 1;
        },
        0);
}

} // namespace Tovik::Platform::Win
