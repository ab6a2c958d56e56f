#pragma once

#include "graphics/drawing/IntegerGeometry.h"

namespace Tovik::Graphics {

class IDrawSurface;

// The curve a graph plots, seen through its axes: values and positions are normalised, so the
// plotter needs no knowledge of ranges, scales or zoom.
class ICurvePlotSource {
public:
    // The curve's value at a position along the sample axis (0 to 1): 0 at the bottom of the
    // value axis, 1 at its top, unclamped (non-finite values are allowed). The flag is the
    // graph's own, passed on unchanged.
    virtual double GetCurveValue(double position, bool flag) const = 0;
    // Where the value axis' origin lies, normalised as the values are.
    virtual double GetBaseline() const = 0;
    virtual ~ICurvePlotSource() = default;
};

// The graph styles.
enum ECurvePlotStyle { kCurvePlotLine = 0, kCurvePlotBarGraph = 1, kCurvePlotFilled = 2 };

// Plots a curve as a polyline, bars from the baseline or a filled area, sampling only the part
// of the graph inside the surface's clip. The graph has set the surface's colour, line width,
// antialiasing and a transform in which the sample axis is x (from 0) and the value axis runs
// upwards from 0; a vertical graph's sample axis is its height. Sample k lies at k * step along
// the sample axis. A step that is not positive, or no samples, plots nothing; no sample at or
// beyond the count is ever evaluated. Values that are not finite are drawn a full axis outside
// the graph (+infinity above, -infinity and NaN below).
//
// A plain helper over borrowed objects: the source must outlive it. The drawing thread only.
class CCurvePlotter {
public:
    CCurvePlotter(const ICurvePlotSource& source, const Core::C2DSize& size, bool flag)
        : m_source(source)
        , m_size(size)
        , m_flag(flag) {}

    void PlotCurve(IDrawSurface& surface, int count, double step, bool vertical) const;
    // The horizontal polyline for more than two samples per pixel: each pixel column draws the
    // span of its samples and one line to the next column's first sample.
    void PlotDenseCurve(IDrawSurface& surface, int count, double step) const;
    void PlotBarGraph(IDrawSurface& surface, int count, double step, bool vertical) const;
    void PlotFilled(IDrawSurface& surface, int count, double step, bool vertical) const;

    // The routine a graph of that style uses: the dense polyline for a horizontal line graph
    // with the dense option and more samples than twice its width. Another style plots nothing.
    void Plot(IDrawSurface& surface, int style, bool vertical, bool denseOption, int count,
              double step) const;

private:
    struct SAxes;
    struct SRange;

    SAxes GetAxes(bool vertical) const;
    // Non-finite values replaced.
    double ValueAt(double position) const;
    SRange GetVisibleRange(IDrawSurface& surface, int count, double step) const;
    void PlotPolygon(IDrawSurface& surface, int count, double step, bool vertical,
                     bool filled) const;

    const ICurvePlotSource& m_source;
    Core::C2DSize m_size;
    bool m_flag;
};

} // namespace Tovik::Graphics
