// Window device contexts, BeginPaint and EndPaint.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/GdiCairo.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/impl/Bitmap.h"
#include "win/impl/Paint.h"
#include "win/impl/Tree.h"

#include <algorithm>

namespace Tovik::Platform::Win {

namespace Impl {

// Hands out device contexts for windows and ties each one to a cairo context that draws straight
// into the pixel store of the top-level window. GetDC, BeginPaint, EraseNow and PaintNonClient all
// get their DC from MakeWindowDcLocked, which sets the surface, the store and the system clip;
// ReleaseDC gives it back. Painting runs in a fixed order: the frame first, then the background,
// then the caller's own drawing. The desktop mutex guards windows, handles and update state, and
// it is let go before a message is sent. The last part lends a DC's pixels to cairo code as a
// surface that can be traced back to its DC.
CDeviceContext::~CDeviceContext() {
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

namespace {

// An image surface over the part of a width x height area at origin (store coordinates) that
// lies inside the store, with user (0, 0) at origin. The data pointer, size and stride never
// leave the store.
cairo_surface_t* AreaSurface(POINT origin, long width, long height, SStore* store) {
    // Without a store, as for a hidden window, the caller still gets a valid surface of no size,
    // so drawing goes nowhere and needs no special case.
    if (!store)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    // Both edges are clamped separately. In an 800 x 600 store, origin (-10, 5) with size 100 x 50
    // gives left 0, top 5, right 90 and bottom 55, so the surface is 90 x 50 pixels.
    const long left = std::clamp<long>(origin.x, 0, store->width);
    const long top = std::clamp<long>(origin.y, 0, store->height);
    const long right = std::clamp<long>(origin.x + width, 0, store->width);
    const long bottom = std::clamp<long>(origin.y + height, 0, store->height);
    cairo_surface_t* surface;
    // An area wholly outside the store clamps to equal edges. It is caught here, before a data
    // pointer is worked out from them.
    if (right <= left || bottom <= top) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    } else {
        // Cairo asks for a flush before an image's memory is reached directly, so that pending
        // drawing is in the pixels.
        cairo_surface_flush(store->surface);
        const int stride = cairo_image_surface_get_stride(store->surface);
        // A pixel of ARGB32 takes 4 bytes, and rows are stride bytes apart. The new surface
        // borrows this memory and keeps the store's stride, so the store has to outlive it; that
        // is why holders of the surface also hold the store.
        unsigned char* data = cairo_image_surface_get_data(store->surface) +
                              static_cast<std::size_t>(top) * static_cast<std::size_t>(stride) +
                              static_cast<std::size_t>(left) * 4;
        surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32,
                                                      static_cast<int>(right - left),
                                                      static_cast<int>(bottom - top), stride);
    }
    // Makes up for what was cut off at the left and top. With origin x -10 and left 0 the offset
    // is -10, so user x 10 falls on the first stored column and user x 0 stays at the true origin.
    cairo_surface_set_device_offset(surface, static_cast<double>(origin.x - left),
                                    static_cast<double>(origin.y - top));
    return surface;
}

// The client area's surface, user (0, 0) at the client origin.
cairo_surface_t* ClientSurfaceLocked(const CWindowRecord& window, SStore* store) {
    const RECT client = ClientRectInParent(window);
    return AreaSurface(ClientOriginInStoreLocked(window),
                       std::max<long>(0, client.right - client.left),
                       std::max<long>(0, client.bottom - client.top), store);
}

// Narrows the context's present clip to the region, whose boxes are read in the context's user
// coordinates. An empty region adds no rectangle, and clipping to an empty path shuts out all
// drawing, which is what a fully covered window needs.
void ClipCairo(cairo_t* cairo, const pixman_region32_t& region) {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
    // A path left over from earlier drawing would otherwise become part of the clip.
    cairo_new_path(cairo);
    for (int i = 0; i < count; ++i)
        cairo_rectangle(cairo, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1,
                        boxes[i].y2 - boxes[i].y1);
    cairo_clip(cairo);
}

// A window DC whose system clip is the visible region, intersected with paintArea when given.
// queue is the calling thread's (CurrentQueue takes the desktop mutex itself). A non-client DC
// covers the whole window (its (0, 0) is the outer top-left) and clips out the client area.
HDC MakeWindowDcLocked(CWindowRecord& window, const pixman_region32_t* paintArea,
                       const std::shared_ptr<CThreadQueue>& queue, bool nonClient = false) {
    CWindowRecord* topLevel = TopLevelOf(window);
    // The owner of the top-level window decides, so a child is drawn by the thread of the window
    // it sits in. Other threads get null and ERROR_ACCESS_DENIED.
    if (!queue || topLevel->thread != queue) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    CDesktop& desktop = Desktop();
    // A CS_OWNDC window keeps its DC and its state; only its target and system clip are new. The
    // default frame drawing always gets a DC of its own.
    const bool own = !nonClient && window.windowClass && (window.windowClass->style & CS_OWNDC);
    CDeviceContext* dc = own ? FindDcLocked(window.ownDc) : nullptr;
    std::shared_ptr<CDeviceContext> made;
    if (!dc) {
        made = std::make_shared<CDeviceContext>();
        dc = made.get();
        dc->hwnd = window.handle;
        dc->thread = queue;
        dc->ownDc = own;
    }
    // The old context and surface go before the store is replaced below, since the surface points
    // into the old store's memory. For a DC just made both are null, which cairo accepts.
    cairo_destroy(dc->cairo);
    cairo_surface_destroy(dc->surface);
    // The DC shares ownership of the store, so the pixels under its surface stay valid for as long
    // as it holds them.
    dc->store = IsShownLocked(window) ? EnsureStoreLocked(*topLevel) : nullptr;
    // An own DC still carries the clip from its last use. When there is no store the region stays
    // empty and nothing can be drawn.
    pixman_region32_clear(&dc->systemClip.region);
    if (nonClient) {
        dc->surface =
            AreaSurface(WindowOriginInStoreLocked(window), window.rect.right - window.rect.left,
                        window.rect.bottom - window.rect.top, dc->store.get());
        if (dc->store) {
            VisibleWindowRegionLocked(window, dc->systemClip);
            const RECT client = ClientRectInParent(window);
            // Moves the client rectangle from the parent's coordinates to the window's. A window
            // at (100, 100) with its client area from (104, 130) to (296, 246) gives (4, 30) to
            // (196, 146), which is then cut out of the clip.
            const CRegion inner(client.left - window.rect.left, client.top - window.rect.top,
                                client.right - window.rect.left, client.bottom - window.rect.top);
            pixman_region32_subtract(&dc->systemClip.region, &dc->systemClip.region, &inner.region);
        }
    } else {
        dc->surface = ClientSurfaceLocked(window, dc->store.get());
        if (dc->store)
            VisibleRegionLocked(window, dc->systemClip);
    }
    dc->cairo = cairo_create(dc->surface);
    // The paint area counts from the client origin, as does the visible region it is intersected
    // with.
    if (paintArea)
        pixman_region32_intersect(&dc->systemClip.region, &dc->systemClip.region, paintArea);
    // The new cairo context starts without a clip, so both the system clip and a clip kept in an
    // own DC's state have to be set again.
    ApplyEffectiveClipLocked(*dc);
    // Only a new DC needs a handle. An own DC found above keeps the one it has, so a handle the
    // program stored stays good.
    if (made) {
        dc->handle = reinterpret_cast<HDC>(desktop.handles.Add(EHandleKind::Dc, made));
        if (own)
            window.ownDc = dc->handle;
    }
    return dc->handle;
}

} // namespace

// Looks a DC up by handle and kind, so a handle of another kind counts as not found. The pointer
// is not owning: use it under the desktop mutex and don't keep it past a removal of the handle.
CDeviceContext* FindDcLocked(HDC hdc) noexcept {
    auto* dc = static_cast<CDeviceContext*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(hdc), EHandleKind::Dc));
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

void ApplyEffectiveClipLocked(CDeviceContext& dc) {
    // Cairo clips can only shrink, so the old one is dropped first. The program's clip is then
    // applied on top of the system clip and can't open up pixels outside it.
    cairo_reset_clip(dc.cairo);
    ClipCairo(dc.cairo, dc.systemClip.region);
    if (dc.state.clip)
        ClipCairo(dc.cairo, dc.state.clip->region);
    NoteDrawableAreaLocked(dc, true);
}

} // namespace Impl

using namespace Impl;

// Colours are laid out as 0x00BBGGRR. An unknown index gives 0, the same value as black, so the
// result can't tell the two apart.
COLORREF GetSysColor(int index) noexcept {
    switch (index) {
    case COLOR_SCROLLBAR:
        return 0xC8C8C8;
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return 0xFFFFFF;
    case COLOR_WINDOWFRAME:
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return 0x000000;
    case COLOR_HIGHLIGHT:
        return 0xD77800; // blue, red in the low byte
    case COLOR_BTNFACE:
        return 0xF0F0F0;
    case COLOR_BTNSHADOW:
        return 0xA0A0A0;
    case COLOR_GRAYTEXT:
        return 0x6D6D6D;
    default:
        return 0;
    }
}

HDC GetDC(HWND hwnd) noexcept {
    // Fetched before the lock is taken, because CurrentQueue takes the same mutex.
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (!hwnd)
        return MakeScreenDcLocked();
    CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? MakeWindowDcLocked(*window, nullptr, queue) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc) noexcept {
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    // The window must be the one the DC was made for, and a window DC must come back on its own
    // thread. Memory DCs are refused here.
    if (!dc || dc->kind == EDcKind::Memory || dc->hwnd != hwnd ||
        (dc->kind == EDcKind::Window && dc->thread != queue))
        return 0;
    cairo_surface_flush(dc->surface);
    // An own DC stays in the handle table with its state, ready for the next GetDC or BeginPaint.
    if (!dc->ownDc)
        desktop.handles.Remove(reinterpret_cast<std::uintptr_t>(hdc));
    return 1;
}

HWND WindowFromDC(HDC hdc) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    return dc ? dc->hwnd : nullptr;
}

int GetClipBox(HDC hdc, RECT* rect) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc || !rect)
        return RGN_ERROR;
    // Works on a copy, so asking for the box leaves the DC's system clip as it was.
    CRegion clip(dc->systemClip);
    if (dc->state.clip)
        pixman_region32_intersect(&clip.region, &clip.region, &dc->state.clip->region);
    // Turns the result into the program's coordinates. With the viewport at (10, 20), a box from
    // (10, 20) to (60, 70) is reported as (0, 0) to (50, 50).
    pixman_region32_translate(&clip.region, -dc->state.viewport.x, -dc->state.viewport.y);
    *rect = RegionBox(clip.region);
    return RegionType(clip.region);
}

namespace {

// Sends WM_NCPAINT when the window's frame is marked, clearing the mark. False when the window
// is gone or belongs to another thread's top-level window (refused before anything is sent).
bool PaintFrameIfMarked(HWND hwnd, PAINTSTRUCT* output,
                        const std::shared_ptr<CThreadQueue>& queue) {
    bool frame = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowForOutputLocked(hwnd, output);
        if (!window)
            return false;
        if (TopLevelOf(*window)->thread != queue) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (window->update) {
            frame = window->update->frame;
            // Cleared before the message goes out, so a mark set while the handler runs is kept
            // for the next round.
            window->update->frame = false;
        }
    }
    // Sent after the lock is released, since the handler may call functions here that take it. The
    // value 1 stands for the whole frame.
    if (frame)
        Send(hwnd, WM_NCPAINT, 1);
    return true;
}

} // namespace

namespace Impl {

void PaintNonClient(HWND hwnd) {
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    HDC hdc;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window || !IsShownLocked(*window))
            return;
        const RECT client = ClientRectInParent(*window);
        if (client.left == window->rect.left && client.top == window->rect.top &&
            client.right == window->rect.right && client.bottom == window->rect.bottom)
            return; // no non-client area to draw
        hdc = MakeWindowDcLocked(*window, nullptr, queue, true);
    }
    // Drawing and ReleaseDC happen outside the lock, as ReleaseDC takes it itself.
    if (!hdc)
        return;
    PaintDefaultFrame(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
}

void EraseNow(HWND hwnd) {
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    // Only fills the output argument of the shared helper; nothing is read from it.
    PAINTSTRUCT unused;
    if (!PaintFrameIfMarked(hwnd, &unused, queue))
        return;
    CDesktop& desktop = Desktop();
    HDC hdc;
    {
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window || !window->update || !window->update->erase)
            return;
        // The DC is clipped to the update region, but the region is not cleared: the area still
        // awaits its BeginPaint.
        hdc = MakeWindowDcLocked(*window, &window->update->region.region, queue);
        if (!hdc)
            return;
        // Cleared only once there is a DC. If none could be made, the erase stays due and
        // BeginPaint picks it up.
        window->update->erase = false;
    }
    const bool erased = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc)) != 0;
    {
        std::lock_guard lock(desktop.mutex);
        // Looked up again because the handler may have destroyed the window. A refused erase is
        // noted, so that the next BeginPaint reports it in fErase.
        if (CWindowRecord* window = FindWindowLocked(hwnd); window && !erased)
            UpdateOf(*window).unerased = true;
    }
    ReleaseDC(hwnd, hdc);
}

} // namespace Impl

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) noexcept {
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!PaintFrameIfMarked(hwnd, paint, queue))
        return nullptr;
    CDesktop& desktop = Desktop();
    HDC hdc;
    bool erase = false;
    bool unerased = false;
    RECT box{};
    {
        std::lock_guard lock(desktop.mutex);
        // The frame handler ran without the lock, so the window may be gone by now.
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return nullptr;
        SUpdateState& update = UpdateOf(*window);
        // The DC takes its clip from the update region, so it has to be made before the region is
        // cleared below. A failure returns with the update state untouched.
        hdc = MakeWindowDcLocked(*window, &update.region.region, queue);
        if (!hdc)
            return nullptr;
        box = RegionBox(update.region.region);
        erase = update.erase;
        unerased = update.unerased;
        // The update counts as taken from here on. Anything invalidated during the erase or the
        // painting gathers in a fresh region and leads to another paint.
        pixman_region32_clear(&update.region.region);
        update.erase = false;
        update.unerased = false;
        update.internal = false;
    }
    bool erased = false;
    if (erase)
        erased = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc)) != 0;
    *paint = PAINTSTRUCT{};
    paint->hdc = hdc;
    // TRUE when the erase sent just now was refused, or when an earlier EraseNow was refused. An
    // accepted erase with no earlier refusal gives FALSE.
    paint->fErase = (erase && !erased) || unerased ? TRUE : FALSE;
    paint->rcPaint = box;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) noexcept {
    if (!paint)
        return FALSE;
    // Only the DC is given back. The update region was already emptied in BeginPaint, so leaving
    // out EndPaint doesn't bring the area back.
    return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}

} // namespace Tovik::Platform::Win

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Cairo tells user data apart by the key's address, so it is this one object that counts and not
// its content.
const cairo_user_data_key_t kDcKey{};

// What a bridge surface carries: its DC (checked for life on each lookup) and the store it draws
// on, kept alive while the surface lives (a memory DC's surface keeps its bitmap's memory itself).
struct SBridgeData {
    // A plain handle, which doesn't keep the DC alive.
    HDC hdc;
    std::shared_ptr<SStore> store;
};

cairo_surface_t* MemoryDcSurfaceLocked(CDeviceContext& dc) {
    CBitmap* bitmap = SelectedBitmapLocked(dc);
    if (!bitmap)
        return nullptr;
    cairo_surface_t* surface = BridgeSurfaceLocked(bitmap->pixels);
    NoteDrawableAreaLocked(dc);
    return surface;
}

} // namespace

// Gives a new surface reference which the caller must destroy. A window DC's surface is placed by
// the window's client origin at the time of the call, so it doesn't follow a later move.
cairo_surface_t* CreateCairoSurfaceForDC(HDC hdc) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return nullptr;
    cairo_surface_t* surface = nullptr;
    if (dc->kind == EDcKind::Memory) {
        surface = MemoryDcSurfaceLocked(*dc);
    } else if (CWindowRecord* window = FindWindowLocked(dc->hwnd); window) {
        // The DC's store stays alive while it is held; a released DC's surface keeps none.
        surface = ClientSurfaceLocked(*window, dc->store.get());
    }
    if (!surface)
        return nullptr;
    auto* data = new SBridgeData{hdc, dc->store};
    // Cairo runs the deleter when the surface goes, which also lets go of the store. If attaching
    // fails cairo has not taken the data over, so it is deleted here and the surface carries no
    // link to its DC.
    if (cairo_surface_set_user_data(surface, &kDcKey, data, [](void* each) {
            delete static_cast<SBridgeData*>(each);
        }) != CAIRO_STATUS_SUCCESS)
        delete data;
    return surface;
}

// Adds the system clip to whatever clip the context already has. The program's own clip in the DC
// is not applied.
void ApplyDCSystemClip(HDC hdc, cairo_t* cairo) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (CDeviceContext* dc = FindDcLocked(hdc); dc && cairo) {
        ClipCairo(cairo, dc->systemClip.region);
        NoteDrawableAreaLocked(*dc);
    }
}

HDC GetDCOfCairoSurface(cairo_surface_t* surface) noexcept {
    const auto* data =
        surface ? static_cast<const SBridgeData*>(cairo_surface_get_user_data(surface, &kDcKey))
                : nullptr;
    if (!data)
        return nullptr;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // Asks the table directly instead of through FindDcLocked, so a released DC gives null without
    // touching the last error.
    return desktop.handles.Find(reinterpret_cast<std::uintptr_t>(data->hdc), EHandleKind::Dc)
               ? data->hdc
               : nullptr;
}

} // namespace Tovik::Platform::Win
