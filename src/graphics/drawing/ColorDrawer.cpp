/*
 * Draws a plain fill and a one-pixel outline in a single colour. Both size themselves from GetSize
 * at draw time and put the shared colour and opacity on the surface through SelectColor before
 * drawing.
 */
#include "graphics/drawing/ColorDrawer.h"

#include "graphics/drawing/DrawSurface.h"

namespace Tovik::Graphics {

void CColoredGraphicsBase::SetColor(const Core::CColor& color) {
    // Setting the colour already held returns before Invalidate, so repeating it asks for no
    // redraw.
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

bool CColoredGraphicsBase::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

void CColoredGraphicsBase::SelectColor(IDrawSurface& surface) const {
    surface.SetSourceColor(m_color, m_opacity);
}

void CColorDrawer::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    SelectColor(surface);
    surface.FillRectangle(Core::C2DRectangle(0, 0, size.width, size.height));
}

bool CColorDrawer::HitTest(const Core::C2DPoint&) {
    return m_hitTestable;
}

void C2DRectangleGraphics::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    // Only an area empty in both directions is skipped; one of 0 by 10 still reaches
    // StrokeRectangle.
    if (size.width == 0 && size.height == 0)
        return;
    SelectColor(surface);
    surface.GetSettings().SetLineWidth(1.0);
    surface.StrokeRectangle(Core::C2DRectangle(0, 0, size.width, size.height));
}

bool C2DRectangleGraphics::HitTest(const Core::C2DPoint&) {
    return false;
}

} // namespace Tovik::Graphics
