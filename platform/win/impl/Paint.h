#pragma once

// Painting state of the window system: update regions, backing stores, visible regions and
// device context records. Guarded by the desktop mutex like the window records.

#include "win/Styles.h"
#include "win/impl/Internal.h"

#include <cairo.h>
#include <pixman.h>

namespace Tovik::Platform::Win::Impl {

// A pixman region owned by value.
class CRegion {
public:
    CRegion() noexcept { pixman_region32_init(&region); }
    CRegion(int left, int top, int right, int bottom) noexcept;
    ~CRegion() { pixman_region32_fini(&region); }
    CRegion(const CRegion& other) noexcept;
    CRegion& operator=(const CRegion&) = delete;
    pixman_region32_t region;
};

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionType(const pixman_region32_t& region) noexcept;
RECT RegionBox(const pixman_region32_t& region) noexcept;
// With the desktop mutex held: the region of a live HRGN, else null with the last error set.
CRegion* FindRegionLocked(HRGN rgn) noexcept;

struct SUpdateState {
    CRegion region; // client coordinates
    bool erase = false;
    bool frame = false;
    bool internal = false; // RDW_INTERNALPAINT: WM_PAINT with an empty region
    bool unerased = false; // an early erase (RDW_ERASENOW) was refused: BeginPaint says fErase
};

// A top-level window's pixels: ARGB32 of its outer size.
struct SStore {
    SStore(int width, int height);
    ~SStore();
    SStore(const SStore&) = delete;
    SStore& operator=(const SStore&) = delete;
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
};

struct CBrush {
    COLORREF colour = 0;
    bool hollow = false; // NULL_BRUSH: fills nothing
    bool stock = false;  // never deleted
};

struct CPen {
    COLORREF colour = 0;
    int width = 1;
    bool hollow = false; // PS_NULL: draws nothing
    bool stock = false;  // never deleted
};

// What SaveDC pushes.
struct SDcState {
    POINT viewport{0, 0};
    std::shared_ptr<const CRegion> clip; // application clip in device coordinates; null: none
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;       // null: BLACK_PEN
    POINT position{0, 0};     // the current position, logical
    HFONT font = nullptr;     // null: SYSTEM_FONT
    HBITMAP bitmap = nullptr; // memory DCs: the selected bitmap
    COLORREF textColour = 0;
    COLORREF backColour = 0xFFFFFF;
    int backMode = 2; // OPAQUE
};

enum class EDcKind : std::uint8_t {
    Window, // GetDC, BeginPaint: a window's client area in its top-level's store
    Screen, // GetDC(null), CreateDCA("DISPLAY"): drawing changes nothing
    Memory, // CreateCompatibleDC: the selected bitmap
};

struct CDeviceContext {
    ~CDeviceContext();
    HDC handle = nullptr;
    EDcKind kind = EDcKind::Window;
    bool ownDc = false; // a CS_OWNDC window's: ReleaseDC keeps it, the window's end frees it
    HWND hwnd = nullptr;
    std::shared_ptr<CThreadQueue> thread;
    std::shared_ptr<SStore> store;
    // The client area inside the store (user (0, 0) = client), or the memory DC's bitmap or its
    // shadow.
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    CRegion systemClip; // client coordinates
    SDcState state;
    std::vector<SDcState> saved; // SaveDC levels 1..n
};

// WHITE_BRUSH or NULL_BRUSH, made on first use.
HBRUSH StockBrushLocked(int index);
// BLACK_PEN or NULL_PEN, made on first use.
HPEN StockPenLocked(int index);
// With the desktop mutex held: the pen of a live handle, else null (no last error).
CPen* FindPenLocked(HGDIOBJ object) noexcept;

// With the desktop mutex held: the DC of a live HDC, else null with the last error set.
CDeviceContext* FindDcLocked(HDC hdc) noexcept;
// Resets the DC's cairo clip to the effective clip: system clip ∩ application clip.
void ApplyEffectiveClipLocked(CDeviceContext& dc);
// The effective clip in device coordinates.
void EffectiveClipLocked(const CDeviceContext& dc, CRegion& out);
// The DC's own drawing (through dc.cairo) touched a device box (null: anything its clip allows):
// the target is flushed and, on a memory DC's shadow, the part the clip allows waits for the
// next write-back point. Finish also writes it back at once.
void NoteDrawingLocked(CDeviceContext& dc, const RECT* deviceBox);
void FinishDrawingLocked(CDeviceContext& dc, const RECT* deviceBox);
// A bridge call came, or the clip changed while bridge surfaces may draw on a memory DC's shadow
// (whileDrawn): the box of what the clip allows becomes pending for the next write-back.
void NoteDrawableAreaLocked(CDeviceContext& dc, bool whileDrawn = false);
// Sets the cairo source for a GDI colour (the palette index as alpha on an A1 shadow).
void SetSourceColourLocked(CDeviceContext& dc, COLORREF colour);

// Fills the band of the given thickness just inside rect (flat frames of windows and controls).
void FillRing(HDC hdc, const RECT& rect, int thickness, HBRUSH brush);

// The default colours of a control: the window text colour on the given system background,
// whose brush it answers (the default procedure's WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC).
HBRUSH DefaultControlColours(HDC hdc, int background);
// The default erase: fills the DC's clip box with the window class's background brush (a brush
// or a system colour index + 1); false when the class has none.
bool EraseBackground(HWND hwnd, HDC hdc);
// The default non-client drawing into hdc, whose logical (0, 0) is the window's outer top-left:
// the flat frame, client edge, caption bar and scroll bar areas, never the client area.
void PaintDefaultFrame(HWND hwnd, HDC hdc);
// The default WM_NCPAINT: the frame drawn into the store through a DC over the window's
// visible non-client area.
void PaintNonClient(HWND hwnd);
// The default WM_PRINT: the window (and its children by the flags) drawn into hdc.
void PrintDefault(HWND hwnd, HDC hdc, LPARAM flags);
// RDW_ERASENOW for one window: WM_NCPAINT when its frame is marked, WM_ERASEBKGND when its
// erase flag is set; the update region stays for WM_PAINT.
void EraseNow(HWND hwnd);

bool IsShownLocked(const CWindowRecord& window) noexcept;
// The window's update state, made on first use; the window becomes a paint candidate.
SUpdateState& UpdateOf(CWindowRecord& window);
bool NeedsPaintLocked(const CWindowRecord& window) noexcept;
// Drops the paint candidates that need no painting (or are hidden).
void PrunePaintCandidatesLocked();
// Whether FindWindowToPaintLocked would stop at the window for the thread (before a filter).
bool IsPaintableLocked(const CWindowRecord& window, const CThreadQueue& queue) noexcept;
// The store of a shown top-level window, made or re-made at its current size.
std::shared_ptr<SStore> EnsureStoreLocked(CWindowRecord& topLevel);
// The client origin of a window relative to its top-level's outer top-left corner.
POINT ClientOriginInStoreLocked(const CWindowRecord& window) noexcept;
// The window's visible region in client coordinates: its client rectangle inside the store and
// every ancestor's client rectangle, less siblings above with WS_CLIPSIBLINGS (for it and each
// ancestor) and its children with WS_CLIPCHILDREN.
void VisibleRegionLocked(const CWindowRecord& window, CRegion& out);
// The same for the whole window, non-client area included, in window coordinates (0, 0 at the
// outer top-left), children not subtracted.
void VisibleWindowRegionLocked(const CWindowRecord& window, CRegion& out);
// The outer top-left of a window relative to its top-level's outer top-left corner.
POINT WindowOriginInStoreLocked(const CWindowRecord& window) noexcept;
// The first window of a thread that needs painting, parents before children, siblings bottom
// first (so overlapping siblings end in z-order, the top one's pixels last); matches filters by
// retrieval filter.
template <typename Match>
CWindowRecord* FindWindowToPaintLocked(CWindowRecord& root, const CThreadQueue& queue,
                                       Match&& matches) {
    for (auto each = root.children.rbegin(); each != root.children.rend(); ++each) {
        const auto& child = *each;
        if (!(child->style & WS_VISIBLE) || child->destroying)
            continue;
        if (child->thread.get() == &queue && NeedsPaintLocked(*child) && matches(child.get()))
            return child.get();
        if (CWindowRecord* found = FindWindowToPaintLocked(*child, queue, matches))
            return found;
    }
    return nullptr;
}

// The same answer from the paint candidates: nothing to paint is known at once, a single window
// to paint is the answer, and only several walk the tree for their order.
template <typename Match>
CWindowRecord* NextWindowToPaintLocked(const CThreadQueue& queue, Match&& matches) {
    PrunePaintCandidatesLocked();
    CWindowRecord* found = nullptr;
    for (CWindowRecord* each : Desktop().paintCandidates) {
        if (!IsPaintableLocked(*each, queue) || !matches(each))
            continue;
        if (found)
            return FindWindowToPaintLocked(Desktop().desktopRoot, queue, matches);
        found = each;
    }
    return found;
}

// Invalidation and validation as RedrawWindow, under the desktop mutex; area is in client
// coordinates (null for the whole client area). Returns nothing: the sends of RDW_UPDATENOW are
// the caller's.
void RedrawLocked(CWindowRecord& window, const pixman_region32_t* area, UINT flags);
// Invalidates a window entirely with erase and frame, children included (shown or resized).
void InvalidateWholeLocked(CWindowRecord& window);
// A child's outer rectangle changed or it was hidden: its parent repaints the area it covered.
void InvalidateParentAreaLocked(CWindowRecord& child, const RECT& outerInParent);
// A window was shown (invalidated whole) or hidden (its parent repaints its area; a top-level
// window's store is freed).
void OnVisibilityChangedLocked(CWindowRecord& window, bool shown);

} // namespace Tovik::Platform::Win::Impl
