// Update regions, invalidation, backing stores and visible regions.
#include "win/impl/Paint.h"

#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Window.h"
#include "win/impl/Tree.h"

#include <algorithm>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Cairo's own limit on an image side; the store of a larger window is not made.
constexpr int kMaxStoreSide = 32767;

// The client area moved to start at 0,0. A frame larger than the window would give a negative
// size, which is clamped to zero: a client from 10 to 4 has width 0.
RECT ClientSize(const CWindowRecord& window) noexcept {
    const RECT client = ClientRectInParent(window);
    return RECT{0, 0, std::max<LONG>(0, client.right - client.left),
                std::max<LONG>(0, client.bottom - client.top)};
}

void IntersectRect(pixman_region32_t& region, const RECT& rect) {
    CRegion box(rect.left, rect.top, rect.right, rect.bottom);
    pixman_region32_intersect(&region, &region, &box.region);
}

void SubtractRect(pixman_region32_t& region, const RECT& rect) {
    CRegion box(rect.left, rect.top, rect.right, rect.bottom);
    pixman_region32_subtract(&region, &region, &box.region);
}

RECT Offset(RECT rect, POINT by) noexcept {
    return RECT{rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

// A window's outer rectangle relative to its top-level's outer top-left corner.
RECT OuterInStoreLocked(const CWindowRecord& window) noexcept {
    // A top-level window's outer corner is the store's origin, so a window spanning 100 to 500 on
    // the screen gives 0 to 400.
    if (window.IsTopLevel())
        return RECT{0, 0, window.rect.right - window.rect.left,
                    window.rect.bottom - window.rect.top};
    // A child's rect is relative to its parent's client area: left 10 in a parent whose client
    // starts at store x 8 gives 18.
    return Offset(window.rect, ClientOriginInStoreLocked(*window.parent));
}

// Siblings above a window (earlier in z-order) that are shown clip it.
void SubtractSiblingsAboveLocked(const CWindowRecord& window, pixman_region32_t& region) {
    // The list runs from topmost to bottommost, so reaching the window itself ends the siblings
    // above it. The window must have a parent.
    for (const auto& sibling : window.parent->children) {
        if (sibling.get() == &window)
            break;
        if ((sibling->style & WS_VISIBLE) && !sibling->destroying)
            SubtractRect(region, OuterInStoreLocked(*sibling));
    }
}

} // namespace

// Cairo reports failure through the surface's status and not by a null pointer, so
// EnsureStoreLocked checks the status before using a new store. The store owns the surface and
// destroys it in its destructor.
SStore::SStore(int w, int h)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h))
    , width(w)
    , height(h) {}

SStore::~SStore() {
    cairo_surface_destroy(surface);
}

// A window is shown when it and its ancestors are all visible and none is being destroyed. The
// walk stops at a record without a handle, such as the desktop root, and such a record itself
// never counts as shown.
bool IsShownLocked(const CWindowRecord& window) noexcept {
    for (const CWindowRecord* each = &window; each && each->handle; each = each->parent) {
        if (!(each->style & WS_VISIBLE) || each->destroying)
            return false;
    }
    return window.handle != nullptr;
}

// Creates the update state on first use and registers the window as a paint candidate.
// Registration does not mean that something is pending; PrunePaintCandidatesLocked removes the
// idle ones. Code that is going to change an update state should get it here, or the window may
// not be considered for painting.
SUpdateState& UpdateOf(CWindowRecord& window) {
    if (!window.update)
        window.update = std::make_shared<SUpdateState>();
    if (window.handle)
        Desktop().paintCandidates.insert(&window);
    return *window.update;
}

bool NeedsPaintLocked(const CWindowRecord& window) noexcept {
    const SUpdateState* update = window.update.get();
    // Three independent reasons to paint: an internal paint or a pending frame counts even with an
    // empty update region.
    return update &&
           (update->internal || update->frame || pixman_region32_not_empty(&update->region.region));
}

void PrunePaintCandidatesLocked() {
    auto& candidates = Desktop().paintCandidates;
    // The iterator moves on through the result of erase, since the erased position is no longer
    // valid.
    for (auto each = candidates.begin(); each != candidates.end();) {
        // A hidden window is made a candidate again when it is shown (invalidated whole).
        if (!NeedsPaintLocked(**each) || !((*each)->style & WS_VISIBLE) || (*each)->destroying)
            each = candidates.erase(each);
        else
            ++each;
    }
}

// Stricter than IsShownLocked: the window must also belong to the given queue and have something
// pending.
bool IsPaintableLocked(const CWindowRecord& window, const CThreadQueue& queue) noexcept {
    const CWindowRecord* each = &window;
    for (; each->handle; each = each->parent) {
        if (!(each->style & WS_VISIBLE) || each->destroying)
            return false;
    }
    // The walk ends at the first record without a handle; comparing it with the desktop root rules
    // out windows that hang under some other root.
    return each == &Desktop().desktopRoot && window.thread.get() == &queue &&
           NeedsPaintLocked(window);
}

// Returns the store for the window's current outer size, making one if needed. A size change gives
// a new store without copying the old pixels, so the content has to be painted again. On failure
// the result is null and an existing store is left in place.
std::shared_ptr<SStore> EnsureStoreLocked(CWindowRecord& topLevel) {
    const int width = topLevel.rect.right - topLevel.rect.left;
    const int height = topLevel.rect.bottom - topLevel.rect.top;
    if (width < 0 || height < 0 || width > kMaxStoreSide || height > kMaxStoreSide)
        return nullptr;
    if (!topLevel.store || topLevel.store->width != width || topLevel.store->height != height) {
        auto store = std::make_shared<SStore>(width, height);
        // Checked before the assignment, so a surface that could not be made never replaces a
        // working one.
        if (cairo_surface_status(store->surface) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        topLevel.store = std::move(store);
    }
    return topLevel.store;
}

// Adds up client offsets from the top-level window down. A top-level at 100,100 whose client
// starts at 108,130 gives 8,30; a child whose client starts at 10,20 inside it gives 18,50.
POINT ClientOriginInStoreLocked(const CWindowRecord& window) noexcept {
    const RECT client = ClientRectInParent(window);
    if (window.IsTopLevel())
        return POINT{client.left - window.rect.left, client.top - window.rect.top};
    if (!window.parent || !window.parent->handle)
        return POINT{0, 0};
    const POINT parent = ClientOriginInStoreLocked(*window.parent);
    return POINT{parent.x + client.left, parent.y + client.top};
}

namespace {

// The visible part of a window's client area, or of its whole outer rectangle, in store
// coordinates.
void VisibleInStoreLocked(const CWindowRecord& window, bool whole, pixman_region32_t& region) {
    const RECT area = whole ? OuterInStoreLocked(window)
                            : Offset(ClientSize(window), ClientOriginInStoreLocked(window));
    const CRegion box(area.left, area.top, area.right, area.bottom);
    pixman_region32_copy(&region, &box.region);
    const CWindowRecord* each = &window;
    // Walks from the window up to its top-level, cutting the region to each parent's client area.
    // A child client from 50 to 150 in a parent client 120 wide keeps 50 to 120.
    for (; each->handle && !each->IsTopLevel(); each = each->parent) {
        IntersectRect(region,
                      Offset(ClientSize(*each->parent), ClientOriginInStoreLocked(*each->parent)));
        // Tested at each level, so a sibling lying above an ancestor clips this window too, if
        // that ancestor has WS_CLIPSIBLINGS.
        if (each->style & WS_CLIPSIBLINGS)
            SubtractSiblingsAboveLocked(*each, region);
    }
    IntersectRect(region, OuterInStoreLocked(*each)); // the store
}

} // namespace

POINT WindowOriginInStoreLocked(const CWindowRecord& window) noexcept {
    const RECT outer = OuterInStoreLocked(window);
    return POINT{outer.left, outer.top};
}

// Gives the part of the client area that may be drawn, in client coordinates. The clipping is done
// in store coordinates, where rectangles of different windows can be compared, and the result is
// shifted at the end.
void VisibleRegionLocked(const CWindowRecord& window, CRegion& out) {
    pixman_region32_t& region = out.region;
    VisibleInStoreLocked(window, false, region);
    if (window.style & WS_CLIPCHILDREN) {
        for (const auto& child : window.children) {
            // The child's outer rectangle is cut out, so its frame is protected as well as its
            // client area.
            if ((child->style & WS_VISIBLE) && !child->destroying)
                SubtractRect(region, OuterInStoreLocked(*child));
        }
    }
    const POINT origin = ClientOriginInStoreLocked(window);
    pixman_region32_translate(&region, -origin.x, -origin.y);
}

// Covers the frame too, with 0,0 at the window's outer corner. Children are not cut out here, even
// with WS_CLIPCHILDREN.
void VisibleWindowRegionLocked(const CWindowRecord& window, CRegion& out) {
    VisibleInStoreLocked(window, true, out.region);
    const POINT origin = WindowOriginInStoreLocked(window);
    pixman_region32_translate(&out.region, -origin.x, -origin.y);
}

// Applies the RDW_ flags to the window and then to the children they reach. The area is in client
// coordinates, and null means the whole client area. This changes pending state alone; Redraw does
// the immediate painting and erasing.
void RedrawLocked(CWindowRecord& window, const pixman_region32_t* area, UINT flags) {
    // The return also skips the descendants, so nothing is recorded below a hidden window or one
    // with redrawing off. Showing a window invalidates it whole to make up for that.
    if (!IsShownLocked(window) || window.redrawOff)
        return;
    const RECT size = ClientSize(window);
    CRegion target(size.left, size.top, size.right, size.bottom);
    if (area)
        pixman_region32_intersect(&target.region, &target.region, area);
    SUpdateState& update = UpdateOf(window);
    const bool any = pixman_region32_not_empty(&target.region);
    if (flags & RDW_INVALIDATE) {
        pixman_region32_union(&update.region.region, &update.region.region, &target.region);
        // An empty target leaves the erase flag alone, so invalidating an area outside the client
        // does not ask for a background erase.
        if ((flags & RDW_ERASE) && any)
            update.erase = true;
        if (flags & RDW_FRAME)
            update.frame = true;
    }
    if (flags & RDW_VALIDATE) {
        pixman_region32_subtract(&update.region.region, &update.region.region, &target.region);
        // A partial validation keeps the erase flag, because the rest of the region still needs
        // its background.
        if (!pixman_region32_not_empty(&update.region.region))
            update.erase = false;
    }
    if (flags & RDW_INTERNALPAINT)
        update.internal = true;
    if (flags & RDW_NOINTERNALPAINT)
        update.internal = false;
    if (flags & RDW_NOERASE)
        update.erase = false;
    if (flags & RDW_NOFRAME)
        update.frame = false;
    // Without a child flag, children follow unless this window clips them.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(window.style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (const auto& child : window.children) {
        const RECT client = ClientRectInParent(*child);
        // The child's frame is redrawn when the area reaches its non-client part.
        CRegion nonClient(child->rect.left, child->rect.top, child->rect.right, child->rect.bottom);
        // What remains is the child's outer rectangle without its client area, in this window's
        // client coordinates, the same space as the target.
        SubtractRect(nonClient.region, client);
        pixman_region32_intersect(&nonClient.region, &nonClient.region, &target.region);
        const UINT frame = (flags & RDW_INVALIDATE) && !(flags & RDW_NOFRAME) &&
                                   pixman_region32_not_empty(&nonClient.region)
                               ? RDW_FRAME
                               : 0;
        CRegion childArea(target);
        // Moves the area into the child's client coordinates: with the child's client at 20, an
        // area from 10 to 50 becomes -10 to 30. The recursive call then cuts it to the child's
        // size, giving 0 to 30.
        pixman_region32_translate(&childArea.region, -client.left, -client.top);
        // An internal paint has no area: it reaches every child the child rules reach.
        const bool internal = flags & (RDW_INTERNALPAINT | RDW_NOINTERNALPAINT);
        // RDW_FRAME is not handed down as it came but decided anew for each child, so a child
        // whose frame lies outside the area does not redraw it.
        if (pixman_region32_not_empty(&childArea.region) || frame || internal)
            RedrawLocked(*child, &childArea.region, (flags & ~RDW_FRAME) | frame);
    }
}

void InvalidateWholeLocked(CWindowRecord& window) {
    RedrawLocked(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// For the place a child leaves uncovered. The rectangle is in the parent's client coordinates, as
// child.rect is.
void InvalidateParentAreaLocked(CWindowRecord& child, const RECT& outerInParent) {
    CWindowRecord* parent = child.parent;
    if (!parent || !parent->handle)
        return;
    CRegion area(outerInParent.left, outerInParent.top, outerInParent.right, outerInParent.bottom);
    // RDW_ALLCHILDREN reaches siblings that lay under the child, even when the parent has
    // WS_CLIPCHILDREN.
    RedrawLocked(*parent, &area.region, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// When showing, WS_VISIBLE must already be set on the window, because RedrawLocked ignores windows
// that are not shown. A hidden child's pixels lie in the store shared with its parent, so the
// parent must paint over them.
void OnVisibilityChangedLocked(CWindowRecord& window, bool shown) {
    if (shown) {
        InvalidateWholeLocked(window);
        return;
    }
    if (window.IsTopLevel())
        window.store.reset(); // its pixels are made again when shown
    else
        InvalidateParentAreaLocked(window, window.rect);
}

} // namespace Impl

using namespace Impl;

namespace {

// Windows to be painted or erased at once by RDW_UPDATENOW or RDW_ERASENOW: the window and the
// descendants the flags reach, parents first, siblings bottom first, each as needs says.
template <typename Needs>
void CollectLocked(CWindowRecord& window, UINT flags, std::vector<HWND>& out, Needs&& needs) {
    // A hidden window ends the walk for its descendants as well.
    if (!IsShownLocked(window))
        return;
    if (needs(window))
        out.push_back(window.handle);
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(window.style & WS_CLIPCHILDREN));
    if (!children)
        return;
    // The children are stored topmost first, so the reverse walk gives bottom first, and upper
    // siblings are painted over lower ones.
    for (auto child = window.children.rbegin(); child != window.children.rend(); ++child)
        CollectLocked(**child, flags, out, needs);
}

bool NeedsEraseLocked(const CWindowRecord& window) noexcept {
    // A pending frame counts as well, since erasing at once also covers WM_NCPAINT.
    return window.update && (window.update->erase || window.update->frame);
}

// Shared by the public invalidate, validate and update calls. State is changed and the affected
// handles are collected under the desktop mutex; the messages go out after it is released, because
// window procedures call back into this code. A region takes precedence over a rectangle.
BOOL Redraw(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    std::vector<HWND> paintNow;
    std::vector<HWND> eraseNow;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return FALSE;
        std::optional<CRegion> area;
        if (rgn) {
            CRegion* region = FindRegionLocked(rgn);
            // An unknown region handle fails before any update state has changed.
            if (!region)
                return FALSE;
            area.emplace(*region);
        } else if (rect) {
            area.emplace(rect->left, rect->top, rect->right, rect->bottom);
        }
        RedrawLocked(*window, area ? &area->region : nullptr, flags);
        // With both flags set, RDW_UPDATENOW wins and no separate erase pass is made.
        if (flags & RDW_UPDATENOW)
            CollectLocked(*window, flags, paintNow, NeedsPaintLocked);
        else if (flags & RDW_ERASENOW)
            CollectLocked(*window, flags, eraseNow, NeedsEraseLocked);
    }
    for (HWND each : paintNow)
        Send(each, WM_PAINT);
    for (HWND each : eraseNow)
        EraseNow(each);
    return TRUE;
}

} // namespace

// Shifts the client pixels, the pending update region and the child windows by the same distance,
// then invalidates the strip that came free. Partial scrolling is not offered: a scroll or clip
// rectangle makes the call fail.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) noexcept {
    if (scroll || clip) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> moved;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return FALSE;
        const RECT size = ClientSize(*window);
        CWindowRecord* topLevel = TopLevelOf(*window);
        // Without a store, or when the window is not shown, there are no pixels to move; the child
        // positions are still shifted.
        if (SStore* store = topLevel->store.get(); store && IsShownLocked(*window)) {
            // The client area inside the store, copied out first: source and target overlap.
            const POINT origin = ClientOriginInStoreLocked(*window);
            // The client area may reach past the store. An origin of -20 with a width of 100 gives
            // 0 to 80, which keeps the pixel loops inside the buffer.
            const int left = std::clamp<int>(origin.x, 0, store->width);
            const int top = std::clamp<int>(origin.y, 0, store->height);
            const int right = std::clamp<int>(origin.x + size.right, 0, store->width);
            const int bottom = std::clamp<int>(origin.y + size.bottom, 0, store->height);
            // Cairo requires a flush before its pixels are accessed directly, and the mark_dirty
            // call after they were changed.
            cairo_surface_flush(store->surface);
            unsigned char* data = cairo_image_surface_get_data(store->surface);
            const int stride = cairo_image_surface_get_stride(store->surface);
            const int width = right - left;
            std::vector<std::uint32_t> copy(static_cast<std::size_t>(std::max(width, 0)) *
                                            static_cast<std::size_t>(std::max(bottom - top, 0)));
            for (int y = top; y < bottom; ++y)
                std::copy_n(reinterpret_cast<const std::uint32_t*>(data + y * stride) + left, width,
                            copy.begin() + static_cast<std::ptrdiff_t>(y - top) * width);
            for (int y = top; y < bottom; ++y) {
                // Each target row fetches its source. With dy 10, row top + 15 takes the content
                // of top + 5, while the first ten rows have no source and keep their old pixels
                // until they are repainted.
                const int from = y - dy;
                if (from < top || from >= bottom)
                    continue;
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
                for (int x = left; x < right; ++x) {
                    const int source = x - dx;
                    if (source >= left && source < right)
                        row[x] = copy[static_cast<std::size_t>(from - top) * width +
                                      static_cast<std::size_t>(source - left)];
                }
            }
            cairo_surface_mark_dirty(store->surface);
        }
        SUpdateState& update = UpdateOf(*window);
        // Areas not yet painted moved along with their stale pixels, so the region must follow
        // them; what leaves the client area is dropped.
        pixman_region32_translate(&update.region.region, dx, dy);
        IntersectRect(update.region.region, size);
        CRegion uncovered(size.left, size.top, size.right, size.bottom);
        // The client area less its shifted copy is what has no valid pixels. For a 100 by 80
        // client and dy 10 this is the top strip, 100 wide and 10 high.
        SubtractRect(uncovered.region, Offset(size, POINT{dx, dy}));
        RedrawLocked(*window, &uncovered.region, RDW_INVALIDATE | RDW_ERASE);
        for (const auto& child : window->children) {
            child->rect = Offset(child->rect, POINT{dx, dy});
            // Handles are kept so that WM_MOVE can be sent without the lock.
            moved.push_back(child->handle);
        }
    }
    for (HWND child : moved) {
        POINT corner{0, 0};
        // The child's client origin goes to the screen and back into the parent's client
        // coordinates, the form in which WM_MOVE reports a child's position.
        ClientToScreen(child, &corner);
        ScreenToClient(hwnd, &corner);
        Send(child, WM_MOVE, 0,
             MakeLParam(static_cast<WORD>(corner.x), static_cast<WORD>(corner.y)));
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) noexcept {
    return Redraw(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) noexcept {
    // A null region stands for the whole client area and must be handled here, as Redraw would
    // otherwise see neither region nor rectangle.
    if (!rgn)
        return InvalidateRect(hwnd, nullptr, erase);
    return Redraw(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) noexcept {
    // RDW_NOCHILDREN confines this to the window itself; pending areas of its children stay and
    // are still painted.
    return Redraw(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) noexcept {
    if (!rgn)
        return ValidateRect(hwnd, nullptr);
    return Redraw(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) noexcept {
    return Redraw(hwnd, rect, rgn, flags);
}

BOOL UpdateWindow(HWND hwnd) noexcept {
    // No flag here alters an update region, so nothing new becomes invalid. Windows with something
    // pending get WM_PAINT before the call returns, descendants included.
    return Redraw(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

namespace {

// With erase, a pending erase of a non-empty update region happens at once (WM_NCPAINT and
// WM_ERASEBKGND, as RDW_ERASENOW); the region stays for WM_PAINT.
bool MustEraseLocked(const CWindowRecord& window, BOOL erase) noexcept {
    return erase && NeedsEraseLocked(window) &&
           pixman_region32_not_empty(&window.update->region.region);
}

} // namespace

// Reports the bounding box of the update region and whether it is non-empty. The answer is taken
// before any erase, so it describes the state at the time of the call.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) noexcept {
    bool mustErase = false;
    BOOL any = FALSE;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return FALSE;
        // Stands in for a window that has no update state yet, so the caller's rectangle is still
        // filled in, with an empty box.
        const CRegion empty;
        const pixman_region32_t& region =
            window->update ? window->update->region.region : empty.region;
        if (rect)
            *rect = RegionBox(region);
        any = pixman_region32_not_empty(&region) ? TRUE : FALSE;
        mustErase = MustEraseLocked(*window, erase);
    }
    // Decided under the lock but carried out after it, because erasing sends messages to the
    // window.
    if (mustErase)
        EraseNow(hwnd);
    return any;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) noexcept {
    bool mustErase = false;
    int type = RGN_ERROR;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        // An unknown window and an unknown region both end in RGN_ERROR, with nothing changed.
        CRegion* out = window ? FindRegionLocked(rgn) : nullptr;
        if (!out)
            return RGN_ERROR;
        // The caller's region is overwritten in both branches. Without update state it is cleared,
        // so its earlier content cannot be taken for an update region.
        if (window->update)
            pixman_region32_copy(&out->region, &window->update->region.region);
        else
            pixman_region32_clear(&out->region);
        type = RegionType(out->region);
        mustErase = MustEraseLocked(*window, erase);
    }
    if (mustErase)
        EraseNow(hwnd);
    return type;
}

} // namespace Tovik::Platform::Win
