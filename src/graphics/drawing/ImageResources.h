#pragma once

#include "core/CharString.h"
#include "core/RefCountItem.h"
#include "graphics/drawing/SharedImageResource.h"

#include <memory>

namespace Tovik::Graphics {

class IConstSVGImage;
class IGraphicResourcesManager;

// A cached SVG image shared by the cache and the resources drawing it.
using SVGImageItem = Core::IRefCountItem<const IConstSVGImage&>;

// Draws a cached bitmap. To spare the surface a rescale at every paint, it keeps a device
// bitmap at the exact device size of the last paint, taken from its manager's cache (so that
// every resource of the same image at the same device scale shares it). Owns its bitmap handles;
// the manager (which may be null) must outlive it. GUI thread of its widget.
class CSharedBitmapResource : public ISharedImageResource {
public:
    // Takes the bitmap handle. The name is the bitmap's cache name, the load scale the scale it
    // was obtained at; drawScale is applied when drawing.
    CSharedBitmapResource(ISharedBitmap* bitmap, double drawScale, bool hasAlpha,
                          IGraphicResourcesManager* manager, const char* name,
                          double loadScale = 1.0, bool fromMaskCache = false);
    ~CSharedBitmapResource() override;

    CSharedBitmapResource(const CSharedBitmapResource&) = delete;
    CSharedBitmapResource& operator=(const CSharedBitmapResource&) = delete;

    void Draw(IDrawSurface& surface) override;
    // The bitmap pixel under the point (divided by the draw scale) is brighter than 20 % grey.
    bool HitTest(const Core::C2DPoint& point) override;
    // Draws with that opacity itself.
    bool SetOpacity(double opacity) override;

    Core::C2DSize GetSize() const override;
    ISharedBitmap* GetScaledBitmap(double displayScale) override;
    bool IsTransparent() override { return m_hasAlpha; }
    void SetExtendEdges(bool extend) override { m_extendEdges = extend; }
    const void* GetNativeImage() const override;

private:
    bool m_fromMaskCache;
    double m_loadScale;
    std::unique_ptr<ISharedBitmap> m_bitmap;
    double m_drawScale;
    bool m_hasAlpha;
    IGraphicResourcesManager* m_manager;
    Core::CCharString m_name;
    std::unique_ptr<ISharedBitmap> m_deviceBitmap;
    Core::C2DSize m_deviceSize;
    double m_opacity = 1.0;
    bool m_extendEdges = false;
};

// Draws an SVG image at its size (the SVG's natural size times the scale): the image's drawing
// at the device size, made once and blitted at every paint. Hit tests and the transparency
// answer come from the drawing at the resource's size, copied on first need.
// Opacity is left to the caller. Holds one reference to the SVG item; the manager (which may be
// null) must outlive it. GUI thread of its widget.
class CSharedSVGResource : public ISharedImageResource {
public:
    // Takes the item reference.
    CSharedSVGResource(SVGImageItem* item, double scale, IGraphicResourcesManager* manager,
                       const char* name);
    ~CSharedSVGResource() override;

    CSharedSVGResource(const CSharedSVGResource&) = delete;
    CSharedSVGResource& operator=(const CSharedSVGResource&) = delete;

    // The caller saves and restores the surface's state around it.
    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;

    Core::C2DSize GetSize() const override { return m_size; }
    ISharedBitmap* GetScaledBitmap(double displayScale) override;
    bool IsTransparent() override;
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override;

    // Has the image drawn at the resource's size (kept for its paints); false when the drawing
    // was refused or ran out of time.
    bool DrawAtItsSize();

private:
    void MakeHitTestBitmap();

    SVGImageItem* m_item;
    double m_scale;
    Core::C2DSize m_size;
    double m_hitTestScale = 1.0;
    bool m_transparent = true;
    bool m_hitTestTried = false;
    std::unique_ptr<ISharedBitmap> m_hitTestBitmap;
    IGraphicResourcesManager* m_manager;
    Core::CCharString m_name;
};

} // namespace Tovik::Graphics
