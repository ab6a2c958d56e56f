// Regions over pixman: HRGN handles, their algebra and queries.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Paint.h"

#include <algorithm>
#include <cstring>

namespace Tovik::Platform::Win {

namespace Impl {

// Backs HRGN handles with pixman regions, so that region algebra is pixman's and this code adds
// handle lookup, locking and Win32 results. The exported functions take the desktop mutex before
// they look a handle up and hold it until they return, because the lookup yields a bare pointer
// into a shared region. Lookups of dead handles set the last error themselves, so callers only
// return their failure value. Changes are made in place in the region behind the handle, and the
// answer is then worked out from the result.
CRegion::CRegion(int left, int top, int right, int bottom) noexcept {
    // A region of an empty or inverted rectangle is empty.
    if (right > left && bottom > top)
        pixman_region32_init_rect(&region, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    else
        pixman_region32_init(&region);
}

// The target is initialised first because the pixman copy treats it as an existing region and may
// release what it holds.
CRegion::CRegion(const CRegion& other) noexcept {
    pixman_region32_init(&region);
    pixman_region32_copy(&region, &other.region);
}

// pixman keeps a region as the fewest rectangles in horizontal bands, so the count tells the
// shape. (0, 0, 10, 10) joined with (10, 0, 20, 10) merges into one rectangle and is SIMPLEREGION;
// an L shape needs two and is COMPLEXREGION.
int RegionType(const pixman_region32_t& region) noexcept {
    const int count = pixman_region32_n_rects(&region);
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT RegionBox(const pixman_region32_t& region) noexcept {
    // An empty pixman region can still have extents at a non-zero position, so emptiness is
    // answered with zeros and not with its box.
    if (!pixman_region32_not_empty(&region))
        return RECT{0, 0, 0, 0};
    const pixman_box32_t* box = pixman_region32_extents(&region);
    return RECT{box->x1, box->y1, box->x2, box->y2};
}

// The caller gets no share in ownership: the pointer may be used only while the desktop mutex
// stays held.
CRegion* FindRegionLocked(HRGN rgn) noexcept {
    auto* region = static_cast<CRegion*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(rgn), EHandleKind::Region));
    if (!region)
        SetLastError(ERROR_INVALID_HANDLE);
    return region;
}

} // namespace Impl

using namespace Impl;

HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept {
    // Corners may come in any order: (10, 10, 0, 0) becomes (0, 0, 10, 10), where the CRegion
    // constructor alone would make it empty. The region is allocated before the mutex is taken.
    auto region = std::make_shared<CRegion>(std::min(left, right), std::min(top, bottom),
                                            std::max(left, right), std::max(top, bottom));
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return reinterpret_cast<HRGN>(desktop.handles.Add(EHandleKind::Region, std::move(region)));
}

// The destination must already be a live region, and it may also be one of the sources.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CRegion* out = FindRegionLocked(dst);
    CRegion* a = FindRegionLocked(src1);
    // RGN_COPY has no second source, so src2 is not looked up; b repeats a to pass the null check
    // below.
    CRegion* b = mode == RGN_COPY ? a : FindRegionLocked(src2);
    if (!out || !a || !b)
        return RGN_ERROR;
    pixman_region32_t* r = &out->region;
    switch (mode) {
    case RGN_AND:
        pixman_region32_intersect(r, &a->region, &b->region);
        break;
    case RGN_OR:
        pixman_region32_union(r, &a->region, &b->region);
        break;
    case RGN_XOR: {
        // The parts are built in temporaries because r may be a or b, and writing it early would
        // change a source still to be read. For columns 0 to 10 and 5 to 15, both is 5 to 10, left
        // is 0 to 5 and right is 10 to 15, which gives COMPLEXREGION.
        CRegion both, left, right;
        pixman_region32_intersect(&both.region, &a->region, &b->region);
        pixman_region32_subtract(&left.region, &a->region, &both.region);
        pixman_region32_subtract(&right.region, &b->region, &both.region);
        pixman_region32_union(r, &left.region, &right.region);
        break;
    }
    case RGN_DIFF:
        pixman_region32_subtract(r, &a->region, &b->region);
        break;
    case RGN_COPY:
        pixman_region32_copy(r, &a->region);
        break;
    default:
        // The destination keeps its old contents under an unknown mode.
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    return RegionType(*r);
}

int OffsetRgn(HRGN rgn, int dx, int dy) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CRegion* region = FindRegionLocked(rgn);
    if (!region)
        return RGN_ERROR;
    pixman_region32_translate(&region->region, dx, dy);
    return RegionType(region->region);
}

int GetRgnBox(HRGN rgn, RECT* rect) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CRegion* region = FindRegionLocked(rgn);
    if (!region || !rect) {
        // A dead handle has already set its own error; only a null rect with a live region needs
        // one here.
        if (region)
            SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    *rect = RegionBox(region->region);
    return RegionType(region->region);
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CRegion* region = FindRegionLocked(rgn);
    if (!region)
        return 0;
    int count = 0;
    // The boxes lie in the region's own storage, so they are read before the mutex is released.
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
    const auto rectBytes = static_cast<DWORD>(count) * static_cast<DWORD>(sizeof(RECT));
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + rectBytes;
    // A null buffer asks for the size: with a 32-byte header and 16-byte rectangles, two
    // rectangles need 64 bytes.
    if (!data)
        return needed;
    if (size < needed) {
        // A short buffer is left untouched.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(count);
    header.nRgnSize = rectBytes;
    header.rcBound = RegionBox(region->region);
    auto* out = reinterpret_cast<unsigned char*>(data);
    // Copying bytes avoids relying on the alignment of the caller's buffer.
    std::memcpy(out, &header, sizeof header);
    for (int i = 0; i < count; ++i) {
        const RECT rect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
        std::memcpy(out + sizeof header + static_cast<std::size_t>(i) * sizeof rect, &rect,
                    sizeof rect);
    }
    return needed;
}

} // namespace Tovik::Platform::Win
