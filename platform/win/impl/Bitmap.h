#pragma once

// Bitmap records: pixel memory in Windows layout, its format, and the cairo shadow through which
// cairo draws on formats it cannot address directly. Guarded by the desktop mutex; the pixel
// memory is shared with the cairo surfaces made over it, which keep it alive.
// GdiCairo.h tells when a 24-bit bitmap's shadow holds its pixels and its memory lags behind.

#include "win/Bitmaps.h"
#include "win/impl/Paint.h"

#include <array>
#include <memory>
#include <vector>

#include <cairo.h>
#include <pixman.h>

namespace Tovik::Platform::Win::Impl {

// A top-down copy of a bitmap that cairo can draw on (A1, RGB24 or ARGB32), with what waits to be
// written back into the bitmap's memory.
struct SShadow {
    SShadow(cairo_format_t format, int width, int height);
    SShadow(const SShadow&) = delete;
    SShadow& operator=(const SShadow&) = delete;
    cairo_format_t format;
    int stride;
    std::vector<std::uint32_t> data; // word-aligned, as cairo and pixman expect
    CRegion pending;                 // bitmap pixels to write back
    int liveSurfaces = 0;            // bridge surfaces handed out over this shadow
    CRegion unwritten; // a shadow holding its bitmap's pixels: where the memory is behind it
    unsigned char* Bytes() noexcept { return reinterpret_cast<unsigned char*>(data.data()); }
};

// Pixels and format of a bitmap; lives as long as its handle or any surface over it.
struct SBitmapPixels {
    SBitmapPixels() = default;
    ~SBitmapPixels();
    SBitmapPixels(const SBitmapPixels&) = delete;
    SBitmapPixels& operator=(const SBitmapPixels&) = delete;

    int width = 0;
    int height = 0; // positive
    bool topDown = true;
    int bitCount = 32;
    DWORD compression = BI_RGB;
    std::array<DWORD, 3> masks{};  // red, green, blue for 16 and 32 bits
    std::vector<RGBQUAD> colours;  // 1, 4 and 8 bits
    int stride = 0;                // bytes per row, a multiple of 4
    unsigned char* bits = nullptr; // owned
    std::unique_ptr<SShadow> shadow;
    HDC selectedInto = nullptr; // the memory DC holding it (never set for the stock bitmap)
    bool stock = false;         // the 1 x 1 monochrome bitmap of every fresh memory DC: never freed
    bool memoryHandedOut = false; // its address was given out (CreateDIBSection, GetObject)

    // The row of a top-down y, whatever the order in memory.
    unsigned char* Row(int y) const noexcept {
        return bits + static_cast<std::size_t>(topDown ? y : height - 1 - y) *
                          static_cast<std::size_t>(stride);
    }
    // The pixman format of direct-colour memory (16, 24, 32 bits); 0 for indexed memory.
    pixman_format_code_t DirectFormat() const noexcept;
    // Cairo draws on the memory itself: top-down 32 bits.
    bool IsCairoNative() const noexcept { return bitCount == 32 && topDown; }
    // The shadow, once made, keeps the pixels for the bitmap's life and the memory follows only
    // when read: 24 bits convert to RGB24 and back without loss, and nobody else can see the
    // memory.
    bool ShadowHoldsPixels() const noexcept { return bitCount == 24 && !memoryHandedOut; }
    // An image over the memory with rows top-down (a negative stride for bottom-up memory); null
    // for indexed memory.
    pixman_image_t* WrapDirect() const noexcept;
};

struct CBitmap {
    std::shared_ptr<SBitmapPixels> pixels;
    bool dibSection = true; // false: device-dependent (its memory is not exposed)
};

// With the desktop mutex held: the record of a live HBITMAP, else null (no error set).
CBitmap* FindBitmapLocked(HGDIOBJ object) noexcept;
// The 1 x 1 monochrome bitmap every memory DC starts with.
HBITMAP StockBitmapLocked();
// A new bitmap of the pixel format, zeroed; null (with the last error) for a size beyond the
// caps or memory that cannot be had. height is positive; colours and masks are copied.
HBITMAP CreateBitmapLocked(int width, int height, bool topDown, int bitCount, DWORD compression,
                           const std::array<DWORD, 3>& masks, const std::vector<RGBQUAD>& colours,
                           bool dibSection);

// Pixel conversions between a bitmap's memory and premultiplied ARGB32 (indexed formats through
// the palette, the nearest entry on the way back).
std::uint32_t ReadPixel(const SBitmapPixels& pixels, int x, int y) noexcept;
// Answers the ARGB value actually stored.
std::uint32_t WritePixel(SBitmapPixels& pixels, int x, int y, std::uint32_t argb) noexcept;
std::uint32_t ArgbOfColour(COLORREF colour) noexcept;
COLORREF ColourOfArgb(std::uint32_t argb) noexcept;
// Copies a box of the bitmap into an ARGB32 buffer (stride in bytes) whose first pixel is the
// bitmap's pixel at origin.
void ReadBox(const SBitmapPixels& pixels, const pixman_box32_t& box, std::uint32_t* argb,
             int stride, POINT origin);
// Writes the pixels of a region (inside the bitmap) from such a buffer.
void WriteRegion(SBitmapPixels& pixels, const pixman_region32_t& region, const std::uint32_t* argb,
                 int stride, POINT origin);
// The palette index nearest to a colour (0 for an empty palette).
int NearestIndex(const std::vector<RGBQUAD>& colours, std::uint32_t argb) noexcept;

// Shadows (Shadow.cpp). The bitmap needs one for cairo to draw on it.
bool NeedsShadow(const SBitmapPixels& pixels) noexcept;
// Makes the shadow when missing (filled from the memory) and answers it; null when it cannot be
// had (too large, out of memory).
SShadow* EnsureShadowLocked(SBitmapPixels& pixels);
// A write-back point: writes the pending area back into memory; the area stays pending while
// surfaces over the shadow live (they may draw again), else it is cleared. A shadow holding the
// pixels only notes the area as unwritten.
void WriteBackLocked(SBitmapPixels& pixels);
// Before the memory is read or written by anything but the shadow: all that was drawn reaches it.
void SyncMemoryLocked(SBitmapPixels& pixels);
// The memory's address goes out: from now on the memory must follow every write-back point.
void HandOutMemoryLocked(SBitmapPixels& pixels);
// An image over a shadow holding the pixels, for reading them; null for any other bitmap.
pixman_image_t* WrapHeldPixels(const SBitmapPixels& pixels) noexcept;
// After memory changed directly in box: the shadow follows. Callers write back before changing
// the memory, so nothing pending is lost.
void RefreshShadowLocked(SBitmapPixels& pixels, const pixman_box32_t& box);
// Frees the shadow when nothing uses it any more (no DC, no surface), after writing it back; a
// shadow holding the pixels stays.
void ReleaseShadowLocked(SBitmapPixels& pixels);
// A surface over the shadow that writes back when its last reference goes.
cairo_surface_t* ShadowSurfaceLocked(const std::shared_ptr<SBitmapPixels>& pixels);
// A surface for the bridge that keeps the memory alive: over the memory itself for top-down 32
// bits, else over the shadow.
cairo_surface_t* BridgeSurfaceLocked(const std::shared_ptr<SBitmapPixels>& pixels);
// The surface a memory DC draws through: over the memory, or over the shadow.
cairo_surface_t* DrawingSurfaceLocked(SBitmapPixels& pixels);

// Memory and screen DCs (MemoryDc.cpp).
HDC MakeScreenDcLocked();
// The bitmap selected into a memory DC, null for other DCs.
CBitmap* SelectedBitmapLocked(const CDeviceContext& dc) noexcept;
// SelectObject's part for bitmaps: answers the previous bitmap or null (with the last error). A
// bitmap lives in one memory DC at a time, at any of its SaveDC levels.
HGDIOBJ SelectBitmapLocked(CDeviceContext& dc, HBITMAP handle, CBitmap& bitmap);
// The bitmaps a DC holds at its current and saved levels; after RestoreDC, the DC draws on the
// restored level's bitmap and lets go of those no level holds any more.
std::vector<HBITMAP> HeldBitmapsLocked(const CDeviceContext& dc);
void AfterRestoreLocked(CDeviceContext& dc, HBITMAP before, const std::vector<HBITMAP>& held);
// GetObject's part for bitmaps.
int GetBitmapObjectLocked(CBitmap& bitmap, int size, void* out);

} // namespace Tovik::Platform::Win::Impl
