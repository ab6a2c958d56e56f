#include "graphics/drawing/CurvePlotter.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace {

using namespace Tovik;
using Core::C2DSize;
using Graphics::CCurvePlotter;

using DrawingTest::kInf;
using DrawingTest::kNaN;

// A curve given by a function of the normalised position; it records every position asked for.
struct SCurve : Graphics::ICurvePlotSource {
    explicit SCurve(std::function<double(double)> f, double baseline = 0)
        : function(std::move(f))
        , base(baseline) {}
    double GetCurveValue(double position, bool) const override {
        positions.push_back(position);
        return function(position);
    }
    double GetBaseline() const override { return base; }

    std::function<double(double)> function;
    double base;
    mutable std::vector<double> positions;
};

// A graph's surface set up as a horizontal curve graph sets it: opaque white one-pixel lines
// without antialiasing, sample axis x from the left pixel centre, value axis upwards from the
// bottom pixel centre. Pixel (s, v) of the plot is image pixel (s, height - 1 - v).
struct SGraph {
    SGraph(int width, int height, bool vertical = false)
        : image(width, height)
        , surface(image.cairo) {
        surface.GetSettings().SetAntialias(1);
        surface.GetSettings().SetLineWidth(1);
        surface.GetSource().SetRGB(1, 1, 1);
        if (vertical) {
            surface.GetTransform().Rotate(90);
        } else {
            surface.GetTransform().Translate(0, height);
        }
        surface.GetTransform().Scale(1, -1);
        surface.GetTransform().Translate(0.5, 0.5);
    }
    bool Lit(int x, int y) const { return image.Pixel(x, y) != 0; }
    // Lit pixels in the columns [x0, x1); all columns by default.
    int LitCount(int x0 = 0, int x1 = -1) const {
        if (x1 < 0)
            x1 = cairo_image_surface_get_width(image.surface);
        int lit = 0;
        for (int y = 0; y < cairo_image_surface_get_height(image.surface); ++y)
            for (int x = x0; x < x1; ++x)
                lit += Lit(x, y) ? 1 : 0;
        return lit;
    }
    Geometry::Rectangle<double> PathExtents() {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        surface.GetPath().GetExtents(x1, y1, x2, y2);
        return {x1, y1, x2 - x1, y2 - y1};
    }

    DrawingTest::SImage image;
    Graphics::CairoDrawSurface surface;
};

using PlotRoutine = void (*)(const CCurvePlotter&, Graphics::IDrawSurface&, int, double, bool);

const struct SRoutine {
    const char* name;
    PlotRoutine plot;
} kRoutines[] = {
    {"curve",
     [](const CCurvePlotter& p, Graphics::IDrawSurface& s, int n, double step, bool v) {
         p.PlotCurve(s, n, step, v);
     }},
    {"dense",
     [](const CCurvePlotter& p, Graphics::IDrawSurface& s, int n, double step, bool) {
         p.PlotDenseCurve(s, n, step);
     }},
    {"bargraph",
     [](const CCurvePlotter& p, Graphics::IDrawSurface& s, int n, double step, bool v) {
         p.PlotBarGraph(s, n, step, v);
     }},
    {"filled",
     [](const CCurvePlotter& p, Graphics::IDrawSurface& s, int n, double step, bool v) {
         p.PlotFilled(s, n, step, v);
     }},
};

TEST(CurvePlotter, NonFiniteCurvesLieAFullAxisOutsideTheGraph) {
    const struct {
        double value;
        double y; // in value-axis lengths (V - 1)
    } cases[] = {{kInf, 2}, {-kInf, -1}, {kNaN, -1}};
    for (const auto& c : cases) {
        for (const bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.value << (vertical ? " vertical" : ""));
            SGraph graph(20, 10, vertical);
            const SCurve curve([&](double) { return c.value; });
            const CCurvePlotter plotter(curve, C2DSize(20, 10), false);
            const int length = vertical ? 10 : 20;
            const int valueSpan = (vertical ? 20 : 10) - 1;
            plotter.PlotCurve(graph.surface, length, 1, vertical);
            const Geometry::Rectangle<double> extents = graph.PathExtents();
            EXPECT_DOUBLE_EQ(extents.y, c.y * valueSpan);
            EXPECT_DOUBLE_EQ(extents.height, 0);
            EXPECT_DOUBLE_EQ(extents.width, length - 1);
            EXPECT_EQ(graph.LitCount(), 0);
        }
    }
}

TEST(CurvePlotter, ABarOnTheBaselineDrawsNothing) {
    // Value axis of 11 pixels, baseline in the middle (row 5 from the bottom); odd samples reach
    // the top, even ones sit on the baseline.
    SGraph graph(10, 11);
    const SCurve curve([](double position) { return std::lround(position * 9) % 2 == 1 ? 1 : 0.5; },
                       0.5);
    CCurvePlotter(curve, C2DSize(10, 11), false).PlotBarGraph(graph.surface, 10, 1, false);
    for (int x = 0; x < 10; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(graph.Lit(x, 2), x % 2 == 1);
        EXPECT_EQ(graph.Lit(x, 4), x % 2 == 1);
        EXPECT_FALSE(graph.Lit(x, 8));
    }
}

TEST(CurvePlotter, SamplesOnlyWhereTheClipLetsThrough) {
    for (const SRoutine& routine : kRoutines) {
        SCOPED_TRACE(routine.name);
        SGraph graph(100, 10);
        // The right half of the image: user x from 49.5 under the graph's half-pixel shift.
        graph.surface.SaveState();
        graph.surface.GetTransform().Translate(-0.5, -0.5);
        graph.surface.ClipToRectangle(Core::C2DRectangle(50, 0, 50, 10));
        graph.surface.GetTransform().Translate(0.5, 0.5);
        const SCurve curve([](double) { return 0.5; });
        const double step = 2;
        routine.plot(CCurvePlotter(curve, C2DSize(100, 10), false), graph.surface, 50, step, false);
        ASSERT_FALSE(curve.positions.empty());
        double first = 1e9;
        for (const double position : curve.positions)
            first = std::min(first, position * 99);
        EXPECT_GE(first, 49.5 - step);
        EXPECT_LT(first, 49.5);
        EXPECT_EQ(curve.positions.back() * 99 >= 97, true);
        EXPECT_EQ(graph.LitCount(0, 50), 0);
        EXPECT_GT(graph.LitCount(50, 100), 0);
    }
}

TEST(CurvePlotter, AStepThatDoesNotDivideTheAxisStillEndsAtItsLastPixel) {
    // L - 1 = 9; samples at 0, 2, 4, 6, 8.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "curve");
        SGraph graph(10, 10);
        const SCurve curve([](double position) { return position; });
        const CCurvePlotter plotter(curve, C2DSize(10, 10), false);
        if (filled)
            plotter.PlotFilled(graph.surface, 5, 2, false);
        else
            plotter.PlotCurve(graph.surface, 5, 2, false);
        const Geometry::Rectangle<double> extents = graph.PathExtents();
        EXPECT_DOUBLE_EQ(extents.x + extents.width, 9);
        EXPECT_DOUBLE_EQ(extents.y + extents.height, 9); // v(1) at the top
        EXPECT_EQ(curve.positions.back(), 1.0);
    }
}

TEST(CurvePlotter, NonPositiveStepsAndEmptyCountsPlotNothing) {
    const struct {
        int count;
        double step;
    } cases[] = {{10, 0}, {10, -1}, {10, kNaN}, {0, 1}, {-3, 1}};
    for (const SRoutine& routine : kRoutines) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << routine.name << " " << c.count << " " << c.step);
            SGraph graph(10, 10);
            const SCurve curve([](double) { return 0.5; });
            routine.plot(CCurvePlotter(curve, C2DSize(10, 10), false), graph.surface, c.count,
                         c.step, false);
            EXPECT_TRUE(curve.positions.empty());
            EXPECT_EQ(graph.LitCount(), 0);
        }
    }
}

TEST(CurvePlotter, AOnePixelSampleAxisSamplesPositionZero) {
    for (const SRoutine& routine : kRoutines) {
        SCOPED_TRACE(routine.name);
        SGraph graph(1, 10);
        const SCurve curve([](double) { return 0.5; }, 0);
        routine.plot(CCurvePlotter(curve, C2DSize(1, 10), false), graph.surface, 1, 1, false);
        ASSERT_FALSE(curve.positions.empty());
        for (const double position : curve.positions)
            EXPECT_TRUE(position == 0 || position == 1) << position;
    }
}

TEST(CurvePlotter, TheDenseCurveEvaluatesEachSampleOnceAndStopsAtTheCount) {
    // 20,000 samples cover the 2000 pixels (the last few fall past the clip's edge); 100 end
    // long before the graph does.
    const struct {
        int count;
        size_t least;
    } cases[] = {{20000, 19990}, {100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SGraph graph(2000, 50);
        const SCurve curve([](double position) { return 0.5 + 0.4 * std::sin(position * 300); });
        CCurvePlotter(curve, C2DSize(2000, 50), false).PlotDenseCurve(graph.surface, c.count, 0.1);
        EXPECT_GE(curve.positions.size(), c.least);
        EXPECT_LE(curve.positions.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(std::set<double>(curve.positions.begin(), curve.positions.end()).size(),
                  curve.positions.size());
    }
}

TEST(CurvePlotter, TheDenseCurveSpansEveryColumnsSamples) {
    // Four samples per column swinging between the bottom and the top: every column is lit from
    // top to bottom.
    SGraph graph(20, 21);
    int k = 0;
    const SCurve curve([&](double) { return (k++ % 2 == 0) ? 0.0 : 1.0; });
    CCurvePlotter(curve, C2DSize(20, 21), false).PlotDenseCurve(graph.surface, 80, 0.25);
    for (int x = 1; x < 20; ++x) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(graph.Lit(x, 1));
        EXPECT_TRUE(graph.Lit(x, 10));
        EXPECT_TRUE(graph.Lit(x, 19));
    }
}

TEST(CurvePlotter, TheDenseCurveDrawsTheSpanOfItsLastColumn) {
    // Flat at the bottom until the very last sample, which reaches the top inside the last
    // column: only that column's own span shows the rise.
    SGraph graph(10, 11);
    const SCurve curve(
        [](double position) { return std::lround(position * 36) == 37 ? 1.0 : 0.0; });
    CCurvePlotter(curve, C2DSize(10, 11), false).PlotDenseCurve(graph.surface, 38, 0.25);
    EXPECT_TRUE(graph.Lit(9, 5));
    EXPECT_FALSE(graph.Lit(8, 5));
}

TEST(CurvePlotter, TheGraphPicksItsRoutineByStyleOrientationAndDensity) {
    // A dense polyline with the option evaluates no closing point; the plain one ends at
    // position 1. Unknown styles draw nothing.
    const struct {
        int style;
        bool vertical;
        bool dense;
        int count;
        size_t evaluated;
    } cases[] = {{0, false, true, 21, 21}, {0, false, false, 21, 22}, {0, false, true, 20, 21},
                 {0, true, true, 21, 22},  {1, false, true, 21, 21},  {2, false, true, 21, 22},
                 {3, false, true, 21, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << c.vertical << c.dense << c.count);
        SGraph graph(10, 10, c.vertical);
        const SCurve curve([](double) { return 0.5; });
        CCurvePlotter(curve, C2DSize(10, 10), false)
            .Plot(graph.surface, c.style, c.vertical, c.dense, c.count, 0.4);
        EXPECT_EQ(curve.positions.size(), c.evaluated);
    }
}

} // namespace
