/*
 * Draws a viewer's curve and answers hit tests on it. Draw only chooses the number of samples and
 * their spacing and sets up the axes; the plotter then calls back through GetCurveValue and
 * GetBaseline for the values. HitTest evaluates the curve itself, at the one column of the point.
 * Viewer changes lead to a redraw, while zoom and size changes notify the extra-pixels event.
 */
#include "datamodel/guiwidgets/CurveGraphics.h"

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/SampleRate.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

double FiniteCurvePosition(double position) {
    if (std::isfinite(position))
        return position;
    // NaN fails the comparison and so goes below the graph together with -infinity.
    return position > 0 ? 2.0 : -1.0;
}

CCurveGraphics::CCurveGraphics(Controls::ICurveViewer& viewer)
    : m_viewer(viewer)
    , m_extraPixelsCommand(this, &CCurveGraphics::NotifyExtraPixels)
    , m_redrawCommand(this, &CCurveGraphics::Redraw) {
    m_viewer.GetZoomChangedEvent().AddListener(&m_extraPixelsCommand);
    GetSizeChangedEvent().AddListener(&m_extraPixelsCommand);
    m_viewer.GetChangedEvent().AddListener(&m_redrawCommand);
}

// The commands are members, so they must leave the events of the viewer, which lives longer,
// before they are destroyed.
CCurveGraphics::~CCurveGraphics() {
    m_viewer.GetChangedEvent().RemoveListener(&m_redrawCommand);
    GetSizeChangedEvent().RemoveListener(&m_extraPixelsCommand);
    m_viewer.GetZoomChangedEvent().RemoveListener(&m_extraPixelsCommand);
}

double CCurveGraphics::GetCurveValue(double position, bool clip) const {
    return m_viewer.EvaluatePosition(position, clip);
}

double CCurveGraphics::GetBaseline() const {
    return m_viewer.GetYConfig().GetDefaultPosition(false);
}

void CCurveGraphics::Draw(Graphics::IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    if (size.width < 1 || size.height < 1)
        return;
    const bool vertical = m_viewer.GetOrientation();
    const int length = vertical ? size.height : size.width;
    // A discrete axis is sampled at each of its positions, but at most a few times per device
    // pixel of the sampled length: a wide integer axis would cost millions of evaluations per
    // paint. Past that the dense plotter draws each pixel column's span of samples.
    const double visible = m_viewer.GetXConfig().GetVisiblePositionsCount();
    const Geometry::Point<double> deviceScale = surface.GetDeviceScale();
    // The factor is at least 1, so a surface that scales down does not reduce the samples below
    // those for the laid-out length.
    const double pixels =
        length * std::max(1.0, std::max(std::abs(deviceScale.x), std::abs(deviceScale.y)));
    // Limited to the largest int because the count is cast to int below.
    const double maxSamples = std::min(std::ceil(pixels * kMaxSampleRate), 2147483647.0);
    int count = 0;
    double step = 0;
    bool dense = false;
    if (visible < 0) {
        // A length of 200 at a rate of 0.5 gives 100 samples, 2 pixels apart. A rate of 0 gives a
        // step of 0, which is rejected below.
        count = static_cast<int>(static_cast<float>(length) * m_sampleRate + 0.5f);
        step = m_sampleRate == 0 ? 0.0 : static_cast<double>(1.0f / m_sampleRate);
    } else if (visible >= 2) {
        dense = visible > maxSamples;
        count = static_cast<int>(std::min(visible, maxSamples));
        // The first sample falls on pixel 0 and the last on length - 1: 11 positions over 101
        // pixels lie 10 apart. A count of 1 divides by zero in floating point, and the check below
        // drops it.
        step = static_cast<double>(length - 1) / (count - 1);
    }
    if (count <= 1 || !(step > 0) || !std::isfinite(step))
        return;

    ApplyStroke(surface);
    Graphics::IDrawTransform& transform = surface.GetTransform();
    if (vertical) {
        transform.Rotate(90);
    } else {
        // Moves the origin to the bottom edge, so that after the flip below y grows upward. The
        // vertical layout needs no such shift, as its quarter turn and the flip together swap the
        // axes.
        transform.Translate(0, size.height);
    }
    transform.Scale(1, -1);
    // Half a pixel along both axes puts whole coordinates on pixel centres. It comes last so that
    // it applies in the plot's own, already flipped coordinates.
    transform.Translate(0.5, 0.5);
    Graphics::CCurvePlotter(*this, size, false)
        .Plot(surface, m_graphStyle, vertical, dense, count, step);
}

bool CCurveGraphics::HitTest(const Core::C2DPoint& point) {
    const Core::C2DSize size = GetSize();
    const double x = size.width > 1 ? static_cast<double>(point.x) / (size.width - 1) : 0.0;
    const double p = FiniteCurvePosition(m_viewer.EvaluatePosition(x, false));
    const double rows = size.height - 1;
    // In a graph 100 rows high a position of 0.75 gives trunc(99 × 0.25 + 0.5) = row 25; for the
    // line style, rows 23 to 26 then hit.
    const double curveRow = std::trunc(rows * (1 - p) + 0.5);
    if (m_graphStyle == Graphics::kCurvePlotLine)
        return curveRow - 2 <= point.y && point.y < curveRow + 2;
    const double origin = m_viewer.GetYConfig().GetDefaultPosition(false);
    const double originRow = std::trunc(rows * (1 - origin) + 0.5);
    // The side of the origin row decides which way the filled part extends: with the curve at row
    // 25 and the origin at row 50, rows 25 to 49 hit.
    return point.y < originRow ? point.y >= curveRow : point.y <= curveRow;
}

void CCurveGraphics::SetGraphStyle(int style) {
    Change(m_graphStyle, style);
}
void CCurveGraphics::SetSampleRate(float rate) {
    Change(m_sampleRate, BoundSampleRate(rate, m_sampleRate));
}

double CCurveGraphics::GetXExtraPixels() const {
    // At zoom 2 a width of 300 gives 300 extra pixels, at zoom 1 none, and below 1 the result is
    // negative.
    return (m_viewer.GetXConfig().GetZoom() - 1) * GetSize().width;
}

double CCurveGraphics::GetYExtraPixels() const {
    return (m_viewer.GetYConfig().GetZoom() - 1) * GetSize().height;
}

} // namespace Tovik::DataModel::GUIWidgets
