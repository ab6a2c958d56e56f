/*
 * Draws a drawer's image, whole or only a part of it, at a point of a surface by shifting the
 * surface's transform. The opacity is settled first, so a refusal returns false before the surface
 * is touched. The Core overloads convert to doubles and forward.
 */
#include "graphics/drawing/SharedImageResource.h"

#include "graphics/drawing/DrawSurface.h"

namespace Tovik::Graphics {

namespace {

// Offers an opacity below 1 to the drawer; false when the drawer cannot apply it.
bool AcceptsOpacity(I2DDrawer& drawer, double opacity) {
    // At 1 or more, SetOpacity is not called at all.
    return opacity >= 1 || drawer.SetOpacity(opacity);
}

} // namespace

bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Rectangle<double>& part,
              const Geometry::Point<double>& destination, double opacity) {
    if (!AcceptsOpacity(drawer, opacity))
        return false;
    surface.SaveState();
    // The two shifts add up: with part.x 30 and destination.x 100 the drawing moves by 70, so its
    // x of 30 lands on 100.
    surface.GetTransform().Translate(destination.x, destination.y);
    surface.GetTransform().Translate(-part.x, -part.y);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // Given in the drawer's own coordinates, as the shift is already in the transform.
    path.Rectangle(part.x, part.y, part.width, part.height);
    surface.ClipWithPath();
    // The path is the surface's own, so the clip's rectangle would otherwise still be in it when
    // the drawer starts.
    path.Clear();
    drawer.Draw(surface);
    surface.RestoreState();
    return true;
}

bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DRectangle& part,
              const Core::C2DPoint& destination, double opacity) {
    return DrawPart(drawer, surface,
                    Geometry::Rectangle<double>(part.x, part.y, part.width, part.height),
                    Geometry::Point<double>(destination.x, destination.y), opacity);
}

bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Point<double>& destination,
            double opacity) {
    if (!AcceptsOpacity(drawer, opacity))
        return false;
    surface.SaveState();
    surface.GetTransform().Translate(destination.x, destination.y);
    drawer.Draw(surface);
    surface.RestoreState();
    return true;
}

bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DPoint& destination,
            double opacity) {
    return DrawAt(drawer, surface, Geometry::Point<double>(destination.x, destination.y), opacity);
}

} // namespace Tovik::Graphics
