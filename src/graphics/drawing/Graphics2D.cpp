/*
 * Supplies default behaviour for drawable graphics, which report size changes and redraw requests
 * through notifications, and an empty graphic that paints nothing but can still take mouse hits.
 */
#include "graphics/drawing/Graphics2D.h"

#include "datamodel/info/ActionInfo.h"
#include "graphics/drawing/DrawSurface.h"

namespace Tovik::Graphics {

void C2DGraphicsBase::SetSize(const Core::C2DSize& size) {
    if (size == m_size)
        return;
    // Negative sides are stored as 0, so (-5, 10) becomes (0, 10). The size is stored before
    // notifying, so listeners that read it get the new one.
    m_size = Core::C2DSize(size.width < 0 ? 0 : size.width, size.height < 0 ? 0 : size.height);
    m_sizeChanged.Notify();
}

bool C2DGraphicsBase::SetOpacity(double) {
    return false;
}

void C2DGraphicsBase::ClipOutOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& origin,
                                        const Core::C2DRectangle& clip) {
    if (IsTransparent())
        return;
    // With origin (10, 10), size 100 by 50 and a clip of 60 by 60 at (0, 0), the area clipped out
    // is 50 by 50 at (10, 10).
    const Core::C2DRectangle covered =
        Core::C2DRectangle::Intersection(Core::C2DRectangle(origin, m_size), clip);
    if (covered.width < 1 || covered.height < 1)
        return;
    surface.ClipOutRectangle(covered);
}

void C2DGraphicsBase::SetScale(double) {}

void C2DGraphicsBase::Invalidate() {
    m_redrawRequest.Notify(Core::C2DRectangle(0, 0, m_size.width, m_size.height));
}

void C2DEmptyGraphics::Draw(IDrawSurface&) {}

bool C2DEmptyGraphics::HitTest(const Core::C2DPoint& point) {
    const Core::C2DSize size = GetSize();
    return m_mouseSensitive && point.x >= 0 && point.x < size.width && point.y >= 0 &&
           point.y < size.height;
}

bool C2DEmptyGraphics::SetOpacity(double) {
    return true;
}

namespace {

// Owned action icons are graphics: they go through the virtual destructor.
void DeleteActionIcon(const I2DGraphics* icon) {
    delete icon;
}

// The constant exists for its initialiser, which installs the deleter during static
// initialisation.
const bool s_actionIconDeleterInstalled = [] {
    DataModel::Objects::SetActionIconDeleter(&DeleteActionIcon);
    return true;
}();

} // namespace

} // namespace Tovik::Graphics
