/*
 * Paints curve graphs into images and checks which pixels are lit, how often the curve is
 * evaluated and when the graphics reports changes. A CCurveGraphics takes its curve, axes and
 * orientation from a CCurveViewer; a counting viewer put in its place measures the sampling.
 * Evaluations must follow the painted width in device pixels and not the number of positions on
 * the axis. SCurvePaint sets size, colour and antialiasing on the graphics, and these settings
 * stay there for later paints.
 */
#include "datamodel/guiwidgets/GUICurveViewer.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Objects::CParamInfo;

// A viewer that counts the curve evaluations a paint makes.
struct CCountingCurveViewer : Controls::CCurveViewer {
    using CCurveViewer::CCurveViewer;
    double EvaluatePosition(double x, bool clip) const override {
        ++evaluations;
        return CCurveViewer::EvaluatePosition(x, clip);
    }
    mutable int evaluations = 0;
};

// One paint of a curve graph of the given size, opaque white lines without antialiasing.
struct SCurvePaint {
    SCurvePaint(CCurveGraphics& graphics, C2DSize size, const C2DRectangle* clip = nullptr)
        : image(size.width, size.height)
        , surface(image.cairo) {
        graphics.SetSize(size);
        graphics.SetColor(Core::CColor(255, 255, 255));
        graphics.SetAntiAlias(false);
        if (clip)
            surface.ClipToRectangle(*clip);
        graphics.Draw(surface);
    }
    // Lines are white on a cleared image, so a pixel that is not zero was drawn.
    bool Lit(int x, int y) const { return image.Pixel(x, y) != 0; }
    int LitCount() const {
        int lit = 0;
        for (int y = 0; y < cairo_image_surface_get_height(image.surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(image.surface); ++x)
                lit += Lit(x, y) ? 1 : 0;
        return lit;
    }
    DrawingTest::SImage image;
    Graphics::CairoDrawSurface surface;
};

// Adding 0.5 and truncating rounds correctly only for values that are not negative, which is all
// the tests pass.
int Round(double v) {
    return static_cast<int>(v + 0.5);
}

TEST(CurveGraphics, DrawsTheCurveInBothOrientations) {
    CSquareCurve curve;
    Controls::CCurveViewer viewer(&curve);
    CCurveGraphics graphics(viewer);
    {
        SCurvePaint paint(graphics, C2DSize(101, 101));
        for (int u : {10, 30, 50, 80, 95}) {
            // The curve's height in pixels: u = 80 gives 0.8² · 100 = 64. Rows count downwards, so
            // the lit pixel is in row 100 - 64 = 36.
            const int v = Round(u / 100.0 * u / 100.0 * 100);
            EXPECT_TRUE(paint.Lit(u, 100 - v)) << u;
        }
        EXPECT_FALSE(paint.Lit(50, 50)); // x² lies below the diagonal
    }
    viewer.SetOrientation(true); // x runs downwards, values grow to the right
    SCurvePaint paint(graphics, C2DSize(101, 101));
    for (int u : {10, 30, 50, 80, 95}) {
        const int v = Round(u / 100.0 * u / 100.0 * 100);
        EXPECT_TRUE(paint.Lit(v, u)) << u;
    }
}

TEST(CurveGraphics, BarsAndAreaFillFromTheOrigin) {
    CSquareCurve curve;
    Controls::CCurveViewer viewer(&curve);
    CCurveGraphics graphics(viewer);
    graphics.SetGraphStyle(Graphics::kCurvePlotFilled);
    {
        SCurvePaint paint(graphics, C2DSize(101, 101));
        // At x = 0.8 the curve reaches 0.64, which is row 36. Row 90 lies between it and the
        // bottom, row 20 above it.
        EXPECT_TRUE(paint.Lit(80, 90));  // under the curve at 0.64
        EXPECT_FALSE(paint.Lit(80, 20)); // above it
    }
    graphics.SetGraphStyle(Graphics::kCurvePlotBarGraph);
    {
        SCurvePaint paint(graphics, C2DSize(101, 101));
        EXPECT_TRUE(paint.Lit(80, 90));
        EXPECT_FALSE(paint.Lit(80, 20));
    }
    // A style number the graphics does not draw leaves the image empty.
    graphics.SetGraphStyle(7);
    SCurvePaint paint(graphics, C2DSize(101, 101));
    EXPECT_EQ(paint.LitCount(), 0);
}

TEST(CurveGraphics, APartialRepaintSamplesOnlyItsPart) {
    CSquareCurve curve;
    CCountingCurveViewer viewer(&curve);
    CCurveGraphics graphics(viewer);
    graphics.SetSize(C2DSize(200, 50));
    // Reset after SetSize, so that only evaluations made by the paint are counted.
    viewer.evaluations = 0;
    { SCurvePaint paint(graphics, C2DSize(200, 50)); }
    const int whole = viewer.evaluations;
    EXPECT_GE(whole, 200);
    viewer.evaluations = 0;
    const C2DRectangle clip(100, 0, 20, 50);
    SCurvePaint paint(graphics, C2DSize(200, 50), &clip);
    // The clip is 20 pixels wide. At least one sample per pixel is needed, and up to 6 more are
    // allowed so that the line can run on past the clip's edges.
    EXPECT_GE(viewer.evaluations, 20);
    EXPECT_LE(viewer.evaluations, 26);
    EXPECT_EQ(paint.Lit(50, 49), false);
}

TEST(CurveGraphics, DegenerateLayoutsDrawNothing) {
    CSquareCurve curve;
    Controls::CCurveViewer viewer(&curve);
    CCurveGraphics graphics(viewer);
    // A sample rate of zero draws nothing. It has to go back to 1 before the next checks, or they
    // would be empty for this reason.
    graphics.SetSampleRate(0);
    EXPECT_EQ(SCurvePaint(graphics, C2DSize(50, 50)).LitCount(), 0);
    graphics.SetSampleRate(1);
    viewer.GetXConfig().SetPositionsCount(11);
    EXPECT_EQ(SCurvePaint(graphics, C2DSize(1, 50)).LitCount(), 0); // a zero step
    // The same 11 positions draw at a width of 50, so the width of 1 alone made the paint above
    // empty.
    EXPECT_GT(SCurvePaint(graphics, C2DSize(50, 50)).LitCount(), 0);
}

TEST(CurveGraphics, SamplesAFewTimesPerDevicePixelAtMost) {
    CSquareCurve curve;
    CCountingCurveViewer viewer(&curve);
    CCurveGraphics graphics(viewer);
    struct SCase {
        int positions; // the x axis's discrete positions (-1: continuous)
        float sampleRate;
        double deviceScale;
        int most; // evaluations per paint
    };
    // The limit is 4 samples per device pixel plus 8 spare: 808 for 200 pixels, 1608 at scale 2.
    // With 150 positions the axis itself sets the limit, 158. The rate 1e30 is held to the bound,
    // while an infinite rate may take only about one sample per pixel.
    const SCase cases[] = {
        {10000000, 1, 1, 4 * 200 + 8}, // an integer axis of ten million values
        {10000000, 1, 2, 4 * 400 + 8}, // counted in device pixels
        {150, 1, 1, 150 + 8},          // fewer positions than pixels: each one
        {-1, 1e30f, 1, 4 * 200 + 8},   // a rate past the bound
        {-1, std::numeric_limits<float>::infinity(), 1, 200 + 8},
    };
    for (const SCase& c : cases) {
        viewer.GetXConfig().SetPositionsCount(c.positions);
        // Puts the rate back to 1, as the graphics is shared by the cases. The infinite rate
        // depends on it: its limit of 208 is that of rate 1, not of the 1e30 set in the case
        // before.
        graphics.SetSampleRate(1);
        graphics.SetSampleRate(c.sampleRate);
        graphics.SetSize(C2DSize(200, 50));
        viewer.evaluations = 0;
        DrawingTest::SImage image(static_cast<int>(200 * c.deviceScale),
                                  static_cast<int>(50 * c.deviceScale));
        Graphics::CairoDrawSurface surface(image.cairo);
        // The graph keeps its size of 200 by 50 units; only the device pixels under it grow, to
        // 400 by 100 at scale 2.
        surface.GetTransform().Scale(c.deviceScale, c.deviceScale);
        graphics.Draw(surface);
        EXPECT_GT(viewer.evaluations, 100) << c.positions << " " << c.sampleRate;
        EXPECT_LE(viewer.evaluations, c.most) << c.positions << " " << c.sampleRate;
    }
}

TEST(CurveGraphics, NonFinitePositionsLandBeyondTheEdges) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Infinity and NaN are replaced by finite positions outside 0 to 1: 2 above, -1 below, with
    // NaN going below. Finite input comes back unchanged, even 3.0, which is already outside.
    const struct {
        double in, out;
    } cases[] = {{kInf, 2.0}, {-kInf, -1.0}, {std::nan(""), -1.0}, {0.25, 0.25}, {3.0, 3.0}};
    for (const auto& c : cases)
        EXPECT_EQ(FiniteCurvePosition(c.in), c.out) << c.in;
}

TEST(CurveGraphics, SettersRedrawOnceAndExtraPixelsFollowTheZoom) {
    CGUICurveViewer widget;
    CCurveGraphics& graphics = widget.GetCurveGraphics();
    EXPECT_EQ(&widget.GetGraphics(), &graphics);
    EXPECT_FALSE(widget.IsMouseSensitive());
    SRedrawCounter counter;
    graphics.GetInvalidateEvent().AddListener(&counter);
    graphics.GetExtraPixelsChangedEvent().AddListener(&counter);
    graphics.SetSize(C2DSize(100, 40));
    EXPECT_EQ(counter.notifications, 1);

    counter.redraws = 0;
    // Two redraws for three calls, because repeating the line width 2 changes nothing; the pen
    // style gives the second.
    graphics.SetLineWidth(2);
    graphics.SetLineWidth(2);
    graphics.SetPenStyle(1);
    EXPECT_EQ(counter.redraws, 2);
    graphics.SetAntiAliasMode(0); // stored without a redraw
    EXPECT_EQ(counter.redraws, 2);
    graphics.SetAntiAliasMode(4);
    EXPECT_EQ(counter.redraws, 3);
    // Set on the viewer and not on the graphics, yet it reaches the graphics as one redraw.
    widget.GetCurveViewer().SetOrientation(true);
    EXPECT_EQ(counter.redraws, 4);

    counter.notifications = 0;
    widget.GetCurveViewer().GetXConfig().SetZoom(2);
    widget.GetCurveViewer().GetYConfig().SetZoom(3);
    EXPECT_EQ(counter.notifications, 2);
    // The extra pixels are what the zoomed graph needs beyond its size: 100 · (2 - 1) = 100 across
    // and 40 · (3 - 1) = 80 down.
    EXPECT_DOUBLE_EQ(graphics.GetXExtraPixels(), 100);
    EXPECT_DOUBLE_EQ(graphics.GetYExtraPixels(), 80);
    // The counter is destroyed before the widget, so both events must let go of it here.
    graphics.GetExtraPixelsChangedEvent().RemoveListener(&counter);
    graphics.GetInvalidateEvent().RemoveListener(&counter);
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
