// Shadows: top-down copies of bitmaps in a format cairo draws on, and their write-back.
#include "win/impl/Bitmap.h"
#include "win/impl/BitmapLimits.h"

#include <mutex>
#include <new>

namespace Tovik::Platform::Win::Impl {

namespace {

const cairo_user_data_key_t kShadowKey{};
const cairo_user_data_key_t kPixelsKey{};

// A1 keeps the leftmost pixel in the least significant bit on this machine; Windows memory in
// the most significant one.
bool A1Bit(const SShadow& shadow, int x, int y) noexcept {
    const auto* row = reinterpret_cast<const unsigned char*>(shadow.data.data()) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(shadow.stride);
    return (row[x >> 3] >> (x & 7)) & 1;
}

void SetA1Bit(SShadow& shadow, int x, int y, bool on) noexcept {
    unsigned char* row =
        shadow.Bytes() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shadow.stride);
    const auto bit = static_cast<unsigned char>(1u << (x & 7));
    row[x >> 3] = static_cast<unsigned char>(on ? row[x >> 3] | bit : row[x >> 3] & ~bit);
}

void LoadBox(SBitmapPixels& pixels, const pixman_box32_t& box) {
    SShadow& shadow = *pixels.shadow;
    if (shadow.format == CAIRO_FORMAT_A1) {
        for (int y = box.y1; y < box.y2; ++y) {
            const unsigned char* row = pixels.Row(y);
            for (int x = box.x1; x < box.x2; ++x)
                SetA1Bit(shadow, x, y, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        return;
    }
    ReadBox(pixels, box, shadow.data.data(), shadow.stride, POINT{0, 0});
}

void StoreRegion(SBitmapPixels& pixels, const pixman_region32_t& region) {
    SShadow& shadow = *pixels.shadow;
    if (shadow.format != CAIRO_FORMAT_A1) {
        WriteRegion(pixels, region, shadow.data.data(), shadow.stride, POINT{0, 0});
        return;
    }
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
    for (int i = 0; i < count; ++i) {
        for (int y = boxes[i].y1; y < boxes[i].y2; ++y) {
            unsigned char* row = pixels.Row(y);
            for (int x = boxes[i].x1; x < boxes[i].x2; ++x) {
                const auto bit = static_cast<unsigned char>(0x80 >> (x & 7));
                row[x >> 3] = static_cast<unsigned char>(A1Bit(shadow, x, y) ? row[x >> 3] | bit
                                                                             : row[x >> 3] & ~bit);
            }
        }
    }
}

// Writes the part of a region inside the bitmap into its memory.
void StoreInside(SBitmapPixels& pixels, const pixman_region32_t& region) {
    const CRegion whole(0, 0, pixels.width, pixels.height);
    CRegion area;
    pixman_region32_intersect(&area.region, &region, &whole.region);
    StoreRegion(pixels, area.region);
}

cairo_surface_t* SurfaceOver(unsigned char* data, cairo_format_t format, int width, int height,
                             int stride) {
    return cairo_image_surface_create_for_data(data, format, width, height, stride);
}

} // namespace

bool NeedsShadow(const SBitmapPixels& pixels) noexcept {
    return !pixels.IsCairoNative();
}

SShadow* EnsureShadowLocked(SBitmapPixels& pixels) {
    if (pixels.shadow)
        return pixels.shadow.get();
    // 24-bit memory has no alpha, and neither has its shadow: cairo draws on it as on an opaque
    // surface, so nothing depends on when the shadow was last filled from the memory.
    const cairo_format_t format = pixels.bitCount == 1    ? CAIRO_FORMAT_A1
                                  : pixels.bitCount == 24 ? CAIRO_FORMAT_RGB24
                                                          : CAIRO_FORMAT_ARGB32;
    const std::int64_t bytes =
        std::int64_t{cairo_format_stride_for_width(format, pixels.width)} * pixels.height;
    // The cap of bitmaps holds for shadows too: an 8-bit section over a quarter of it has none.
    if (static_cast<std::uint64_t>(bytes) > kMaxBitmapBytes)
        return nullptr;
    try {
        pixels.shadow = std::make_unique<SShadow>(format, pixels.width, pixels.height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    LoadBox(pixels, pixman_box32_t{0, 0, pixels.width, pixels.height});
    return pixels.shadow.get();
}

void WriteBackLocked(SBitmapPixels& pixels) {
    SShadow* shadow = pixels.shadow.get();
    if (!shadow || !pixman_region32_not_empty(&shadow->pending.region))
        return;
    if (pixels.ShadowHoldsPixels()) {
        pixman_region32_union(&shadow->unwritten.region, &shadow->unwritten.region,
                              &shadow->pending.region);
    } else {
        StoreInside(pixels, shadow->pending.region);
    }
    // Surfaces still handed out may draw again anywhere they drew before.
    if (shadow->liveSurfaces == 0)
        pixman_region32_clear(&shadow->pending.region);
}

void SyncMemoryLocked(SBitmapPixels& pixels) {
    WriteBackLocked(pixels);
    SShadow* shadow = pixels.shadow.get();
    if (!shadow || !pixman_region32_not_empty(&shadow->unwritten.region))
        return;
    StoreInside(pixels, shadow->unwritten.region);
    pixman_region32_clear(&shadow->unwritten.region);
}

void HandOutMemoryLocked(SBitmapPixels& pixels) {
    SyncMemoryLocked(pixels);
    if (pixels.memoryHandedOut)
        return;
    pixels.memoryHandedOut = true;
    ReleaseShadowLocked(pixels); // as if it had been written back all along
}

pixman_image_t* WrapHeldPixels(const SBitmapPixels& pixels) noexcept {
    if (!pixels.ShadowHoldsPixels() || !pixels.shadow)
        return nullptr;
    SShadow& shadow = *pixels.shadow;
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, pixels.width, pixels.height,
                                    shadow.data.data(), shadow.stride);
}

void RefreshShadowLocked(SBitmapPixels& pixels, const pixman_box32_t& box) {
    if (!pixels.shadow)
        return;
    const pixman_box32_t inside{std::max(box.x1, 0), std::max(box.y1, 0),
                                std::min(box.x2, pixels.width), std::min(box.y2, pixels.height)};
    if (inside.x1 < inside.x2 && inside.y1 < inside.y2)
        LoadBox(pixels, inside);
}

void ReleaseShadowLocked(SBitmapPixels& pixels) {
    if (!pixels.shadow)
        return;
    WriteBackLocked(pixels);
    // The stock bitmap's shadow is shared by every DC holding it.
    if (!pixels.stock && !pixels.selectedInto && pixels.shadow->liveSurfaces == 0 &&
        !pixels.ShadowHoldsPixels())
        pixels.shadow.reset();
}

cairo_surface_t* ShadowSurfaceLocked(const std::shared_ptr<SBitmapPixels>& pixels) {
    const bool fresh = !pixels->shadow;
    SShadow* made = EnsureShadowLocked(*pixels);
    if (!made)
        return nullptr;
    SShadow& shadow = *made;
    // With nothing pending, the memory may have been written directly since: start from it (a
    // shadow holding the pixels is ahead of the memory).
    if (!fresh && shadow.liveSurfaces == 0 && !pixman_region32_not_empty(&shadow.pending.region) &&
        !pixels->ShadowHoldsPixels())
        LoadBox(*pixels, pixman_box32_t{0, 0, pixels->width, pixels->height});
    cairo_surface_t* surface =
        SurfaceOver(shadow.Bytes(), shadow.format, pixels->width, pixels->height, shadow.stride);
    auto* holder = new std::shared_ptr<SBitmapPixels>(pixels);
    const auto destroy = [](void* data) {
        // The surface's last reference went: what it drew reaches the memory.
        auto* held = static_cast<std::shared_ptr<SBitmapPixels>*>(data);
        {
            CDesktop& desktop = Desktop();
            std::lock_guard lock(desktop.mutex);
            SBitmapPixels& each = **held;
            --each.shadow->liveSurfaces;
            ReleaseShadowLocked(each);
        }
        delete held;
    };
    if (cairo_surface_set_user_data(surface, &kShadowKey, holder, destroy) !=
        CAIRO_STATUS_SUCCESS) {
        delete holder; // without its write-back the surface would lose drawing
        cairo_surface_destroy(surface);
        return nullptr;
    }
    ++shadow.liveSurfaces;
    return surface;
}

cairo_surface_t* BridgeSurfaceLocked(const std::shared_ptr<SBitmapPixels>& pixels) {
    if (NeedsShadow(*pixels))
        return ShadowSurfaceLocked(pixels);
    cairo_surface_t* surface = SurfaceOver(pixels->bits, CAIRO_FORMAT_ARGB32, pixels->width,
                                           pixels->height, pixels->stride);
    auto* holder = new std::shared_ptr<SBitmapPixels>(pixels);
    if (cairo_surface_set_user_data(surface, &kPixelsKey, holder, [](void* data) {
            delete static_cast<std::shared_ptr<SBitmapPixels>*>(data);
        }) != CAIRO_STATUS_SUCCESS)
        delete holder;
    return surface;
}

cairo_surface_t* DrawingSurfaceLocked(SBitmapPixels& pixels) {
    if (!NeedsShadow(pixels))
        return SurfaceOver(pixels.bits, CAIRO_FORMAT_ARGB32, pixels.width, pixels.height,
                           pixels.stride);
    SShadow* shadow = EnsureShadowLocked(pixels);
    if (!shadow) // too large to shadow: the DC draws nothing
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    return SurfaceOver(shadow->Bytes(), shadow->format, pixels.width, pixels.height,
                       shadow->stride);
}

} // namespace Tovik::Platform::Win::Impl
