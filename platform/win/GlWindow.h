#pragma once

#include "win/Types.h"

#include <cstdint>
#include <memory>

// What the window system keeps and does for OpenGL on its windows; the contexts, pixel formats
// and the WGL-shaped calls are the OpenGL layer's (platform/gl).
//
// A window holds the pixel format set on it, once, and the OpenGL layer's state for it, which
// goes with the window's record. Device contexts are used on the thread that got them, as
// everywhere in the window system.
namespace Tovik::Platform::Win {

// The error of a pixel format that is missing, out of range or set a second time.
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

// A window DC's window as the OpenGL layer sees it.
struct SGlTarget {
    HWND hwnd = nullptr;
    SIZE clientPixels{};         // the client area in physical pixels (the store's)
    int pixelFormat = 0;         // 0: none set yet
    std::shared_ptr<void> state; // what SetWindowPixelFormat recorded with the format
};

// Records a window's pixel format (from 1) and the OpenGL layer's state for it. FALSE with
// ERROR_INVALID_PIXEL_FORMAT when the window has a format already (the first one stays) or the
// format is not positive; FALSE for a dead window.
BOOL SetWindowPixelFormat(HWND hwnd, int format, std::shared_ptr<void> state) noexcept;
// The window of a window DC, its client size, pixel format and state. FALSE for a bad DC.
BOOL GetGlTarget(HDC hdc, SGlTarget* target) noexcept;
// Copies a top-down image of width x height pixels (0x..RRGGBB: the top byte is ignored, a
// window is opaque) to the DC's client area at its origin, through the DC's clip (the viewport
// origin does not move it). Nothing is drawn for an empty image. FALSE for a bad DC.
BOOL DrawOpaquePixels(HDC hdc, const std::uint32_t* pixels, int width, int height) noexcept;

} // namespace Tovik::Platform::Win
