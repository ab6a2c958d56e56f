// Images of windows: CImage, its comparison and PNG output, and CaptureWindow.
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/impl/Paint.h"
#include "win/impl/Tree.h"

#include <algorithm>
#include <cstdlib>

namespace Tovik::Platform::Win {

using namespace Impl;

// Copies a window's pixels out of its top-level's backing store into an image that tests can
// compare or write as PNG. Pixels are 32-bit ARGB values addressed by row, the same layout as
// cairo's ARGB32, so they move between the two without conversion. A capture first lets pending
// painting run and only then locks the desktop to read the store. The comparison and the PNG
// output work on the images alone and need no window.
CImage::CImage(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {}

// Outside the image the answer is 0, which a transparent black pixel gives too.
std::uint32_t CImage::GetPixel(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return Row(y)[x];
}

void CImage::SetPixel(int x, int y, std::uint32_t argb) noexcept {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        Row(y)[x] = argb;
}

bool CImage::SavePng(const std::string& path) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // cairo returns a surface object even on failure, and it has to be released as well.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are copied one at a time because cairo's stride may be wider than the image's row.
    for (int y = 0; y < m_height; ++y)
        std::copy_n(Row(y), m_width, reinterpret_cast<std::uint32_t*>(data + y * stride));
    // cairo must be told of pixels written behind its back before it reads the surface again.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

SImageDifference Compare(const CImage& a, const CImage& b, int tolerance) {
    SImageDifference result;
    // Images of different sizes have no matching pixels, so the difference is the greatest
    // possible whatever the tolerance. 10 x 20 against 15 x 5 counts 15 * 20 = 300 pixels.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        result.largest = 255;
        result.pixelsOverTolerance = static_cast<long long>(std::max(a.Width(), b.Width())) *
                                     std::max(a.Height(), b.Height());
        return result;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const std::uint32_t p = a.Row(y)[x];
            const std::uint32_t q = b.Row(y)[x];
            int largest = 0;
            // The four bytes, alpha included, are compared apart and the widest gap stands for the
            // pixel, which counts once at most. 0xFF102030 against 0xFF142030 differs by 4: over a
            // tolerance of 3, but not over 4.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                     static_cast<int>((q >> shift) & 0xFF)));
            result.largest = std::max(result.largest, largest);
            if (largest > tolerance)
                ++result.pixelsOverTolerance;
        }
    }
    return result;
}

CImage CTestDriver::CaptureWindow(HWND hwnd, bool clientOnly) const {
    // Painting runs window procedures, so it comes before the lock; they may destroy or hide the
    // window, which is why it is looked up afterwards.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window || !IsShownLocked(*window))
        return CImage();
    CWindowRecord* topLevel = TopLevelOf(*window);
    const std::shared_ptr<SStore> store = topLevel->store;
    // The area is in store coordinates, where (0, 0) is the top-level's outer top-left corner.
    RECT area;
    if (clientOnly) {
        const POINT origin = ClientOriginInStoreLocked(*window);
        const RECT client = ClientRectInParent(*window);
        area = RECT{origin.x, origin.y, origin.x + (client.right - client.left),
                    origin.y + (client.bottom - client.top)};
    } else {
        // A top-level window's own corner cancels out: (100, 50, 300, 200) becomes (0, 0, 200,
        // 150). A child is shifted by its parent's client origin: with (8, 30), the rectangle (10,
        // 10, 60, 30) becomes (18, 40, 68, 60).
        const POINT parentOrigin = window->IsTopLevel()
                                       ? POINT{-window->rect.left, -window->rect.top}
                                       : ClientOriginInStoreLocked(*window->parent);
        area = RECT{window->rect.left + parentOrigin.x, window->rect.top + parentOrigin.y,
                    window->rect.right + parentOrigin.x, window->rect.bottom + parentOrigin.y};
    }
    CImage image(area.right - area.left, area.bottom - area.top);
    // Without a store the image still has the window's size, but nothing is copied into it.
    if (!store)
        return image;
    // Drawing that cairo still holds back must reach the pixels before they are read directly.
    cairo_surface_flush(store->surface);
    const unsigned char* data = cairo_image_surface_get_data(store->surface);
    const int stride = cairo_image_surface_get_stride(store->surface);
    // Only the part inside the store is copied, yet the image keeps the full size. With area.left
    // at -5, store column 0 lands in image column 5.
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, store->height); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, store->width); ++x)
            image.SetPixel(x - area.left, y - area.top, row[x]);
    }
    return image;
}

} // namespace Tovik::Platform::Win
