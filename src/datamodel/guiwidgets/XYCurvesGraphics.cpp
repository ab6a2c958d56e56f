#include "datamodel/guiwidgets/XYCurvesGraphics.h"

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/CurveGraphics.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Tovik::DataModel::GUIWidgets {

namespace {

// A pixel coordinate cairo can take: a huge finite position (within a double, far past a float
// or cairo's fixed-point range) is kept far outside the widget instead.
double ToCoordinate(double pixels) {
    constexpr double kLimit = 1 << 22;
    return std::clamp(pixels, -kLimit, kLimit);
}

} // namespace

CXYCurvesGraphics::CXYCurvesGraphics(Controls::ICurveViewer& xViewer,
                                     Controls::ICurveViewer& yViewer)
    : m_xViewer(xViewer)
    , m_yViewer(yViewer)
    , m_extraPixelsCommand(this, &CXYCurvesGraphics::NotifyExtraPixels)
    , m_redrawCommand(this, &CXYCurvesGraphics::Redraw) {
    m_xViewer.GetZoomChangedEvent().AddListener(&m_extraPixelsCommand);
    m_yViewer.GetZoomChangedEvent().AddListener(&m_extraPixelsCommand);
    GetSizeChangedEvent().AddListener(&m_extraPixelsCommand);
    m_xViewer.GetChangedEvent().AddListener(&m_redrawCommand);
    m_yViewer.GetChangedEvent().AddListener(&m_redrawCommand);
}

CXYCurvesGraphics::~CXYCurvesGraphics() {
    m_yViewer.GetChangedEvent().RemoveListener(&m_redrawCommand);
    m_xViewer.GetChangedEvent().RemoveListener(&m_redrawCommand);
    GetSizeChangedEvent().RemoveListener(&m_extraPixelsCommand);
    m_yViewer.GetZoomChangedEvent().RemoveListener(&m_extraPixelsCommand);
    m_xViewer.GetZoomChangedEvent().RemoveListener(&m_extraPixelsCommand);
}

void CXYCurvesGraphics::Draw(Graphics::IDrawSurface& surface) {
    // The count is a published property: a skin or a script may ask for billions of points.
    const int count = std::min(m_positionsCount, kMaxPointsPerPaint);
    if (count <= 1)
        return;
    struct SPoint {
        double x, y;
    };
    std::vector<SPoint> points;
    try {
        points.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return; // nothing to draw with; the next paint tries again
    }
    const Core::C2DSize size = GetSize();
    const double width = size.width - 1;
    const double height = size.height - 1;
    const double step = 1.0 / (count - 1);
    double t = 0;
    for (SPoint& point : points) {
        const double x = FiniteCurvePosition(m_xViewer.EvaluatePosition(t, false));
        const double y = FiniteCurvePosition(m_yViewer.EvaluatePosition(t, false));
        point.x = ToCoordinate(x * width);
        point.y = ToCoordinate(height - y * height);
        t += step;
    }

    surface.SaveState();
    ApplyStroke(surface);
    Graphics::IDrawPath& path = surface.GetPath();
    if (m_graphStyle == kCurve) {
        for (int i = 1; i < count; ++i) {
            path.Clear();
            path.MoveTo(points[i - 1].x, points[i - 1].y);
            path.LineTo(points[i].x, points[i].y);
            surface.StrokePath();
        }
    } else {
        path.Clear();
        const double w = GetLineWidth();
        for (const SPoint& point : points)
            path.Rectangle(point.x - w / 2, point.y - w / 2, w, w);
        surface.FillPath();
    }
    surface.RestoreState();
}

void CXYCurvesGraphics::SetGraphStyle(int style) {
    Change(m_graphStyle, style);
}
void CXYCurvesGraphics::SetPositionsCount(int count) {
    Change(m_positionsCount, count);
}

double CXYCurvesGraphics::GetXExtraPixels() const {
    return (m_xViewer.GetYConfig().GetZoom() - 1) * GetSize().width;
}

double CXYCurvesGraphics::GetYExtraPixels() const {
    return (m_yViewer.GetYConfig().GetZoom() - 1) * GetSize().height;
}

} // namespace Tovik::DataModel::GUIWidgets
