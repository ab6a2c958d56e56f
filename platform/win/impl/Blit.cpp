// Pixel access and BitBlt on any device context, converting formats through pixman.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Bitmap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// The pixels behind a DC, in device coordinates.
struct STarget {
    CDeviceContext* dc = nullptr;
    // Either this or argb is set once TargetLocked succeeds, and the other stays null. Code below
    // tells a memory DC from a window DC by testing this pointer.
    SBitmapPixels* pixels = nullptr; // a memory DC's bitmap (its memory, not its shadow)
    std::uint32_t* argb = nullptr;   // a window DC: its part of the store, device (x, y) at
    int width = 0;                   // pixel (x + offset.x, y + offset.y)
    int height = 0;
    int stride = 0;
    POINT offset{0, 0};

    // The device rectangle that has pixels behind it. A window part 800 wide with offset.x 100
    // covers device x from -100 up to, but not including, 700.
    RECT Extent() const noexcept {
        if (pixels)
            return RECT{0, 0, pixels->width, pixels->height};
        return RECT{-offset.x, -offset.y, width - offset.x, height - offset.y};
    }
    // For window DCs only, with no range check. The stride counts bytes, so the row step is taken
    // on a byte pointer before x is added in whole pixels.
    std::uint32_t* At(int x, int y) const noexcept {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(argb) +
                                                static_cast<std::ptrdiff_t>(y + offset.y) *
                                                    stride) +
               (x + offset.x);
    }
};

// With the pending cairo drawing written back into a bitmap's memory (a source whose shadow
// holds its pixels is read from there instead); false for the screen DC.
bool TargetLocked(CDeviceContext& dc, STarget& out, bool onlyRead = false) {
    out.dc = &dc;
    if (dc.kind == EDcKind::Screen)
        return false;
    // Cairo may still hold back drawing, so the flush has to come before the memory is synced or
    // looked at.
    cairo_surface_flush(dc.surface);
    if (CBitmap* bitmap = SelectedBitmapLocked(dc)) {
        out.pixels = bitmap->pixels.get();
        // A read-only caller may get a bitmap whose memory lags behind its shadow. It must then
        // take the pixels through WrapHeldPixels first, as MakeSource does.
        if (!onlyRead || !out.pixels->ShadowHoldsPixels())
            SyncMemoryLocked(*out.pixels);
        return true;
    }
    out.argb = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(dc.surface));
    out.width = cairo_image_surface_get_width(dc.surface);
    out.height = cairo_image_surface_get_height(dc.surface);
    out.stride = cairo_image_surface_get_stride(dc.surface);
    double x = 0;
    double y = 0;
    cairo_surface_get_device_offset(dc.surface, &x, &y);
    out.offset = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    // Cairo answers a null data pointer for a surface that is finished or is not an image surface.
    return out.argb != nullptr;
}

// Far beyond any bitmap or store, and small enough that sums of two never overflow.
constexpr int kFar = 1 << 29;

POINT DeviceOf(const CDeviceContext& dc, int x, int y) noexcept {
    // The sum is made in 64 bits and then clamped, so x = 2147483647 with a viewport of 10 gives
    // 536870912 instead of overflowing. The clamped point is wrong but lies far outside every
    // bitmap, so clipping drops it.
    const auto clamp = [](std::int64_t value) {
        return static_cast<LONG>(std::clamp<std::int64_t>(value, -kFar, kFar));
    };
    return POINT{clamp(std::int64_t{x} + dc.state.viewport.x),
                 clamp(std::int64_t{y} + dc.state.viewport.y)};
}

// A point inside the effective clip, in device coordinates.
bool DevicePointLocked(const CDeviceContext& dc, int x, int y, POINT& device) {
    // The window paths of GetPixel and SetPixel index the store with this point and make no other
    // range check, so they depend on the clip test below.
    device = DeviceOf(dc, x, y);
    CRegion clip;
    EffectiveClipLocked(dc, clip);
    return pixman_region32_contains_point(&clip.region, device.x, device.y, nullptr) != 0;
}

void Intersect(pixman_region32_t& region, const RECT& rect) {
    const CRegion box(rect.left, rect.top, rect.right, rect.bottom);
    pixman_region32_intersect(&region, &region, &box.region);
}

// A pixman image of a source's pixels with the device offset that maps into it.
struct SSourceImage {
    // The image only points into copy and palette, or into memory owned elsewhere. The destructor
    // body runs before the members go, so the image is released while its pixels still exist.
    // Copying is barred because two objects would release the same image.
    pixman_image_t* image = nullptr;
    POINT offset{0, 0};
    std::vector<std::uint32_t> copy;
    std::unique_ptr<pixman_indexed_t> palette;
    SSourceImage() = default;
    SSourceImage(const SSourceImage&) = delete;
    SSourceImage& operator=(const SSourceImage&) = delete;
    ~SSourceImage() {
        if (image)
            pixman_image_unref(image);
    }
};

// The source box as a private ARGB32 copy, for formats pixman does not read the Windows way
// and for copies within the same memory.
void CopySource(const STarget& source, const pixman_box32_t& box, SSourceImage& out) {
    // The box is in the source's device coordinates and must not be empty; BlitLocked returns
    // before this for an empty clip.
    const int width = box.x2 - box.x1;
    const int height = box.y2 - box.y1;
    out.copy.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (source.pixels) {
        ReadBox(*source.pixels, box, out.copy.data(), width * 4, POINT{box.x1, box.y1});
    } else {
        for (int y = box.y1; y < box.y2; ++y)
            std::copy_n(source.At(box.x1, y), width,
                        out.copy.begin() + static_cast<std::ptrdiff_t>(y - box.y1) * width);
    }
    out.image =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, out.copy.data(), width * 4);
    // The copy starts at the box's corner: for a box at (50, 20) the offset is (-50, -20), so
    // device pixel (50, 20) is read from (0, 0).
    out.offset = POINT{-box.x1, -box.y1};
}

void MakeSource(const STarget& source, const pixman_box32_t& box, bool sameMemory,
                SSourceImage& out) {
    // Tested first because pixman makes no promise for overlapping source and destination: moving
    // an area down by one row could read rows already overwritten.
    if (sameMemory) {
        CopySource(source, box, out);
        return;
    }
    if (!source.pixels) {
        out.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, source.width, source.height,
                                             source.argb, source.stride);
        out.offset = source.offset;
        return;
    }
    const SBitmapPixels& pixels = *source.pixels;
    // The held shadow is tried before the memory, since TargetLocked leaves that memory unsynced
    // for a source. Both images start at the bitmap's top left, so the offset stays (0, 0).
    if ((out.image = WrapHeldPixels(pixels)) || (out.image = pixels.WrapDirect()))
        return;
    if (pixels.bitCount != 8) { // 1 and 4 bits: leftmost pixel in the high bits
        CopySource(source, box, out);
        return;
    }
    // The image keeps a pointer to this table, not a copy, so the table lives in out. All 256
    // entries are filled: with a palette of 16 colours, indices 16 to 255 read as opaque black.
    out.palette = std::make_unique<pixman_indexed_t>();
    for (std::size_t i = 0; i < 256; ++i) {
        out.palette->rgba[i] = i < pixels.colours.size()
                                   ? 0xFF000000u | (std::uint32_t{pixels.colours[i].rgbRed} << 16) |
                                         (std::uint32_t{pixels.colours[i].rgbGreen} << 8) |
                                         pixels.colours[i].rgbBlue
                                   : 0xFF000000u;
    }
    // Rows are presented top-down in either order. For a bottom-up bitmap of 10 rows with stride
    // 8, Row(0) is bits + 72 and each next row lies 8 bytes lower.
    out.image = pixman_image_create_bits(PIXMAN_c8, pixels.width, pixels.height,
                                         reinterpret_cast<std::uint32_t*>(pixels.Row(0)),
                                         pixels.topDown ? pixels.stride : -pixels.stride);
    pixman_image_set_indexed(out.image, out.palette.get());
}

bool SameMemory(const STarget& a, const STarget& b) noexcept {
    if (a.pixels || b.pixels)
        return a.pixels == b.pixels;
    // Two DCs on one store count as the same memory even if their areas do not overlap; that costs
    // a copy at most.
    return a.dc->store && a.dc->store == b.dc->store;
}

// Runs an action on one pixel of a DC inside its clip; CLR_INVALID elsewhere.
template <typename F>
COLORREF WithPixel(HDC hdc, int x, int y, F&& action) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    STarget target;
    POINT at{};
    // The order matters: TargetLocked fills the target and brings the pixels up to date before the
    // point is tested. The desktop mutex stays held while the action runs.
    if (!dc || !TargetLocked(*dc, target) || !DevicePointLocked(*dc, x, y, at))
        return CLR_INVALID;
    return action(target, at);
}

} // namespace

COLORREF GetPixel(HDC hdc, int x, int y) noexcept {
    return WithPixel(hdc, x, y, [](STarget& target, POINT at) {
        return ColourOfArgb(target.pixels ? ReadPixel(*target.pixels, at.x, at.y)
                                          : *target.At(at.x, at.y));
    });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) noexcept {
    return WithPixel(hdc, x, y, [colour](STarget& target, POINT at) {
        const std::uint32_t argb = ArgbOfColour(colour);
        if (!target.pixels) {
            *target.At(at.x, at.y) = argb;
            // The pixel changed behind cairo's back, so cairo must be told to drop whatever it
            // cached of the surface.
            cairo_surface_mark_dirty(target.dc->surface);
            // Clearing the top byte keeps a success apart from CLR_INVALID: colour 0xFFFFFFFF
            // answers 0x00FFFFFF.
            return colour & 0xFFFFFF;
        }
        // A palette or a 16-bit format may not hold the exact colour, so the answer is built from
        // what was stored.
        const std::uint32_t stored = WritePixel(*target.pixels, at.x, at.y, argb);
        RefreshShadowLocked(*target.pixels, pixman_box32_t{at.x, at.y, at.x + 1, at.y + 1});
        return ColourOfArgb(stored);
    });
}

namespace {

BOOL BlitLocked(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY) {
    CDeviceContext* to = FindDcLocked(dst);
    CDeviceContext* from = FindDcLocked(src);
    STarget target;
    STarget source;
    // The destination goes first and is synced in full. When both DCs are the same, the read-only
    // call for the source then finds the memory already current, which the copy for shared memory
    // needs.
    if (!to || !from || !TargetLocked(*to, target) || !TargetLocked(*from, source, true))
        return FALSE;
    // An empty or negative size succeeds without drawing, but only after both DCs proved usable.
    if (width <= 0 || height <= 0)
        return TRUE;
    const POINT at = DeviceOf(*to, x, y);
    const POINT from0 = DeviceOf(*from, srcX, srcY);
    // Adding shift turns a destination pixel into its source pixel. With the destination at (10,
    // 10) and the source at (50, 20), shift is (40, 10) and pixel (12, 15) reads (52, 25).
    const POINT shift{from0.x - at.x, from0.y - at.y};
    width = std::min(width, kFar);
    height = std::min(height, kFar);

    // Destination pixels that have a source pixel and that the clip allows.
    CRegion clip;
    EffectiveClipLocked(*to, clip);
    Intersect(clip.region, RECT{at.x, at.y, at.x + width, at.y + height});
    Intersect(clip.region, target.Extent());
    RECT sourceExtent = source.Extent();
    // The source's extent moved into destination coordinates. A source 100 wide with shift.x 40
    // covers destination x from -40 to 60, so a blit 80 wide from x 10 stops at 60 and leaves the
    // rest untouched.
    sourceExtent = RECT{sourceExtent.left - shift.x, sourceExtent.top - shift.y,
                        sourceExtent.right - shift.x, sourceExtent.bottom - shift.y};
    Intersect(clip.region, sourceExtent);
    if (!pixman_region32_not_empty(&clip.region))
        return TRUE;
    // Only the bounding box of the clip, which may have holes. The writes below therefore go
    // through the region itself.
    const pixman_box32_t box = *pixman_region32_extents(&clip.region);
    const int boxWidth = box.x2 - box.x1;
    const int boxHeight = box.y2 - box.y1;

    SSourceImage image;
    MakeSource(
        source,
        pixman_box32_t{box.x1 + shift.x, box.y1 + shift.y, box.x2 + shift.x, box.y2 + shift.y},
        SameMemory(source, target), image);
    if (!image.image)
        return FALSE;
    // From destination to source device coordinates, then into the image, which may be a copy
    // starting at the box's corner.
    const int fromX = box.x1 + shift.x + image.offset.x;
    const int fromY = box.y1 + shift.y + image.offset.y;

    if (target.pixels && !target.pixels->DirectFormat()) {
        // Indexed memory: compose in ARGB32, then store the clipped pixels as palette indices.
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(boxWidth) *
                                        static_cast<std::size_t>(boxHeight));
        pixman_image_t* buffer = pixman_image_create_bits(PIXMAN_a8r8g8b8, boxWidth, boxHeight,
                                                          argb.data(), boxWidth * 4);
        if (!buffer)
            return FALSE;
        pixman_image_composite32(PIXMAN_OP_SRC, image.image, nullptr, buffer, fromX, fromY, 0, 0, 0,
                                 0, boxWidth, boxHeight);
        pixman_image_unref(buffer);
        // The buffer is filled for the whole box, but pixels in the clip's holes are not stored.
        WriteRegion(*target.pixels, clip.region, argb.data(), boxWidth * 4, POINT{box.x1, box.y1});
    } else {
        pixman_image_t* out =
            target.pixels ? target.pixels->WrapDirect()
                          : pixman_image_create_bits(PIXMAN_a8r8g8b8, target.width, target.height,
                                                     target.argb, target.stride);
        if (!out)
            return FALSE;
        // The clip is in device coordinates while a window's image starts at its store part, so
        // clip and position both move by the offset. A bitmap's device coordinates are its own
        // pixels.
        const POINT offset = target.pixels ? POINT{0, 0} : target.offset;
        pixman_region32_translate(&clip.region, offset.x, offset.y);
        pixman_image_set_clip_region32(out, &clip.region);
        pixman_image_composite32(PIXMAN_OP_SRC, image.image, nullptr, out, fromX, fromY, 0, 0,
                                 box.x1 + offset.x, box.y1 + offset.y, boxWidth, boxHeight);
        pixman_image_unref(out);
    }
    // The blit went straight to the memory, so the shadow must follow. The box can include pixels
    // outside the clip; these are unchanged and were synced by TargetLocked, so refreshing them
    // loses no drawing.
    if (target.pixels)
        RefreshShadowLocked(*target.pixels, box);
    else
        cairo_surface_mark_dirty(to->surface);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop) noexcept {
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // The function is noexcept, so an allocation failure that left it would end the program.
    try {
        return BlitLocked(dst, x, y, width, height, src, srcX, srcY);
    } catch (const std::bad_alloc&) { // a converting copy too large for memory
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

} // namespace Tovik::Platform::Win
