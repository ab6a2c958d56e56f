#include "datamodel/guiwidgets/XYCurvesViewer.h"

#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;

// A viewer whose curve is a function of the x position; it counts its evaluations.
struct CFunctionViewer : Controls::CCurveViewer {
    explicit CFunctionViewer(std::function<double(double)> f)
        : function(std::move(f)) {}
    double EvaluatePosition(double x, bool) const override {
        ++evaluations;
        return function(x);
    }
    std::function<double(double)> function;
    mutable long evaluations = 0;
};

// One 11 x 11 paint, opaque white without antialiasing.
struct SXYCurvesPaint {
    SXYCurvesPaint(CXYCurvesGraphics& graphics)
        : image(11, 11)
        , surface(image.cairo) {
        graphics.SetSize(C2DSize(11, 11));
        graphics.SetColor(Core::CColor(255, 255, 255));
        graphics.Draw(surface);
    }
    bool Lit(int x, int y) const { return image.Pixel(x, y) != 0; }
    int LitCount() const {
        int lit = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x)
                lit += Lit(x, y) ? 1 : 0;
        return lit;
    }
    DrawingTest::SImage image;
    Graphics::CairoDrawSurface surface;
};

const auto kIdentity = [](double t) {
    return t;
};

TEST(XYCurvesGraphics, DotsAndSegments) {
    CFunctionViewer x(kIdentity), y(kIdentity);
    CXYCurvesGraphics graphics(x, y);
    graphics.SetPositionsCount(2); // the two ends only: (0, 0) at the bottom left, (1, 1) top right
    graphics.SetLineWidth(2);      // 2 x 2 squares centred on the points, cut by the edges
    {
        SXYCurvesPaint paint(graphics);
        for (auto [px, py] : {std::pair{0, 10}, {0, 9}, {10, 0}, {9, 0}})
            EXPECT_TRUE(paint.Lit(px, py)) << px << "," << py;
        EXPECT_EQ(paint.LitCount(), 4);
    }
    graphics.SetGraphStyle(CXYCurvesGraphics::kCurve);
    SXYCurvesPaint paint(graphics); // the segment joins them across the diagonal
    EXPECT_GE(paint.LitCount(), 20);
    EXPECT_FALSE(paint.Lit(0, 0));
    EXPECT_FALSE(paint.Lit(10, 10));
}

TEST(XYCurvesGraphics, CountsOutOfRangeDrawSafely) {
    CFunctionViewer x(kIdentity), y(kIdentity);
    CXYCurvesGraphics graphics(x, y);
    graphics.SetPositionsCount(1);
    EXPECT_EQ(SXYCurvesPaint(graphics).LitCount(), 0);
    EXPECT_EQ(x.evaluations, 0);
    graphics.SetPositionsCount(2147483647); // capped: no gigantic buffer, no endless paint
    EXPECT_GT(SXYCurvesPaint(graphics).LitCount(), 0);
    EXPECT_EQ(x.evaluations, CXYCurvesGraphics::kMaxPointsPerPaint);
}

TEST(XYCurvesGraphics, NonFinitePointsLandOutsideTheGraph) {
    // The middle point is NaN: drawn below the widget rather than handed on as NaN.
    CFunctionViewer x(kIdentity);
    CFunctionViewer y([](double t) { return t == 0.5 ? std::nan("") : 0.5; });
    CXYCurvesGraphics graphics(x, y);
    graphics.SetPositionsCount(3);
    graphics.SetLineWidth(2);
    SXYCurvesPaint paint(graphics);
    EXPECT_TRUE(paint.Lit(0, 5));
    EXPECT_FALSE(paint.Lit(5, 5));
    EXPECT_TRUE(paint.Lit(10, 5));
}

TEST(XYCurvesGraphics, HugeFinitePointsAndLineWidthsLeaveThePaintWhole) {
    // Finite in a double, infinite as a float or past cairo's fixed point: the segment toward it
    // still leaves its visible part, and the context takes the next paint.
    CFunctionViewer x(kIdentity);
    CFunctionViewer y([](double t) { return t == 0.5 ? -1e300 : 0.5; });
    CXYCurvesGraphics graphics(x, y);
    graphics.SetPositionsCount(3);
    graphics.SetGraphStyle(CXYCurvesGraphics::kCurve);
    for (const double width : {2.0, std::nan(""), -3.0, 1e300}) {
        graphics.SetLineWidth(width);
        SXYCurvesPaint paint(graphics);
        EXPECT_EQ(cairo_status(paint.image.cairo), CAIRO_STATUS_SUCCESS) << width;
        if (width == 2.0) {
            EXPECT_TRUE(paint.Lit(0, 5));
        }
    }
}

TEST(XYCurvesGraphics, WidgetRedrawsOnChangesAndReportsExtraPixels) {
    CXYCurvesViewer widget;
    CXYCurvesGraphics& graphics = widget.GetXYGraphics();
    EXPECT_EQ(&widget.GetGraphics(), &graphics);
    EXPECT_FALSE(widget.IsMouseSensitive());
    graphics.SetSize(C2DSize(100, 50));
    SRedrawCounter counter;
    graphics.GetInvalidateEvent().AddListener(&counter);
    graphics.GetExtraPixelsChangedEvent().AddListener(&counter);
    graphics.SetPositionsCount(10);
    graphics.SetPositionsCount(10);
    widget.GetYCurveViewer().SetOrientation(true);
    EXPECT_EQ(counter.redraws, 2);
    widget.GetXCurveViewer().GetYConfig().SetZoom(2);
    widget.GetYCurveViewer().GetYConfig().SetZoom(3);
    EXPECT_EQ(counter.notifications, 2);
    EXPECT_DOUBLE_EQ(graphics.GetXExtraPixels(), 100);
    EXPECT_DOUBLE_EQ(graphics.GetYExtraPixels(), 100);
    graphics.GetExtraPixelsChangedEvent().RemoveListener(&counter);
    graphics.GetInvalidateEvent().RemoveListener(&counter);
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
