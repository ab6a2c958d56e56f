/*
 * Draws a drawer at a destination by shifting the surface's transform, clipped first when a part
 * is asked for. Opacity is settled before the surface is touched, so a refusal returns with no
 * saved state to undo.
 */
#include "graphics/drawing/DrawerDrawing.h"

#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::Graphics {

namespace {

bool AcceptsOpacity(I2DDrawer& drawer, double opacity) {
    return opacity >= 1.0 || drawer.SetOpacity(opacity);
}

} // namespace

bool DrawPart(I2DDrawer& drawer, IDrawSurface& surface, const Geometry::Rectangle<double>& part,
              const Geometry::Point<double>& destination, double opacity) {
    if (!AcceptsOpacity(drawer, opacity))
        return false;
    surface.SaveState();
    IDrawTransform& transform = surface.GetTransform();
    transform.Translate(destination.x, destination.y);
    // Together the two shifts put the part's corner on the destination: with part.x 10 and
    // destination.x 50, the drawer's x 10 lands at 50 - 10 + 10 = 50.
    transform.Translate(-part.x, -part.y);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // Given in the drawer's own coordinates, since the transform is already in place.
    path.Rectangle(part.x, part.y, part.width, part.height);
    surface.ClipWithPath();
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

bool DrawAt(I2DDrawer& drawer, IDrawSurface& surface, const Core::C2DPoint& destination,
            double opacity) {
    if (!AcceptsOpacity(drawer, opacity))
        return false;
    surface.SaveState();
    surface.GetTransform().Translate(destination.x, destination.y);
    drawer.Draw(surface);
    surface.RestoreState();
    return true;
}

} // namespace Tovik::Graphics
