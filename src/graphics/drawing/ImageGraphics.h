#pragma once

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"
#include "graphics/drawing/SharedImageResource.h"

namespace Tovik::Graphics {

// Stands for the absence of an image: no size, draws nothing, never hit, transparent, no bitmap
// at any scale, no identity.
class CEmptyResource : public ISharedImageResource {
public:
    void Draw(IDrawSurface&) override {}
    bool HitTest(const Core::C2DPoint&) override { return false; }
    bool SetOpacity(double) override { return true; }
    Core::C2DSize GetSize() const override { return {}; }
    ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return true; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return nullptr; }
};

// Shows one image inside its rectangle: at the image's own size (optionally stretched along
// either axis), repeated as tiles from the top-left corner, or stretched to fill. Repeated and
// stretched images are first rendered into an off-screen buffer at the device resolution, which
// is kept until the image, the mode, the size or the display scale changes, so that a repaint
// only copies it. At fractional display scales the chosen edges can be snapped to device pixels.
// Owns its image and mouse mask. GUI thread only.
class CImageGraphics : public C2DGraphicsBase {
public:
    enum EDrawMode { kDrawNormal = 0, kDrawRepeat = 1, kDrawStretch = 2 };
    // Edge bits of the pixel alignment.
    enum EEdge { kEdgeTop = 1, kEdgeLeft = 2, kEdgeBottom = 4, kEdgeRight = 8 };

    CImageGraphics();

    // Takes both (null image: none; the mask may be null). Redrawing is left to the caller.
    void SetImage(ISharedImageResource* image, I2DDrawer* mask);
    int GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(int mode);
    void SetStretchHorizontally(bool stretch);
    void SetStretchVertically(bool stretch);
    void SetPixelAlignment(int edges);

    Core::C2DSize GetImageSize() const { return m_catalog.GetImageSize(0); }
    void FitSizeToImage();

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // Repeated and stretched images fade themselves; an image at its own size is faded only when
    // the image can do it.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    void SetScale(double) override {}

private:
    void DrawNormal(IDrawSurface& surface, const Geometry::Rectangle<double>& r);
    void DrawRepeated(IDrawSurface& surface, Geometry::Rectangle<double> r);
    void DrawStretched(IDrawSurface& surface, const Geometry::Rectangle<double>& r);
    void DrawStretchedUnbuffered(IDrawSurface& surface, const Geometry::Rectangle<double>& r);
    void DrawRepeatedUnbuffered(IDrawSurface& surface, Geometry::Rectangle<double> r, double scale);
    // Paints the source over the area (stretched along the stretched sides), one source pixel
    // covering (unitsX, unitsY) of the graphics' units.
    void PaintTiles(IDrawSurface& surface, Geometry::Rectangle<double> r, const IBitmap& source,
                    int extend, double unitsX, double unitsY);
    // The buffer of the image repeated over the graphics' size at that device scale.
    const IBitmap& GetTileBuffer(double scale);
    // The buffer of the image stretched over the graphics' size at that device scale.
    const IBitmap& GetStretchBuffer(double scaleX, double scaleY);
    // Resizes the buffer when needed; a resized buffer must be redrawn.
    void ResizeBuffer(const Core::C2DSize& size);

    CImageCatalog m_catalog{1};
    int m_drawMode = kDrawNormal;
    CDIBBitmap m_buffer{Core::C2DSize(), 32};
    bool m_bufferDirty = false;
    double m_bufferScale = 0.0;
    double m_opacity = 1.0;
    int m_pixelAlignment = 0;
    bool m_stretchHorizontally = false;
    bool m_stretchVertically = false;
};

} // namespace Tovik::Graphics
