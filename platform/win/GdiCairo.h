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
// (0, 0) at the client origin; an empty part gives a 0 x 0 surface. For a memory DC: over the
// selected bitmap's memory for a top-down 32-bit DIB section or a device-dependent bitmap, else
// over the bitmap's shadow (below). The surface keeps the bitmap's memory alive. Null for a bad
// DC and for the screen DC.
cairo_surface_t* CreateCairoSurfaceForDC(HDC hdc) noexcept;
// For a DIB section without a DC: an ARGB32 surface over a top-down 32-bit section's memory, a
// top-down ARGB32 shadow of a bottom-up 32-bit section, an A1 shadow of a 1-bit section; null
// for other bitmaps.
cairo_surface_t* CreateCairoSurfaceForBitmapBits(HBITMAP bitmap) noexcept;
// An ARGB32 surface sharing a top-down 32-bit DIB section's memory; null for any other bitmap.
cairo_surface_t* GetDIBSectionSurface(HBITMAP bitmap) noexcept;
//
// Shadows: cairo never draws on Windows memory that it would read differently. 1-bit sections
// (leftmost pixel in the most significant bit, where cairo's A1 takes the least) get an A1 shadow
// with the bits reversed each way; bottom-up 32-bit sections an ARGB32 shadow whose rows run
// top-down; 8- and 16-bit sections selected into a DC an ARGB32 shadow, 24-bit ones an RGB24
// shadow (no alpha, as their memory). A bitmap has one shadow, filled from its memory when made.
// What cairo draws into it reaches the memory at the write-back points: the last reference of a
// surface over it going, SelectObject taking the bitmap out of its DC, DeleteDC, BitBlt, GetPixel
// and SetPixel on the bitmap, GetObject of it and GdiFlush. A write-back converts the union of
// the DC's clip boxes seen at each bridge call and clip change since the last one (the whole
// bitmap for a bitmap-based surface); while surfaces over the shadow live, what they drew on
// stays pending, so drawing after a write-back is not lost. Code that reads DIB memory while
// cairo draws on it calls GdiFlush first, as with GDI's own batching. Code that writes DIB memory
// directly does so while no surface is drawing.
// Deviation, invisible to callers: a 24-bit bitmap whose memory's address was never given out
// (CreateDIBSection without bits, no GetObject) keeps its shadow for its life and its pixels in
// it: selecting it, drawing on it and blitting from it convert nothing, and its memory is
// written only when GetObject hands the address out (from then on it is written back at every
// write-back point) or when GetPixel, SetPixel or BitBlt onto it use it.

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
