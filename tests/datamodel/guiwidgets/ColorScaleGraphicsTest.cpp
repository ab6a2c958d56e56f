/*
 * Paints colour scales into small images and compares pixels with colours worked out by hand. A
 * CColorScaleGraphics reads its parameter through a viewer configuration, turns positions into
 * values and values into colours between the low and the high one. The tests cover continuous and
 * discrete scales, orientation, response curves, opacity and missing parameters, and bound the
 * work for huge ranges. The last test checks the redraw events and the widget around the graphics.
 */
#include "datamodel/guiwidgets/GUIColorScaleViewer.h"

#include "datamodel/guiwidgets/ColorMapTestSupport.h"
#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using Core::CColor;
using Objects::CParamInfo;

// A configuration that counts the values it is asked for.
struct CCountingConfig : Controls::CParamViewerConfig {
    using CParamViewerConfig::CParamViewerConfig;
    double PositionToValue(double position) const override {
        ++conversions;
        return CParamViewerConfig::PositionToValue(position);
    }
    // Mutable because PositionToValue is const and still has to count.
    mutable long long conversions = 0;
};

// One paint of a colour scale of the given size.
struct SColorScalePaint : SColorMapPicture {
    SColorScalePaint(CColorScaleGraphics& graphics, C2DSize size)
        : SColorMapPicture(graphics, size) {}
};

// Packs an opaque grey as the image stores it: level 63 gives 0xFF3F3F3F.
std::uint32_t Grey(int level) {
    const auto l = static_cast<std::uint32_t>(level);
    return 0xFF000000u | l << 16 | l << 8 | l;
}

TEST(ColorScale, AContinuousScaleShowsOneGreyPerPixelAcrossItsThickness) {
    CParamInfo info(2, 0, 1);
    Controls::CParamViewerConfig config(&info);
    CColorScaleGraphics graphics(config);
    SColorScalePaint paint(graphics, C2DSize(100, 8));
    for (int i = 0; i < 100; ++i) {
        // The first and last pixels sit exactly on the ends of the range, so the divisor is 99 and
        // not 100. Levels are truncated: pixel 50 is 50 / 99 · 255 = 128.8, so 128.
        const auto level = static_cast<int>(i / 99.0 * 255);
        EXPECT_EQ(paint.Pixel(i, 0), Grey(level)) << i;
        EXPECT_EQ(paint.Pixel(i, 7), Grey(level)) << i;
    }
    EXPECT_FALSE(graphics.IsTransparent());
}

TEST(ColorScale, ADiscreteScaleStretchesOneColourPerPosition) {
    CParamInfo info(2, 0, 1);
    Controls::CParamViewerConfig config(&info);
    config.SetPositionsCount(5);
    CColorScaleGraphics graphics(config);
    {
        SColorScalePaint paint(graphics, C2DSize(5, 1));
        // Positions 0, 0.25, 0.5, 0.75 and 1 times 255, truncated: 63.75 becomes 63 and 127.5
        // becomes 127.
        const int levels[] = {0, 63, 127, 191, 255};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(paint.Pixel(i, 0), Grey(levels[i])) << i;
    }
    // Stretched with bilinear filtering: the ends keep their colours, the rest blends.
    SColorScalePaint paint(graphics, C2DSize(100, 4));
    EXPECT_EQ(paint.Pixel(0, 3), Grey(0));
    EXPECT_EQ(paint.Pixel(99, 3), Grey(255));
    int blends = 0;
    // Levels may not fall from left to right. The sum skips 127, 191 and multiples of 64, but 63
    // and 255 pass. Five plain blocks of 20 pixels would therefore score exactly 40, and the check
    // for more than 40 tells a blended stretch from such blocks.
    for (int i = 1; i < 100; ++i) {
        EXPECT_GE(paint.Pixel(i, 0) & 0xFF, paint.Pixel(i - 1, 0) & 0xFF) << i;
        blends += (paint.Pixel(i, 0) & 0xFF) % 64 > 0 && paint.Pixel(i, 0) != Grey(127) &&
                  paint.Pixel(i, 0) != Grey(191);
    }
    EXPECT_GT(blends, 40);
}

TEST(ColorScale, AVerticalScalePutsTheHighColourAtTheTop) {
    CParamInfo info(2, 0, 1);
    Controls::CParamViewerConfig config(&info);
    CColorScaleGraphics graphics(config);
    graphics.SetLowColor(CColor(255, 0, 0));
    graphics.SetHighColor(CColor(0, 0, 255));
    graphics.SetOrientation(1);
    // With 101 rows, row 50 is the exact middle. Red has hue 0 and blue 240, so the middle is 120,
    // pure green.
    SColorScalePaint paint(graphics, C2DSize(6, 101));
    EXPECT_EQ(paint.Pixel(3, 0), 0xFF0000FFu);
    EXPECT_EQ(paint.Pixel(3, 100), 0xFFFF0000u);
    EXPECT_EQ(paint.Pixel(0, 50), 0xFF00FF00u); // halfway through hue: green, not purple
}

TEST(ColorScale, TheColourIndexIsTheValueNotThePosition) {
    // A parameter from 10 to 20 whose positions follow a square law: position 0.5 is value 12.5.
    CParamInfo info(2, 10, 20);
    Controls::CParamViewerConfig config(&info);
    config.SetResponseCurve(Objects::kParamValueCurveSquare);
    // The square law gives 0.5² = 0.25, which is 10 + 0.25 · 10 = 12.5. Pixel 1 of 3 is at
    // position 0.5 and must show 0.25 · 255 = 63; colouring by position would give 127. The
    // assertion makes sure the curve is in effect, as otherwise both ways would agree.
    const double value = config.PositionToValue(0.5);
    ASSERT_NE(value, 15.0);
    CColorScaleGraphics graphics(config);
    SColorScalePaint paint(graphics, C2DSize(3, 1));
    EXPECT_EQ(paint.Pixel(1, 0), Grey(static_cast<int>((value - 10) / 10 * 255)));

    // Equal bounds: one colour, the low one.
    CParamInfo flat(2, 4, 4);
    Controls::CParamViewerConfig flatConfig(&flat);
    CColorScaleGraphics flatGraphics(flatConfig);
    flatGraphics.SetLowColor(CColor(10, 20, 30));
    SColorScalePaint flatPaint(flatGraphics, C2DSize(10, 1));
    EXPECT_EQ(flatPaint.Pixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(flatPaint.Pixel(9, 0), 0xFF0A141Eu);
}

TEST(ColorScale, AWideIntegerScaleComputesOneColourPerPixel) {
    CParamInfo info(1, 0, 4e9);
    CCountingConfig config(&info);
    ASSERT_GT(config.GetVisiblePositionsCount(), 1e9);
    CColorScaleGraphics graphics(config);
    SColorScalePaint paint(graphics, C2DSize(200, 2));
    // The work is bound to the 200 pixels and not to the billions of positions, and both ends
    // still get their exact colours.
    EXPECT_LE(config.conversions, 200);
    EXPECT_EQ(paint.Pixel(0, 0), Grey(0));
    EXPECT_EQ(paint.Pixel(199, 1), Grey(255));
}

TEST(ColorScale, FadedPixelsArePremultiplied) {
    CParamInfo info(2, 0, 1);
    Controls::CParamViewerConfig config(&info);
    CColorScaleGraphics graphics(config);
    graphics.SetLowColor(CColor(255, 0, 0));
    graphics.SetHighColor(CColor(255, 255, 255));
    EXPECT_TRUE(graphics.SetOpacity(0.5));
    EXPECT_TRUE(graphics.IsTransparent());
    SColorScalePaint paint(graphics, C2DSize(64, 1));
    // Half opacity gives an alpha of 0x80, and the colour channels are scaled with it: red 255 is
    // stored as 0x80. No channel may exceed alpha in this format, which the loop checks for the
    // blended pixels as well.
    EXPECT_EQ(paint.Pixel(0, 0), 0x80800000u);
    EXPECT_EQ(paint.Pixel(63, 0), 0x80808080u);
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t p = paint.Pixel(i, 0);
        EXPECT_EQ(p >> 24, 0x80u) << i;
        for (int shift : {0, 8, 16})
            EXPECT_LE((p >> shift) & 0xFF, 0x80u) << i;
    }
}

TEST(ColorScale, UnboundOrEmptyScalesDrawNothing) {
    CParamInfo info(2, 0, 1);
    Controls::CParamViewerConfig config;
    CColorScaleGraphics graphics(config);
    EXPECT_TRUE(graphics.IsTransparent());
    SColorScalePaint unbound(graphics, C2DSize(20, 4));
    EXPECT_EQ(unbound.Pixel(10, 2), 0u);

    // The graphics refers to the same configuration, so connecting it later is enough. The paint
    // of width 0 comes first to show that it does not spoil the next one.
    config.Connect(&info);
    SColorScalePaint empty(graphics, C2DSize(0, 4));
    SColorScalePaint bound(graphics, C2DSize(20, 4));
    EXPECT_EQ(bound.Pixel(19, 2), Grey(255));
}

TEST(ColorScale, ColoursAlwaysRedrawAndTheWidgetFollowsItsConfiguration) {
    CParamInfo info(2, 0, 1);
    CGUIColorScaleViewer widget;
    EXPECT_EQ(&widget.GetGraphics(), &widget.GetColorScaleGraphics());
    EXPECT_FALSE(widget.IsMouseSensitive());
    CColorScaleGraphics& graphics = widget.GetColorScaleGraphics();
    SRedrawCounter counter;
    graphics.GetInvalidateEvent().AddListener(&counter);
    // Setting a colour asks for a redraw even if it is the same, while the orientation below does
    // so only when it changes.
    graphics.SetHighColor(CColor(1, 2, 3));
    graphics.SetHighColor(CColor(1, 2, 3));
    EXPECT_EQ(counter.redraws, 2);
    graphics.SetOrientation(0);
    EXPECT_EQ(counter.redraws, 2);
    graphics.SetOrientation(1);
    EXPECT_EQ(counter.redraws, 3);
    widget.GetViewerConfig().Connect(&info);
    widget.GetViewerConfig().SetPositionsCount(3);
    // A lower bound, because connecting and setting the count may each notify.
    EXPECT_GE(counter.redraws, 4);
    // The counter is destroyed before the widget, so it has to be removed from the event first.
    graphics.GetInvalidateEvent().RemoveListener(&counter);
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
