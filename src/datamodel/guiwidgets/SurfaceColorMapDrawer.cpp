#include "datamodel/guiwidgets/SurfaceColorMapDrawer.h"

#include "datamodel/controls/SurfaceViewer.h"
#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "graphics/drawing/DrawSurface.h"

namespace Tovik::DataModel::GUIWidgets {

CGUISurfaceColorMapDrawer::CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer)
    : CColorMapGraphicsBase(viewer.GetXConfig(), viewer.GetYConfig(), viewer.GetZoomChangedEvent())
    , m_viewer(viewer)
    , m_redrawCommand(this, &CGUISurfaceColorMapDrawer::Redraw) {
    m_viewer.GetChangedEvent().AddListener(&m_redrawCommand);
}

CGUISurfaceColorMapDrawer::~CGUISurfaceColorMapDrawer() {
    m_viewer.GetChangedEvent().RemoveListener(&m_redrawCommand);
}

void CGUISurfaceColorMapDrawer::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    Invalidate();
}

// Each axis is sampled along the side it runs on, so that a vertical map of a wide widget keeps
// one sample per pixel in both directions.
Core::C2DSize CGUISurfaceColorMapDrawer::GetGridSize() const {
    const Core::C2DSize size = GetSize();
    const bool vertical = m_orientation == 1;
    const double rate = GetSampleRate();
    int xSamples = AxisSampleCount(m_viewer.GetXConfig().GetVisiblePositionsCount(),
                                   vertical ? size.height : size.width, rate);
    int ySamples = AxisSampleCount(m_viewer.GetYConfig().GetVisiblePositionsCount(),
                                   vertical ? size.width : size.height, rate);
    BoundGridSamples(xSamples, ySamples);
    return vertical ? Core::C2DSize(ySamples, xSamples) : Core::C2DSize(xSamples, ySamples);
}

bool CGUISurfaceColorMapDrawer::IsTransparent() {
    const Core::C2DSize grid = GetGridSize();
    return grid.width < 1 || grid.height < 1 || OpacityToAlpha(GetOpacity()) < 255;
}

void CGUISurfaceColorMapDrawer::Draw(Graphics::IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    Core::C2DSize grid = GetGridSize();
    FitGridToCachedTotal(grid.width, grid.height);
    std::uint32_t* pixels = PrepareColorMapBitmap(m_bitmap, grid.width, grid.height);
    if (!pixels)
        return;
    const std::uint32_t alpha = OpacityToAlpha(GetOpacity());
    const bool vertical = m_orientation == 1;
    for (int row = 0; row < grid.height; ++row) {
        // The bottom row is v = 0.
        const double v = SamplePosition(grid.height - 1 - row, grid.height);
        std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(row) * grid.width;
        for (int column = 0; column < grid.width; ++column) {
            const double u = SamplePosition(column, grid.width);
            const double z = vertical ? m_viewer.EvaluatePosition(v, u, true)
                                      : m_viewer.EvaluatePosition(u, v, true);
            line[column] = ColorRangePixel(GetColorRange(), z, alpha);
        }
    }
    surface.GetSettings().SetAntialias(4);
    // The edges repeat their own samples: the bitmap holds exactly the grid, so nothing beyond it
    // fades or bleeds into the map.
    surface.DrawBitmapScaled(m_bitmap, Core::C2DRectangle(0, 0, grid.width, grid.height),
                             Core::C2DRectangle(0, 0, size.width, size.height), GetStretchFilter(),
                             1.0, true);
}

} // namespace Tovik::DataModel::GUIWidgets
