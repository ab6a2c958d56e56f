#include "datamodel/guiwidgets/GUISurfaceColorMap.h"

#include "../../support/CairoImage.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "datamodel/guiwidgets/ColorMapTestSupport.h"
#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "graphics/drawing/BufferLimits.h"
#include "math/functions/BinaryFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using Core::CColor;
using Objects::CParamInfo;

// A surface of one of the shared functions over x and y from 0 to 1 and z over the given range.
struct CTestSurface : Objects::CCaptureSurface {
    CTestSurface(const Math::IBinaryFunction& function, double zMin, double zMax)
        : CCaptureSurface(&function, false) {
        m_info.SetXInfo(CParamInfo(2, 0, 1));
        m_info.SetYInfo(CParamInfo(2, 0, 1));
        m_info.SetZInfo(CParamInfo(2, zMin, zMax));
    }
};

// A viewer that counts the surface evaluations a paint makes.
struct CCountingSurfaceViewer : Controls::CSurfaceViewer {
    using CSurfaceViewer::CSurfaceViewer;
    double EvaluatePosition(double x, double y, bool clip) const override {
        ++evaluations;
        return CSurfaceViewer::EvaluatePosition(x, y, clip);
    }
    mutable int evaluations = 0;
};

using SSurfaceMapPaint = SColorMapPicture;

std::uint32_t OpaquePixel(const CColor& c) {
    return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

TEST(SurfaceColorMap, ColoursAreInterpolatedInHSV) {
    // z = x on three x positions: the pixels show the range at 0, 0.5 and 1.
    CTestSurface surface(Math::GetXBinaryFunction(), 0, 1);
    Controls::CSurfaceViewer viewer(&surface);
    viewer.GetXConfig().SetPositionsCount(3);
    CGUISurfaceColorMapDrawer drawer(viewer);
    const struct {
        CColor low, high, middle;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, {127, 127, 127}},
        {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}},         // through the hues: green, not purple
        {{255, 255, 255}, {0, 0, 255}, {127, 255, 127}}, // the grey end has hue 0
    };
    for (const auto& c : cases) {
        drawer.SetLowColor(c.low);
        drawer.SetHighColor(c.high);
        SSurfaceMapPaint paint(drawer, C2DSize(3, 1));
        EXPECT_EQ(paint.Pixel(0, 0), OpaquePixel(c.low));
        EXPECT_EQ(paint.Pixel(1, 0), OpaquePixel(c.middle));
        EXPECT_EQ(paint.Pixel(2, 0), OpaquePixel(c.high));
    }
}

TEST(SurfaceColorMap, AKnownSurfaceWithZoomAndOrientation) {
    // z = x - y over -1..1: the z position is (x - y + 1) / 2.
    CTestSurface surface(Math::GetDifferenceBinaryFunction(), -1, 1);
    Controls::CSurfaceViewer viewer(&surface);
    CGUISurfaceColorMapDrawer drawer(viewer);
    // The right half of the x range: x = (u + 1) / 2.
    viewer.GetXConfig().SetZoom(2);
    viewer.GetXConfig().SetZoomOffset(1);
    const auto expected = [](double x, double y) {
        return static_cast<int>((x - y + 1) / 2 * 255);
    };
    {
        SSurfaceMapPaint paint(drawer, C2DSize(256, 256));
        for (int c = 0; c < 256; c += 15) {
            for (int r = 0; r < 256; r += 17) {
                const double u = c / 255.0, v = (255 - r) / 255.0; // y runs upward
                EXPECT_NEAR(paint.Grey(c, r), expected((u + 1) / 2, v), 1) << c << "," << r;
            }
        }
    }
    drawer.SetOrientation(1); // x runs upward, y to the right
    SSurfaceMapPaint paint(drawer, C2DSize(256, 256));
    for (int c = 0; c < 256; c += 15) {
        for (int r = 0; r < 256; r += 17) {
            const double u = c / 255.0, v = (255 - r) / 255.0;
            EXPECT_NEAR(paint.Grey(c, r), expected((v + 1) / 2, u), 1) << c << "," << r;
        }
    }
}

TEST(SurfaceColorMap, DiscreteAxesGiveOneSamplePerPositionStretchedOverTheWidget) {
    CTestSurface surface(Math::GetDifferenceBinaryFunction(), -1, 1);
    CCountingSurfaceViewer viewer(&surface);
    viewer.GetXConfig().SetPositionsCount(5);
    viewer.GetYConfig().SetPositionsCount(3);
    CGUISurfaceColorMapDrawer drawer(viewer);
    for (float rate : {1.0f, 3.0f}) {
        drawer.SetSampleRate(rate);
        viewer.evaluations = 0;
        SSurfaceMapPaint paint(drawer, C2DSize(100, 60));
        EXPECT_EQ(viewer.evaluations, 15) << rate;
        // The corners keep their samples up to the edges: top left x = 0, y = 1; bottom right
        // x = 1, y = 0.
        EXPECT_EQ(paint.Grey(0, 0), 0);
        EXPECT_EQ(paint.Grey(99, 59), 255);
        EXPECT_EQ(paint.Grey(0, 59), 127);
    }
    // A continuous axis samples each pixel of the side it runs along, in both orientations.
    viewer.GetXConfig().SetPositionsCount(-1);
    viewer.GetYConfig().SetPositionsCount(-1);
    drawer.SetSampleRate(1);
    for (int orientation : {0, 1}) {
        drawer.SetOrientation(orientation);
        viewer.evaluations = 0;
        SSurfaceMapPaint paint(drawer, C2DSize(40, 10));
        EXPECT_EQ(viewer.evaluations, 400) << orientation;
        // Along the bottom row, u runs over 40 samples: x - y in one orientation, its
        // negation (x = 0, y = u) in the other.
        for (int c = 0; c < 40; ++c) {
            const double z = orientation == 0 ? c / 39.0 : -c / 39.0;
            EXPECT_NEAR(paint.Grey(c, 9), static_cast<int>((z + 1) / 2 * 255), 1) << c;
        }
    }
    // A wide integer axis costs no more than its pixels.
    surface.m_info.SetXInfo(CParamInfo(1, 0, 4e9));
    viewer.GetXConfig().ResetPositionsCount();
    ASSERT_GT(viewer.GetXConfig().GetVisiblePositionsCount(), 1e9);
    viewer.evaluations = 0;
    SSurfaceMapPaint paint(drawer, C2DSize(40, 10));
    EXPECT_LE(viewer.evaluations, 400);
    EXPECT_NE(paint.Grey(39, 5), -1);
}

// A paint of part of a map evaluates the samples that part shows and no others, and shows there
// what a paint of the whole map shows (cairo may round a clipped paint's pixels by one level),
// through each stretch: shrunk (more samples than pixels), enlarged (a few positions) and one to
// one, in both orientations. Each part is painted by a fresh drawer, so that no sample is left
// over from an earlier paint.
TEST(SurfaceColorMap, APaintOfAPartEvaluatesWhatItShowsAndShowsTheWholePaintsPixels) {
    CTestSurface surface(Math::GetDifferenceBinaryFunction(), -1, 1);
    CCountingSurfaceViewer viewer(&surface);
    const C2DSize size(60, 40);
    const struct {
        float rate;
        int xPositions, yPositions; // -1: continuous
        int orientation;
        int x, y, width, height; // the clip
    } cases[] = {
        {1, -1, -1, 0, 20, 10, 15, 12}, {3, -1, -1, 0, 7, 5, 20, 9}, {1, 7, 5, 0, 23, 13, 11, 9},
        {3, -1, -1, 1, 31, 17, 6, 23},  {1, 7, 5, 1, 0, 0, 9, 40},   {1, -1, -1, 0, 50, 30, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rate " << c.rate << ", positions " << c.xPositions << ", orientation "
                     << c.orientation << ", clip at " << c.x << "," << c.y);
        viewer.GetXConfig().SetPositionsCount(c.xPositions);
        viewer.GetYConfig().SetPositionsCount(c.yPositions);
        const auto makeDrawer = [&] {
            auto drawer = std::make_unique<CGUISurfaceColorMapDrawer>(viewer);
            drawer->SetSampleRate(c.rate);
            drawer->SetOrientation(c.orientation);
            drawer->SetSize(size);
            return drawer;
        };
        viewer.evaluations = 0;
        const SSurfaceMapPaint whole(*makeDrawer(), size);
        const int wholeEvaluations = viewer.evaluations;
        const std::unique_ptr<CGUISurfaceColorMapDrawer> drawer = makeDrawer();
        DrawingTest::SImage part(size.width, size.height);
        cairo_rectangle(part.cairo, c.x, c.y, c.width, c.height);
        cairo_clip(part.cairo);
        Graphics::CairoDrawSurface partSurface(part.cairo);
        viewer.evaluations = 0;
        drawer->Draw(partSurface);
        if (c.xPositions < 0) {
            EXPECT_LT(viewer.evaluations, wholeEvaluations / 2);
        }
        for (int y = c.y; y < c.y + c.height; ++y) {
            for (int x = c.x; x < c.x + c.width; ++x)
                ASSERT_LE(LargestChannelDifference(part.Pixel(x, y), whole.Pixel(x, y), true), 1)
                    << x << "," << y;
        }
    }
}

// A map's samples count in the total of buffers its widget's tree (its skin) keeps: past that
// total the map is sampled coarser, as coarse as one sample, and its part leaves with it.
TEST(SurfaceColorMap, SamplesCountInTheTreesTotalAndAreCutToWhatTheOthersLeave) {
    CTestSurface surface(Math::GetXBinaryFunction(), 0, 1);
    CCountingSurfaceViewer viewer(&surface);
    CGUISurfaceColorMap tree; // the root of the tree the map is shown in
    const std::shared_ptr<long long> total = tree.GetCachedPixelsTotal();
    const auto bound = static_cast<long long>(Graphics::kMaxCachedPixelsPerTree);
    {
        CGUISurfaceColorMapDrawer drawer(viewer);
        drawer.SetShowingWidget(&tree);
        const struct {
            long long others; // what the tree's other buffers keep
            int samples;
        } cases[] = {
            {0, 5000},  {bound - 200, 200}, // a 20 x 10 grid, stretched over the map
            {bound, 1}, {bound + 5000, 1},  {bound - 5000, 5000},
        };
        long long own = 0;
        for (const auto& c : cases) {
            *total = c.others + own;
            viewer.evaluations = 0;
            SSurfaceMapPaint paint(drawer, C2DSize(100, 50));
            EXPECT_EQ(viewer.evaluations, c.samples) << c.others;
            own = c.samples;
            EXPECT_EQ(*total, c.others + own) << c.others;
            // The edges keep their samples whatever the grid.
            EXPECT_EQ(paint.Grey(0, 25), 0) << c.others;
            if (c.samples > 1) {
                EXPECT_EQ(paint.Grey(99, 25), 255) << c.others;
            }
        }
        *total = own;
    }
    EXPECT_EQ(*total, 0);
}

TEST(SurfaceColorMap, UnboundMapsShowTheLowColourAndFadedPixelsArePremultiplied) {
    Controls::CSurfaceViewer viewer;
    CGUISurfaceColorMapDrawer drawer(viewer);
    drawer.SetLowColor(CColor(255, 128, 0));
    {
        SSurfaceMapPaint paint(drawer, C2DSize(8, 8));
        EXPECT_EQ(paint.Pixel(0, 0), 0xFFFF8000u);
        EXPECT_EQ(paint.Pixel(7, 7), 0xFFFF8000u);
        EXPECT_FALSE(drawer.IsTransparent());
    }
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    EXPECT_TRUE(drawer.IsTransparent());
    SSurfaceMapPaint paint(drawer, C2DSize(8, 8));
    EXPECT_EQ(paint.Pixel(3, 3), 0x80804000u);

    const struct {
        double opacity;
        CColor color;
        std::uint32_t pixel;
    } cases[] = {
        {1.0, {255, 255, 255}, 0xFFFFFFFFu}, {0.5, {255, 255, 255}, 0x80808080u},
        {0.0, {255, 255, 255}, 0u},          {0.2, {100, 0, 255}, 0x33140033u},
        {2.0, {1, 2, 3}, 0xFF010203u},       {-1.0, {1, 2, 3}, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PremultipliedPixel(c.color, OpacityToAlpha(c.opacity)), c.pixel) << c.opacity;
}

TEST(SurfaceColorMap, DrawingPropertiesRedrawAtOnceAndExtraPixelsFollowTheZoom) {
    CTestSurface surface(Math::GetXBinaryFunction(), 0, 1);
    CGUISurfaceColorMap widget;
    CGUISurfaceColorMapDrawer& drawer = widget.GetDrawer();
    EXPECT_EQ(&widget.GetGraphics(), &drawer);
    EXPECT_FALSE(widget.IsMouseSensitive());
    SRedrawCounter redraws, changes, extra;
    drawer.GetInvalidateEvent().AddListener(&redraws);
    drawer.GetChangedEvent().AddListener(&changes);
    drawer.GetExtraPixelsChangedEvent().AddListener(&extra);
    drawer.SetSize(C2DSize(100, 40));
    EXPECT_EQ(extra.notifications, 1);

    widget.GetSurfaceViewer().Connect(&surface);
    EXPECT_GE(redraws.redraws, 1);
    const struct {
        const char* name;
        void (*change)(CGUISurfaceColorMapDrawer&);
        int redraws, changes;
    } cases[] = {
        {"low", [](CGUISurfaceColorMapDrawer& d) { d.SetLowColor(CColor(1, 0, 0)); }, 1, 1},
        {"same low", [](CGUISurfaceColorMapDrawer& d) { d.SetLowColor(CColor(1, 0, 0)); }, 0, 0},
        {"high", [](CGUISurfaceColorMapDrawer& d) { d.SetHighColor(CColor(0, 0, 9)); }, 1, 1},
        {"sample rate", [](CGUISurfaceColorMapDrawer& d) { d.SetSampleRate(2); }, 1, 1},
        {"same rate", [](CGUISurfaceColorMapDrawer& d) { d.SetSampleRate(2); }, 0, 0},
        {"orientation", [](CGUISurfaceColorMapDrawer& d) { d.SetOrientation(1); }, 1, 0},
        {"same orientation", [](CGUISurfaceColorMapDrawer& d) { d.SetOrientation(1); }, 0, 0},
    };
    for (const auto& c : cases) {
        redraws.redraws = changes.notifications = 0;
        c.change(drawer);
        EXPECT_EQ(redraws.redraws, c.redraws) << c.name;
        EXPECT_EQ(changes.notifications, c.changes) << c.name;
    }
    redraws.redraws = 0;
    surface.SetValue(Math::GetYBinaryFunction());
    EXPECT_EQ(redraws.redraws, 1);

    EXPECT_DOUBLE_EQ(drawer.GetXExtraPixels(), 0);
    extra.notifications = 0;
    widget.GetSurfaceViewer().GetXConfig().SetZoom(2);
    widget.GetSurfaceViewer().GetYConfig().SetZoom(1.5);
    EXPECT_EQ(extra.notifications, 2);
    EXPECT_DOUBLE_EQ(drawer.GetXExtraPixels(), 100);
    EXPECT_DOUBLE_EQ(drawer.GetYExtraPixels(), 20);
    drawer.GetExtraPixelsChangedEvent().RemoveListener(&extra);
    drawer.GetChangedEvent().RemoveListener(&changes);
    drawer.GetInvalidateEvent().RemoveListener(&redraws);
    widget.GetSurfaceViewer().Disconnect();
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
