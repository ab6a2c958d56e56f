#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/Rectangle.h"

namespace Tovik::Graphics {

class I2DDrawer;
class IDrawSurface;

// Drawing a drawer somewhere else than at the surface's origin. Below full opacity the drawer is
// asked to fade itself first; when it refuses nothing is drawn and the answer is false (the
// caller then fades through a buffer). At full opacity the drawer's own opacity stays as it was.
// The surface's state is left as it was found.

// The part of the drawer's area with its corner at the destination, clipped to the part.
bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Rectangle<double>& part,
              const Geometry::Point<double>& destination, double opacity);
bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DRectangle& part,
              const Core::C2DPoint& destination, double opacity);
// The whole drawer with its origin at the point.
bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DPoint& destination,
            double opacity);

} // namespace Tovik::Graphics
