#include "graphics/drawing/ColorDrawer.h"

#include "graphics/drawing/DrawSurface.h"

namespace Tovik::Graphics {

void CColorDrawer::SetColor(const Core::CColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

void CColorDrawer::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    surface.SetSourceColor(m_color, m_opacity);
    surface.FillRectangle(Core::C2DRectangle(0, 0, size.width, size.height));
}

bool CColorDrawer::HitTest(const Core::C2DPoint&) {
    return m_hitTestable;
}

bool CColorDrawer::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

void C2DRectangleGraphics::SetColor(const Core::CColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

void C2DRectangleGraphics::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    if (size.width == 0 && size.height == 0)
        return;
    surface.SetSourceColor(m_color, m_opacity);
    surface.GetSettings().SetLineWidth(1.0);
    surface.StrokeRectangle(Core::C2DRectangle(0, 0, size.width, size.height));
}

bool C2DRectangleGraphics::HitTest(const Core::C2DPoint&) {
    return false;
}

bool C2DRectangleGraphics::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

} // namespace Tovik::Graphics
