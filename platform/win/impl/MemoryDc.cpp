// Memory and screen device contexts, bitmap selection, and the drawing hooks that keep a memory
// DC's shadow and its bitmap's memory in step.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Bitmap.h"
#include "win/impl/Font.h"

#include <cctype>
#include <cstring>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Points the DC's cairo context at its selected bitmap (or its shadow); the system clip becomes
// the whole bitmap and the application clip stays.
void TargetBitmapLocked(CDeviceContext& dc, SBitmapPixels& pixels) {
    cairo_destroy(dc.cairo);
    cairo_surface_destroy(dc.surface);
    dc.surface = DrawingSurfaceLocked(pixels);
    dc.cairo = cairo_create(dc.surface);
    const CRegion whole(0, 0, pixels.width, pixels.height);
    pixman_region32_copy(&dc.systemClip.region, &whole.region);
    ApplyEffectiveClipLocked(dc);
}

HDC AddDcLocked(std::shared_ptr<CDeviceContext> dc) {
    CDeviceContext& record = *dc;
    record.handle = reinterpret_cast<HDC>(Desktop().handles.Add(EHandleKind::Dc, std::move(dc)));
    return record.handle;
}

// A bitmap held by any level of a DC (selected now or in a SaveDC level) stays in that DC.
bool HoldsLocked(const CDeviceContext& dc, HBITMAP bitmap) noexcept {
    if (dc.state.bitmap == bitmap)
        return true;
    for (const SDcState& level : dc.saved) {
        if (level.bitmap == bitmap)
            return true;
    }
    return false;
}

// A bitmap the DC no longer holds at any level: free for other DCs and for deletion.
void LetGoLocked(HBITMAP handle) {
    CBitmap* bitmap = FindBitmapLocked(handle);
    if (!bitmap || bitmap->pixels->stock)
        return;
    bitmap->pixels->selectedInto = nullptr;
    ReleaseShadowLocked(*bitmap->pixels);
}

SBitmapPixels* ShadowedPixelsLocked(const CDeviceContext& dc) noexcept {
    CBitmap* bitmap = SelectedBitmapLocked(dc);
    return bitmap && bitmap->pixels->shadow ? bitmap->pixels.get() : nullptr;
}

} // namespace

HDC MakeScreenDcLocked() {
    auto dc = std::make_shared<CDeviceContext>();
    dc->kind = EDcKind::Screen;
    dc->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    dc->cairo = cairo_create(dc->surface);
    return AddDcLocked(std::move(dc));
}

CBitmap* SelectedBitmapLocked(const CDeviceContext& dc) noexcept {
    return dc.kind == EDcKind::Memory ? FindBitmapLocked(dc.state.bitmap) : nullptr;
}

HGDIOBJ SelectBitmapLocked(CDeviceContext& dc, HBITMAP handle, CBitmap& bitmap) {
    SBitmapPixels& pixels = *bitmap.pixels;
    // A bitmap lives in one memory DC at a time (the stock bitmap in any number).
    if (dc.kind != EDcKind::Memory ||
        (!pixels.stock && pixels.selectedInto && pixels.selectedInto != dc.handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HBITMAP previous = dc.state.bitmap;
    if (previous == handle)
        return previous;
    if (CBitmap* old = FindBitmapLocked(previous))
        WriteBackLocked(*old->pixels);
    if (!pixels.stock)
        pixels.selectedInto = dc.handle;
    dc.state.bitmap = handle;
    TargetBitmapLocked(dc, pixels); // the old shadow is no longer drawn on
    if (!HoldsLocked(dc, previous))
        LetGoLocked(previous);
    return previous;
}

std::vector<HBITMAP> HeldBitmapsLocked(const CDeviceContext& dc) {
    std::vector<HBITMAP> held{dc.state.bitmap};
    for (const SDcState& level : dc.saved)
        held.push_back(level.bitmap);
    return held;
}

void AfterRestoreLocked(CDeviceContext& dc, HBITMAP before, const std::vector<HBITMAP>& held) {
    if (dc.kind != EDcKind::Memory)
        return;
    if (dc.state.bitmap != before) {
        if (CBitmap* old = FindBitmapLocked(before))
            WriteBackLocked(*old->pixels);
        // Held bitmaps cannot be deleted or selected elsewhere, so the restored one is there.
        TargetBitmapLocked(dc, *FindBitmapLocked(dc.state.bitmap)->pixels);
    }
    for (const HBITMAP each : held) {
        if (!HoldsLocked(dc, each))
            LetGoLocked(each);
    }
}

void EffectiveClipLocked(const CDeviceContext& dc, CRegion& out) {
    pixman_region32_copy(&out.region, &dc.systemClip.region);
    if (dc.state.clip)
        pixman_region32_intersect(&out.region, &out.region, &dc.state.clip->region);
}

void NoteDrawingLocked(CDeviceContext& dc, const RECT* deviceBox) {
    cairo_surface_flush(dc.surface);
    SBitmapPixels* pixels = ShadowedPixelsLocked(dc);
    if (!pixels)
        return;
    CRegion area;
    EffectiveClipLocked(dc, area);
    if (deviceBox) {
        const CRegion box(deviceBox->left, deviceBox->top, deviceBox->right, deviceBox->bottom);
        pixman_region32_intersect(&area.region, &area.region, &box.region);
    }
    pixman_region32_union(&pixels->shadow->pending.region, &pixels->shadow->pending.region,
                          &area.region);
}

void FinishDrawingLocked(CDeviceContext& dc, const RECT* deviceBox) {
    NoteDrawingLocked(dc, deviceBox);
    if (SBitmapPixels* pixels = ShadowedPixelsLocked(dc))
        WriteBackLocked(*pixels);
}

void NoteDrawableAreaLocked(CDeviceContext& dc, bool whileDrawn) {
    SBitmapPixels* pixels = ShadowedPixelsLocked(dc);
    if (!pixels || (whileDrawn && pixels->shadow->liveSurfaces == 0))
        return;
    CRegion area;
    EffectiveClipLocked(dc, area);
    // Boxes, not the exact region: GDI clips drawing to the clip anyway.
    if (pixman_region32_not_empty(&area.region)) {
        const pixman_box32_t* box = pixman_region32_extents(&area.region);
        const CRegion extents(box->x1, box->y1, box->x2, box->y2);
        pixman_region32_union(&pixels->shadow->pending.region, &pixels->shadow->pending.region,
                              &extents.region);
    }
}

void SetSourceColourLocked(CDeviceContext& dc, COLORREF colour) {
    if (cairo_image_surface_get_format(dc.surface) == CAIRO_FORMAT_A1) {
        // A 1-bit bitmap's shadow holds palette indices as alpha.
        CBitmap* bitmap = SelectedBitmapLocked(dc);
        const int index = bitmap ? NearestIndex(bitmap->pixels->colours, ArgbOfColour(colour)) : 0;
        cairo_set_source_rgba(dc.cairo, 0, 0, 0, index);
        return;
    }
    cairo_set_source_rgb(dc.cairo, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

} // namespace Impl

using namespace Impl;

HDC CreateCompatibleDC(HDC hdc) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (hdc && !FindDcLocked(hdc))
        return nullptr;
    auto dc = std::make_shared<CDeviceContext>();
    dc->kind = EDcKind::Memory;
    CDeviceContext& record = *dc;
    const HDC handle = AddDcLocked(std::move(dc));
    const HBITMAP stock = StockBitmapLocked();
    record.state.bitmap = stock;
    TargetBitmapLocked(record, *FindBitmapLocked(stock)->pixels);
    return handle;
}

HDC CreateDCA(const char* driver, const char* /*device*/, const char* /*output*/,
              const void* /*initData*/) noexcept {
    const char* display = "DISPLAY";
    bool same = driver != nullptr && std::strlen(driver) == std::strlen(display);
    for (std::size_t i = 0; same && display[i]; ++i)
        same = std::toupper(static_cast<unsigned char>(driver[i])) == display[i];
    if (!same) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return MakeScreenDcLocked();
}

BOOL DeleteDC(HDC hdc) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return FALSE;
    if (dc->kind == EDcKind::Window) { // window DCs go back with ReleaseDC
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (CBitmap* selected = SelectedBitmapLocked(*dc))
        WriteBackLocked(*selected->pixels);
    const std::vector<HBITMAP> held = HeldBitmapsLocked(*dc);
    desktop.handles.Remove(reinterpret_cast<std::uintptr_t>(hdc)); // its surface goes first
    for (const HBITMAP each : held)
        LetGoLocked(each);
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->kind == EDcKind::Memory ? dc->state.bitmap : nullptr;
    case OBJ_BRUSH:
        return dc->state.brush ? dc->state.brush : StockBrushLocked(WHITE_BRUSH);
    case OBJ_FONT:
        return dc->state.font ? dc->state.font : StockFontLocked(SYSTEM_FONT);
    case OBJ_PEN:
        return dc->state.pen ? dc->state.pen : StockPenLocked(BLACK_PEN);
    default:
        return nullptr;
    }
}

BOOL GdiFlush() noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    desktop.handles.ForEach(EHandleKind::Bitmap, [](void* each) {
        WriteBackLocked(*static_cast<CBitmap*>(each)->pixels);
    });
    return TRUE;
}

} // namespace Tovik::Platform::Win
