// The window system's side of OpenGL: per-window pixel formats and presenting rendered pixels.
#include "win/GlWindow.h"

#include "win/Errors.h"
#include "win/impl/Paint.h"

#include <algorithm>

namespace Tovik::Platform::Win {

using namespace Impl;

// Records an OpenGL pixel format and its shared state on a window, hands both back with the client
// size to a caller holding a DC, and paints finished 32-bit pixels through that DC's cairo
// context. Each function takes the desktop mutex and looks its handle up afresh. A format must be
// positive and is accepted only while the window has none: a second call fails, even with the same
// number, and the first format and state stay.
BOOL SetWindowPixelFormat(HWND hwnd, int format, std::shared_ptr<void> state) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return FALSE;
    if (format <= 0 || window->pixelFormat != 0) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    window->pixelFormat = format;
    window->glState = std::move(state);
    return TRUE;
}

BOOL GetGlTarget(HDC hdc, SGlTarget* target) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    CWindowRecord* window = dc ? FindWindowForOutputLocked(dc->hwnd, target) : nullptr;
    if (!window)
        return FALSE;
    const RECT client = ClientRectInParent(*window);
    target->hwnd = window->handle;
    // An inverted client rectangle counts as empty: left 10 and right 4 give a width of 0, not -6.
    target->clientPixels = {std::max<LONG>(0, client.right - client.left),
                            std::max<LONG>(0, client.bottom - client.top)};
    target->pixelFormat = window->pixelFormat;
    target->state = window->glState;
    return TRUE;
}

BOOL DrawOpaquePixels(HDC hdc, const std::uint32_t* pixels, int width, int height) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return FALSE;
    if (!pixels || width <= 0 || height <= 0)
        return TRUE;
    // cairo only reads the image; RGB24 ignores the top byte and paints opaque pixels.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_RGB24,
        width, height, width * 4);
    cairo_save(dc->cairo); // keeps the DC's clip, which is its effective clip
    cairo_set_operator(dc->cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(dc->cairo, image, 0, 0);
    cairo_rectangle(dc->cairo, 0, 0, width, height);
    cairo_fill(dc->cairo);
    // Restoring also drops the context's reference to the image, so after the destroy below cairo
    // no longer points at the caller's pixels.
    cairo_restore(dc->cairo);
    cairo_surface_flush(dc->surface);
    cairo_surface_destroy(image);
    return TRUE;
}

} // namespace Tovik::Platform::Win
