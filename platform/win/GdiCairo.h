#pragma once

// The bridge between device contexts and cairo: the only public header that includes cairo.h.
//
// Surfaces made here belong to the caller (cairo_surface_destroy) and to the thread that owns
// the device context. They never reach outside the memory they draw on.

#include "win/Types.h"

#include <cairo.h>

namespace Tovik::Platform::Win {

// An image surface over the DC's target with user (0, 0) at the DC's device origin. For a window
// DC: over the part of the client area that lies inside its top-level window's store (no copy;
// the data pointer, size and stride stay within the store), the device offset placing user
// (0, 0) at the client origin; an empty part gives a 0 x 0 surface. Null for a bad DC.
cairo_surface_t* CreateCairoSurfaceForDC(HDC hdc) noexcept;
// Intersects the context's clip with the DC's system clip (visible region, and the paint region
// for a BeginPaint DC), in the DC's device coordinates.
void ApplyDCSystemClip(HDC hdc, cairo_t* cairo) noexcept;
// The DC a bridge surface was made for; null for any other surface or once the DC is released.
HDC GetDCOfCairoSurface(cairo_surface_t* surface) noexcept;
// A new reference to the font's cairo face (cairo_font_face_destroy), the face the window system
// measures and draws the font with; null for anything but a live font. The size is the caller's
// to set.
cairo_font_face_t* CreateCairoFontFace(HFONT font) noexcept;

} // namespace Tovik::Platform::Win
