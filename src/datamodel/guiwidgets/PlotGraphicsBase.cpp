/*
 * Keeps the antialiasing and opacity of the plots' stroke and loads the whole stroke into a
 * surface.
 */
#include "datamodel/guiwidgets/PlotGraphicsBase.h"

#include "graphics/drawing/DrawSurface.h"

namespace Tovik::DataModel::GUIWidgets {

bool CPlotGraphicsBase::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

void CPlotGraphicsBase::SetAntiAliasMode(int mode) {
    if (mode == m_antiAliasMode)
        return;
    m_antiAliasMode = mode;
    if (mode != 0)
        Invalidate();
}

void CPlotGraphicsBase::ApplyStroke(Graphics::IDrawSurface& surface) const {
    surface.SetSourceColor(m_color, m_opacity);
    surface.GetSettings().SetLineWidth(m_lineWidth);
    // 1 is cairo's mode for no antialiasing; the stored mode survives while the flag is off.
    surface.GetSettings().SetAntialias(m_antiAlias ? m_antiAliasMode : 1);
}

} // namespace Tovik::DataModel::GUIWidgets
