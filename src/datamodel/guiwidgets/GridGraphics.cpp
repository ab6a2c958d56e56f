/*
 * Draws a grid behind two parameter axes: main lines one position step apart, optional
 * subdivisions between them, and a line at each axis's default position. Draw turns each viewer
 * configuration and the widget's size into an SAxis, and DrawAxis walks that outwards from the
 * origin, asking SubdivOffsets once for the offsets it repeats at each main line. Changes of a
 * configuration lead to Redraw, while changes of size or zoom lead to NotifyExtraPixels. The two
 * configurations are borrowed and must outlive this object, whose destructor still removes its
 * listeners from them.
 */
#include "datamodel/guiwidgets/GridGraphics.h"

#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/AxisPixelWalk.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tovik::DataModel::GUIWidgets {

// One axis in pixel indices q along growing positions: a column for x, the row H - 1 - q for y.
struct CGridGraphics::SAxis : SAxisPixelWalk {
    bool horizontalLines; // the y axis
    int length;           // pixels along the axis
    int across;           // pixels across it
    int subdivs;

    // The distinct offsets of the subdivisions from a main line, smallest first. When the
    // subdivisions are closer than a pixel they cover every pixel between their first and last.
    std::vector<std::int64_t> SubdivOffsets() const {
        std::vector<std::int64_t> offsets;
        if (subdivs <= 0)
            return offsets;
        // The gap between two main lines is cut into subdivs + 1 parts, and i counts the parts
        // from the main line.
        const auto offset = [this](int i) {
            return Pixel(static_cast<float>(i) * step / static_cast<float>(subdivs + 1.0));
        };
        if (step * scale / (subdivs + 1.0) <= 1.0) {
            const std::int64_t last = std::min<std::int64_t>(offset(subdivs), length);
            for (std::int64_t d = offset(1); d <= last; ++d)
                offsets.push_back(d);
            return offsets;
        }
        for (int i = 1; i <= subdivs; ++i) {
            const std::int64_t d = offset(i);
            // The offsets grow with i, so comparing with the last one is enough to drop a pixel
            // that two subdivisions share.
            if (offsets.empty() || offsets.back() != d)
                offsets.push_back(d);
        }
        return offsets;
    }
};

CGridGraphics::CGridGraphics(Controls::IParamViewerConfig& xConfig,
                             Controls::IParamViewerConfig& yConfig)
    : m_xConfig(xConfig)
    , m_yConfig(yConfig)
    , m_extraPixelsCommand(this, &CGridGraphics::NotifyExtraPixels)
    , m_redrawCommand(this, &CGridGraphics::Redraw) {
    m_xConfig.GetChangedEvent().AddListener(&m_redrawCommand);
    m_yConfig.GetChangedEvent().AddListener(&m_redrawCommand);
    GetSizeChangedEvent().AddListener(&m_extraPixelsCommand);
    m_xConfig.GetZoomChangedEvent().AddListener(&m_extraPixelsCommand);
    m_yConfig.GetZoomChangedEvent().AddListener(&m_extraPixelsCommand);
}

CGridGraphics::~CGridGraphics() {
    m_yConfig.GetZoomChangedEvent().RemoveListener(&m_extraPixelsCommand);
    m_xConfig.GetZoomChangedEvent().RemoveListener(&m_extraPixelsCommand);
    GetSizeChangedEvent().RemoveListener(&m_extraPixelsCommand);
    m_yConfig.GetChangedEvent().RemoveListener(&m_redrawCommand);
    m_xConfig.GetChangedEvent().RemoveListener(&m_redrawCommand);
}

void CGridGraphics::ApplyStyle(Graphics::IDrawSurface& surface, const SStyle& style) const {
    surface.SetSourceColor(style.color, m_opacity);
    surface.GetSettings().SetLineWidth(style.width);
}

// Draws the main lines and subdivisions on both sides of the origin. Index 0, the origin itself,
// is left out because Draw paints it in its own style.
void CGridGraphics::DrawAxis(Graphics::IDrawSurface& surface, const SAxis& axis) const {
    const auto line = [&](std::int64_t q) {
        if (q < 0 || q >= axis.length)
            return; // beyond the widget: clipped anyway
        const int at = static_cast<int>(q);
        if (axis.horizontalLines) {
            // Positions grow upwards while rows grow downwards: with a length of 101, q = 0 is row
            // 100 and q = 100 is row 0.
            const int row = axis.length - 1 - at;
            surface.DrawPixelLine(Core::C2DPoint(0, row), Core::C2DPoint(axis.across, row));
        } else {
            surface.DrawPixelLine(Core::C2DPoint(at, 0), Core::C2DPoint(at, axis.across));
        }
    };
    if (axis.length < 2)
        return; // every position falls on the one pixel the origin line takes
    const std::vector<std::int64_t> offsets = axis.SubdivOffsets();
    for (int direction : {1, -1}) {
        std::int64_t k = direction;
        std::int64_t q = axis.PixelOfIndex(k);
        // Only the edge ahead ends the walk. When the origin lies outside the widget, the walk may
        // start behind the near edge and goes on until it comes in; line drops what falls outside.
        while (direction > 0 ? q < axis.length : q >= 0) {
            ApplyStyle(surface, m_subdiv);
            for (std::int64_t d : offsets)
                line(q - direction * d);
            ApplyStyle(surface, m_line);
            line(q);
            k = axis.NextIndex(k, q, direction);
            q = axis.PixelOfIndex(k);
        }
        // The subdivisions between the last main line and the edge.
        ApplyStyle(surface, m_subdiv);
        for (std::int64_t d : offsets)
            line(q - direction * d);
    }
}

// Later lines cover earlier ones where they cross: the x grid comes first, then the y origin line,
// the y grid, and last the x origin line. Nothing may return between SaveState and RestoreState,
// or the surface would keep the grid's colour and width.
void CGridGraphics::Draw(Graphics::IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    if (size.width < 1 || size.height < 1)
        return;
    surface.SaveState();
    surface.GetSettings().SetLineWidth(1);

    const double xVisible = m_xConfig.GetVisiblePositionsCount();
    // A negative count is replaced by one position per pixel, so a width of 200 gives a step of 1
    // / 199 over 199 pixels, a line in each column.
    const double xCount = xVisible < 0 ? size.width : xVisible;
    const double xOrigin = m_xConfig.GetDefaultPosition(false);
    // A count of n positions has n - 1 gaps: 11 positions on a width of 101 give a step of 0.1
    // over 100 pixels, so main lines are 10 pixels apart. DrawAxis is skipped for a count of 1,
    // where this step has no finite value.
    const SAxis xAxis{{size.width - 1.0, xOrigin, 1.0 / (xCount - 1)},
                      false,
                      size.width,
                      size.height,
                      m_xSubdivCount};
    if (xCount > 1 && m_xLinesOn)
        DrawAxis(surface, xAxis);

    const double yVisible = m_yConfig.GetVisiblePositionsCount();
    const double yCount = yVisible < 0 ? size.height : yVisible;
    if (yCount > 1 && m_yLinesOn) {
        const double yOrigin = m_yConfig.GetDefaultPosition(false);
        const SAxis yAxis{{size.height - 1.0, yOrigin, 1.0 / (yCount - 1)},
                          true,
                          size.height,
                          size.width,
                          m_ySubdivCount};
        ApplyStyle(surface, m_origin);
        const std::int64_t row = size.height - 1 - yAxis.Pixel(yOrigin);
        if (row >= 0 && row < size.height)
            surface.DrawPixelLine(Core::C2DPoint(0, static_cast<int>(row)),
                                  Core::C2DPoint(size.width, static_cast<int>(row)));
        DrawAxis(surface, yAxis);
    }

    // A single x position has no gaps to draw but still gets its origin line, hence the test
    // against 0 here.
    if (xCount > 0 && m_xLinesOn) {
        ApplyStyle(surface, m_origin);
        const std::int64_t column = xAxis.Pixel(xOrigin);
        if (column >= 0 && column < size.width)
            surface.DrawPixelLine(Core::C2DPoint(static_cast<int>(column), 0),
                                  Core::C2DPoint(static_cast<int>(column), size.height));
    }
    surface.RestoreState();
}

bool CGridGraphics::SetOpacity(double opacity) {
    // Only stored; ApplyStyle combines it with the colour of each style at the next Draw.
    m_opacity = opacity;
    return true;
}

// The setters below go through here, so setting a value that is already there asks for no redraw.
template <class T>
void CGridGraphics::Change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    Invalidate();
}

void CGridGraphics::SetXLinesOn(bool on) {
    Change(m_xLinesOn, on);
}
void CGridGraphics::SetYLinesOn(bool on) {
    Change(m_yLinesOn, on);
}
void CGridGraphics::SetColor(const Core::CColor& color) {
    Change(m_line.color, color);
}
void CGridGraphics::SetOriginColor(const Core::CColor& color) {
    Change(m_origin.color, color);
}
void CGridGraphics::SetSubdivColor(const Core::CColor& color) {
    Change(m_subdiv.color, color);
}
void CGridGraphics::SetPenStyle(int style) {
    Change(m_line.penStyle, style);
}
void CGridGraphics::SetOriginPenStyle(int style) {
    Change(m_origin.penStyle, style);
}
void CGridGraphics::SetSubdivPenStyle(int style) {
    Change(m_subdiv.penStyle, style);
}
void CGridGraphics::SetLineWidth(double width) {
    Change(m_line.width, width);
}
void CGridGraphics::SetOriginLineWidth(double width) {
    Change(m_origin.width, width);
}
void CGridGraphics::SetSubdivLineWidth(double width) {
    Change(m_subdiv.width, width);
}
// The count is of lines between two main lines, not of parts: 4 cuts a gap into fifths, and 0 or
// less draws none.
void CGridGraphics::SetXSubdivCount(int count) {
    Change(m_xSubdivCount, count);
}
void CGridGraphics::SetYSubdivCount(int count) {
    Change(m_ySubdivCount, count);
}

// The pixels the zoomed axis needs beyond the widget's own: a zoom of 1 gives 0, and 1.5 on a
// width of 200 gives 100.
double CGridGraphics::GetXExtraPixels() const {
    return (m_xConfig.GetZoom() - 1) * GetSize().width;
}

double CGridGraphics::GetYExtraPixels() const {
    return (m_yConfig.GetZoom() - 1) * GetSize().height;
}

} // namespace Tovik::DataModel::GUIWidgets
