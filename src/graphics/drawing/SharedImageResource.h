#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/IntegerGeometry.h"

namespace Tovik::Graphics {

class ISharedBitmap;

// An image of the graphic resources (a bitmap or an SVG image) that draws itself at its origin.
// Whoever holds one owns it and deletes it through I2DDrawer; the pixels behind it are shared
// with the resources' cache. GUI thread only.
class ISharedImageResource : public virtual I2DDrawer {
public:
    // In logical pixels.
    virtual Core::C2DSize GetSize() const = 0;
    // The image rendered for drawing at that device scale, owned by the caller; null when it has
    // none.
    virtual ISharedBitmap* GetScaledBitmap(double displayScale) = 0;
    virtual bool IsTransparent() = 0;
    // Set while the image is drawn under a non-uniform scale, so that its edge pixels repeat
    // rather than fade.
    virtual void SetExtendEdges(bool extend) = 0;
    // What the image is drawn from (a native bitmap, an SVG image): two resources that answer the
    // same value show the same image.
    virtual const void* GetNativeImage() const = 0;
    ~ISharedImageResource() override = default;
};

} // namespace Tovik::Graphics
