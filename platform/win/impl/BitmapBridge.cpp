// The bitmap side of the cairo bridge: surfaces over DIB sections without a device context.
#include "win/GdiCairo.h"
#include "win/impl/Bitmap.h"

#include <mutex>

namespace Tovik::Platform::Win {

using namespace Impl;

cairo_surface_t* CreateCairoSurfaceForBitmapBits(HBITMAP bitmap) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CBitmap* record = FindBitmapLocked(bitmap);
    if (!record || !record->dibSection)
        return nullptr;
    const std::shared_ptr<SBitmapPixels>& pixels = record->pixels;
    if (pixels->bitCount != 1 && pixels->bitCount != 32)
        return nullptr;
    cairo_surface_t* surface = BridgeSurfaceLocked(pixels);
    // No DC clips a bitmap-based surface: all of it may be drawn.
    if (SShadow* shadow = pixels->shadow.get()) {
        const CRegion whole(0, 0, pixels->width, pixels->height);
        pixman_region32_union(&shadow->pending.region, &shadow->pending.region, &whole.region);
    }
    return surface;
}

cairo_surface_t* GetDIBSectionSurface(HBITMAP bitmap) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CBitmap* record = FindBitmapLocked(bitmap);
    if (!record || !record->dibSection || !record->pixels->IsCairoNative())
        return nullptr;
    return BridgeSurfaceLocked(record->pixels);
}

} // namespace Tovik::Platform::Win
