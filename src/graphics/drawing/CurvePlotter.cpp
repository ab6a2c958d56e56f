/*
 * Turns a normalised curve into lines, bars or a filled area on a surface. Plot picks the routine
 * by style; each one first takes the axis lengths and the range of samples the clip can show, then
 * evaluates just those samples through ValueAt, which makes them finite. Line and filled graphs
 * share PlotPolygon, while the dense routine reduces the samples of a pixel column to one span.
 * Nothing is kept between calls.
 */
#include "graphics/drawing/CurvePlotter.h"

#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Graphics {

namespace {

// The replacements keep coordinates finite yet outside the graph: on a value axis of 101 pixels, 2
// becomes 200 and -1 becomes -100. Finite values pass through unclamped.
double Sanitize(double value) {
    if (std::isnan(value))
        return -1;
    if (std::isinf(value))
        return value > 0 ? 2 : -1;
    return value;
}

} // namespace

// Lengths in pixels of the sample axis (L) and the value axis (V).
struct CCurvePlotter::SAxes {
    int sampleLength;
    int valueLength;

    // A one-pixel sample axis has room for one position only: 0.
    double Position(double s) const { return sampleLength > 1 ? s / (sampleLength - 1) : 0.0; }
    // Value 1 lands on the last pixel, not one past it: with a length of 100 it gives 99.
    double Y(double value) const { return value * (valueLength - 1); }
};

// The samples the clip lets through: from the first one within a step of its left edge to the
// last one before the distance limit, a step past its right edge.
struct CCurvePlotter::SRange {
    int first;
    double limit;
};

CCurvePlotter::SAxes CCurvePlotter::GetAxes(bool vertical) const {
    return vertical ? SAxes{m_size.height, m_size.width} : SAxes{m_size.width, m_size.height};
}

double CCurvePlotter::ValueAt(double position) const {
    return Sanitize(m_source.GetCurveValue(position, m_flag));
}

CCurvePlotter::SRange CCurvePlotter::GetVisibleRange(IDrawSurface& surface, int count,
                                                     double step) const {
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    const double start = clip.x - step;
    // The first k with k * step >= start, found directly rather than by walking (a clip far
    // right of a dense graph would otherwise cost a loop over every hidden sample).
    double guess = std::ceil(start / step);
    // Clamping before the cast keeps the conversion to int in range; a clip starting left of the
    // graph gives 0.
    guess = std::clamp(guess, 0.0, static_cast<double>(count));
    int first = static_cast<int>(guess);
    // The division may round to either side, so both loops settle the index against k * step, the
    // product the plotting loops use. With the clip at 10 and a step of 4, start is 6 and the
    // first sample is 2, at 8.
    while (first > 0 && (first - 1) * step >= start)
        --first;
    while (first < count && first * step < start)
        ++first;
    // The extra step lets a line run on past the clip's right edge instead of stopping short of
    // it.
    return {first, clip.x + clip.width + step};
}

void CCurvePlotter::PlotCurve(IDrawSurface& surface, int count, double step, bool vertical) const {
    PlotPolygon(surface, count, step, vertical, false);
}

void CCurvePlotter::PlotFilled(IDrawSurface& surface, int count, double step, bool vertical) const {
    PlotPolygon(surface, count, step, vertical, true);
}

void CCurvePlotter::PlotPolygon(IDrawSurface& surface, int count, double step, bool vertical,
                                bool filled) const {
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0) || count <= 0)
        return;
    const SAxes axes = GetAxes(vertical);
    const SRange range = GetVisibleRange(surface, count, step);
    const double baseline = axes.Y(Sanitize(m_source.GetBaseline()));
    IDrawPath& path = surface.GetPath();
    path.Clear();
    int k = range.first;
    double last = 0;
    for (; k < count; ++k) {
        const double s = k * step;
        if (s >= range.limit)
            break;
        const double y = axes.Y(ValueAt(axes.Position(s)));
        if (k == range.first) {
            if (filled) {
                path.MoveTo(s, baseline);
                path.LineTo(s, y);
            } else {
                path.MoveTo(s, y);
            }
        } else {
            path.LineTo(s, y);
        }
        last = s;
    }
    // No sample was plotted, so there is no outline to extend, close or draw.
    if (k == range.first)
        return;
    const double end = axes.sampleLength - 1;
    // The samples ran out before the graph's end (a step that does not divide it): close the gap.
    if (k >= count && last < end) {
        path.LineTo(end, axes.Y(ValueAt(1.0)));
        last = end;
    }
    if (filled) {
        // The area drops to the baseline under the last plotted point, which may lie short of the
        // graph's end when the clip ended the loop.
        path.LineTo(last, baseline);
        path.Close();
        surface.FillPath();
    } else {
        surface.StrokePath();
    }
}

void CCurvePlotter::PlotBarGraph(IDrawSurface& surface, int count, double step,
                                 bool vertical) const {
    if (!(step > 0) || count <= 0)
        return;
    const SAxes axes = GetAxes(vertical);
    const SRange range = GetVisibleRange(surface, count, step);
    // Bars also stop at the axis length, whatever the clip allows.
    const double limit = std::min(static_cast<double>(axes.sampleLength), range.limit);
    const double baseline = axes.Y(Sanitize(m_source.GetBaseline()));
    IDrawPath& path = surface.GetPath();
    for (int k = range.first; k < count; ++k) {
        const double s = k * step;
        if (s >= limit)
            break;
        const double y = axes.Y(ValueAt(axes.Position(s)));
        // A value exactly on the baseline has no height, so no bar is stroked.
        if (y == baseline)
            continue;
        path.Clear();
        path.MoveTo(s, baseline);
        path.LineTo(s, y);
        surface.StrokePath();
    }
}

void CCurvePlotter::PlotDenseCurve(IDrawSurface& surface, int count, double step) const {
    if (!(step > 0) || count <= 0)
        return;
    const SAxes axes = GetAxes(false);
    const SRange range = GetVisibleRange(surface, count, step);
    const double limit = std::min(static_cast<double>(axes.sampleLength), range.limit);
    struct SPoint {
        double s;
        double y;
    };
    int k = range.first;
    double s = k * step;
    if (k >= count || s >= limit)
        return;
    SPoint previous{s, axes.Y(ValueAt(axes.Position(s)))};
    SPoint lowest = previous;
    SPoint highest = previous;
    // Neither k nor step is negative here, so adding a half and truncating rounds to the nearest
    // column: 2.4 gives 2, 2.5 gives 3.
    int column = static_cast<int>(s + 0.5);
    for (++k; k < count; ++k) {
        s = k * step;
        if (s >= limit)
            break;
        const SPoint point{s, axes.Y(ValueAt(axes.Position(s)))};
        const int pointColumn = static_cast<int>(s + 0.5);
        // A new column first draws the finished one's span from lowest to highest, then joins its
        // last sample to this one, and restarts the span here.
        if (pointColumn != column) {
            surface.DrawLine(lowest.s, lowest.y, highest.s, highest.y);
            surface.DrawLine(previous.s, previous.y, point.s, point.y);
            column = pointColumn;
            lowest = point;
            // Both extremes start at the same point, so a sample can never pass both at once and
            // one test may exclude the other.
            highest = point;
        } else if (point.y < lowest.y) {
            lowest = point;
        } else if (point.y > highest.y) {
            highest = point;
        }
        previous = point;
    }
    // The last column's span, which no following column would draw.
    surface.DrawLine(lowest.s, lowest.y, highest.s, highest.y);
}

void CCurvePlotter::Plot(IDrawSurface& surface, int style, bool vertical, bool denseOption,
                         int count, double step) const {
    switch (style) {
    case kCurvePlotLine:
        // At a width of 100 the dense routine starts at 201 samples; it has no vertical form.
        if (!vertical && denseOption && count > 2 * m_size.width)
            PlotDenseCurve(surface, count, step);
        else
            PlotCurve(surface, count, step, vertical);
        break;
    case kCurvePlotBarGraph:
        PlotBarGraph(surface, count, step, vertical);
        break;
    case kCurvePlotFilled:
        PlotFilled(surface, count, step, vertical);
        break;
    default:
        break;
    }
}

} // namespace Tovik::Graphics
