#include "datamodel/guiwidgets/SurfaceColorMapDrawer.h"

#include "datamodel/controls/SurfaceViewer.h"
#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

namespace {

struct SSampleSpan {
    int first;
    int end;
};

// The samples [first, end) of count that the part of the side from start over extent (in the
// graphics' units, clip extents) shows once the bitmap is stretched over length: those under it
// and, on each side, as many as the widest stretch filter reads around a pixel (three source
// pixels of its width when shrinking, two when enlarging), so that the picture inside the clip
// is the one a whole grid gives.
SSampleSpan VisibleSamples(double start, double extent, int length, int count) {
    if (length <= 0 || !std::isfinite(start) || !std::isfinite(extent))
        return {0, count};
    const double perPixel = static_cast<double>(count) / length;
    const double margin = 3.0 * std::ceil(perPixel) + 2.0;
    const double first = std::floor(start * perPixel) - margin;
    const double end = std::ceil((start + extent) * perPixel) + margin;
    return {static_cast<int>(std::clamp(first, 0.0, static_cast<double>(count))),
            static_cast<int>(std::clamp(end, 0.0, static_cast<double>(count)))};
}

} // namespace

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
    // The bitmap is filled anew on each paint: only the samples the clip shows are evaluated (a
    // map laid out past its window, or a paint of a small part of it, would otherwise evaluate the
    // whole grid each time). The others keep what they held and are never seen.
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    const SSampleSpan columns = VisibleSamples(clip.x, clip.width, size.width, grid.width);
    const SSampleSpan rows = VisibleSamples(clip.y, clip.height, size.height, grid.height);
    for (int row = rows.first; row < rows.end; ++row) {
        // The bottom row is v = 0.
        const double v = SamplePosition(grid.height - 1 - row, grid.height);
        std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(row) * grid.width;
        for (int column = columns.first; column < columns.end; ++column) {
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
