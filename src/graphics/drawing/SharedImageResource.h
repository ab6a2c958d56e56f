#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/Rectangle.h"

namespace Tovik::Graphics {

class ISharedBitmap;

// A drawable image of the graphic resources (a cached bitmap or an SVG image), as the image
// widgets and image catalogs draw, hit-test and scale it. The resource holds its share of the
// cached pixels; the caller that made it deletes it. GUI thread of the widget that shows it.
class ISharedImageResource : public virtual I2DDrawer {
public:
    // In logical pixels.
    virtual Core::C2DSize GetSize() const = 0;
    // A new bitmap handle for drawing the image at that device scale (owned by the caller), or
    // null.
    virtual ISharedBitmap* GetScaledBitmap(double displayScale) = 0;
    virtual bool IsTransparent() = 0;
    // Repeats the edge pixels where the filter reads past them (drawing under a non-uniform
    // scale).
    virtual void SetExtendEdges(bool extend) = 0;
    // The identity of the image shown: two resources show the same image when these are equal.
    virtual const void* GetNativeImage() const = 0;
    ~ISharedImageResource() override = default;
};

// Draws the part of the drawer's area at the destination: the state is saved, the part's origin
// moved to the destination, the clip cut to the part, the drawer drawn, the state restored. An
// opacity below 1 is first offered to the drawer; when it refuses, nothing is drawn and the
// result is false (the caller then fades it through a buffer).
bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Rectangle<double>& part,
              const Geometry::Point<double>& destination, double opacity);
bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DRectangle& part,
              const Core::C2DPoint& destination, double opacity);
// The whole drawer at the destination, with the same opacity rule.
bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Point<double>& destination,
            double opacity);
bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DPoint& destination,
            double opacity);

} // namespace Tovik::Graphics
