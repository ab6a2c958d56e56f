#pragma once

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

struct _cairo_surface;

namespace Tovik::Graphics {

class IBitmap;

// The glue between cairo drawings and the window system's device contexts, bitmaps and regions.
// Everything here runs on the thread that paints and owns the DCs it is given; created objects
// belong to the caller (cairo references to release, surfaces and bitmaps to delete).
//
// Painting native content into a cairo drawing: take the surface's DC (kDeviceContextInterfaceID;
// stop without one); IDrawSurface::Flush; SaveDCState; when the surface answers its cairo context,
// OffsetDCToCairoOrigin then ApplyCairoClipToDC; paint into the DC; RestoreLastSavedDC;
// IDrawSurface::MarkDirty. Painting a window: CreateAdaptedDrawSurface on the paint DC, draw,
// Detach, delete.

// A surface drawing on a device context, which it gives back when drawing ends.
class IAdaptedDrawSurface : public virtual IDrawSurface {
public:
    // Flushes, ends drawing and returns the DC (null after an earlier Detach). Afterwards the
    // surface may only be deleted.
    virtual Platform::Win::HDC Detach() = 0;
};

class CAdaptedCairoSurface : public CairoDrawSurface, public virtual IAdaptedDrawSurface {
public:
    CAdaptedCairoSurface(_cairo* cairo, Platform::Win::HDC hdc);
    ~CAdaptedCairoSurface() override;

    Platform::Win::HDC Detach() override;

private:
    Platform::Win::HDC m_hdc;
};

// Null for a null DC or when no cairo context can be made.
IAdaptedDrawSurface* CreateAdaptedDrawSurface(Platform::Win::HDC hdc);
// A context whose user origin is the DC's viewport origin, clipped to the DC's system and
// application clip; the DC is left with its viewport origin at (0, 0). Null on failure.
_cairo* CreateCairoContextForDC(Platform::Win::HDC hdc);
// A cairo surface over the bitmap that also carries a device context for it (drawing), or
// without one (patterns, PNG writing); null when none can be made.
_cairo_surface* CreateCairoSurfaceForDrawing(const IBitmap& bitmap);
_cairo_surface* CreateCairoSurfaceForBitmap(const IBitmap& bitmap);
_cairo_surface* CreateCairoSurfaceForHandle(Platform::Win::HBITMAP bitmap);
// A drawing surface on a context over the cairo surface, whose reference it takes; null for a
// null surface or when no context can be made.
IDrawSurface* CreateDrawSurfaceOn(_cairo_surface* surface);
// The DC of the context's target, or null.
Platform::Win::HDC GetCairoTargetDC(_cairo* cairo);
// A bitmap viewing the target's pixels (not owning a DIB section someone selected), or null.
IBitmap* CreateBitmapForCairoTarget(_cairo* cairo);
// Makes the DC's clip cairo's clip, in the DC's coordinates (scale only: the viewport origin
// carries the translation).
void ApplyCairoClipToDC(_cairo* cairo, Platform::Win::HDC hdc);
// Offsets the DC's viewport origin by cairo's current translation, so that the DC's (0, 0) is
// cairo's user origin.
void OffsetDCToCairoOrigin(_cairo* cairo, Platform::Win::HDC hdc);
// Intersects cairo's clip with the DC's application clip region, when it has one.
void CopyDCClipToCairo(Platform::Win::HDC hdc, _cairo* cairo);
// Intersects cairo's clip with the region's rectangles; an empty region changes nothing.
void ClipCairoToRegion(Platform::Win::HRGN region, _cairo* cairo);

// A top-down DIB section read from a BMP file, or null: 32-bit files premultiplied (the flag, when
// given, says true), 24-bit ones made 32-bit opaque, other depths as stored (flag false).
Platform::Win::HBITMAP LoadBitmapFile(const char* path, bool* hasTransparency);
// A 24-bit bitmap becomes a new opaque 32-bit top-down section (the old one is deleted); any
// other bitmap comes back unchanged.
Platform::Win::HBITMAP ConvertTo32BitDIB(Platform::Win::HBITMAP bitmap);
// The DIB section with pixel memory selected into the DC, or null.
Platform::Win::HBITMAP GetSelectedDIBSection(Platform::Win::HDC hdc);
void BlitBitmap(Platform::Win::HDC hdc, Platform::Win::HBITMAP bitmap, const Core::C2DPoint& source,
                const Core::C2DPoint& destination, const Core::C2DSize& size);
void ReleaseOrDeleteDC(Platform::Win::HDC hdc);
Core::C2DPoint GetViewportOrigin(Platform::Win::HDC hdc);
void OffsetViewportOrigin(Platform::Win::HDC hdc, int dx, int dy);
void IntersectClipRectangle(Platform::Win::HDC hdc, const Core::C2DRectangle& rectangle);
bool IsRegionEmpty(Platform::Win::HRGN region);
void DeleteGdiObject(Platform::Win::HGDIOBJ object);
void SaveDCState(Platform::Win::HDC hdc);
void RestoreLastSavedDC(Platform::Win::HDC hdc);
bool IsWindows7OrLater();

// Makes sure, once per process and safely against concurrent first use, that cairo's global
// locks are set up. Nothing is registered for exit: the window system and the process-wide
// managers hold cairo objects until the process ends.
void EnsureCairoInitialised();

} // namespace Tovik::Graphics
