/*
 * Tests a bar meter by rendering it and reading back, for a pixel, which image it came from and
 * from which place in that image. The first test checks the bar drawer alone: where the on and off
 * images meet, and when the end caps light. The others drive a whole meter through its parameter
 * and check the fill edge, the thumb's place and the rectangles asked to be redrawn. Images must
 * be set before the bar and thumb are fitted, since the meter's size is computed from them.
 */
#include "datamodel/guiwidgets/GUIImageParamLinearMeter.h"

#include "datamodel/guiwidgets/ImageWidgetTestSupport.h"
#include "datamodel/guiwidgets/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CMeterParam;
namespace InactiveWidget = GUIWidgets::InactiveWidget;
using GUIWidgets::CGUIImageParamLinearMeter;
using GUIWidgets::CGUIImageParamLinearMeterGraphics;
using GUIWidgets::CMultiBitmapLinearDrawer;
using GUIWidgets::CRedrawLog;
using GUIWidgets::CRendered;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

// Each image is filled under its own tag, so a rendered pixel tells which image it was drawn from.
constexpr std::uint8_t kOff = 0x10;
constexpr std::uint8_t kOn = 0x20;
constexpr std::uint8_t kOffDisabled = 0x30;
constexpr std::uint8_t kOnDisabled = 0x40;
constexpr std::uint8_t kThumb = 0x50;
constexpr std::uint8_t kThumbDisabled = 0x60;

// Pixels [from, to) along the bar come from the image tagged so, from source x (or y) shifted by
// the offset.
struct SSpan {
    int from;
    int to;
    std::uint8_t tag;
    // Added to the pixel's place to get its place in the source. With an on image of 120 on a bar
    // of 100, pixel 10 comes from source 30: past the start cap, the 20 surplus pixels are
    // skipped.
    int sourceOffset = 0;
};

// A bar, its two cap lengths and a fill ratio, with the spans that must cover it from end to end.
struct SBarCase {
    const char* name;
    bool horizontal;
    C2DSize size;
    int start;
    int end;
    float ratio;
    std::vector<SSpan> spans;
    bool reversed = false;
    int onLength = 0; // of the on image along the bar; 0: the bar's
};

TEST(MultiBitmapLinearDrawer, CutsTheOnAndOffImagesAtTheFillEdgeAndLightsTheCaps) {
    const SBarCase cases[] = {
        {"quarter", true, {100, 10}, 0, 0, 0.25f, {{0, 25, kOn}, {25, 100, kOff}}},
        {"empty", true, {100, 10}, 0, 0, 0, {{0, 100, kOff}}},
        {"full", true, {100, 10}, 0, 0, 1, {{0, 100, kOn}}},
        {"caps at half", true, {100, 10}, 10, 10, 0.5f, {{0, 50, kOn}, {50, 100, kOff}}},
        {"end cap lit at 1", true, {100, 10}, 10, 10, 1, {{0, 100, kOn}}},
        {"start cap lit above 0", true, {100, 10}, 10, 10, 0.01f, {{0, 11, kOn}, {11, 100, kOff}}},
        {"end cap off below 1", true, {100, 10}, 10, 10, 0.99f, {{0, 89, kOn}, {89, 100, kOff}}},
        {"vertical quarter", false, {10, 100}, 0, 0, 0.25f, {{0, 75, kOff}, {75, 100, kOn}}},
        {"vertical caps", false, {10, 100}, 10, 10, 0.5f, {{0, 50, kOff}, {50, 100, kOn}}},
        {"reversed", true, {100, 10}, 0, 0, 0.75f, {{0, 75, kOff}, {75, 100, kOn}}, true},
        {"wide on image",
         true,
         {100, 10},
         10,
         10,
         0.5f,
         {{0, 10, kOn}, {10, 50, kOn, 20}, {50, 100, kOff}},
         false,
         120},
        // The spans turn negative and draw nothing; the caps overlap.
        {"margins past the bar", true, {100, 10}, 60, 60, 0.5f, {{0, 40, kOn}, {40, 100, kOff}}},
        {"zero-length track", true, {20, 10}, 10, 10, 0.5f, {{0, 10, kOn}, {10, 20, kOff}}},
    };
    for (const SBarCase& test : cases) {
        SCOPED_TRACE(test.name);
        CMultiBitmapLinearDrawer bar;
        const C2DSize size = test.size;
        const int length = test.horizontal ? size.width : size.height;
        const int onLength = test.onLength != 0 ? test.onLength : length;
        bar.GetOffImages().SetImagesCount(1);
        bar.GetOnImages().SetImagesCount(1);
        bar.GetOffImages().SetNormalImage(0, GUIWidgets::TaggedImage(size.width, size.height, kOff),
                                          nullptr);
        bar.GetOnImages().SetNormalImage(0,
                                         test.horizontal
                                             ? GUIWidgets::TaggedImage(onLength, size.height, kOn)
                                             : GUIWidgets::TaggedImage(size.width, onLength, kOn),
                                         nullptr);
        bar.SetHorizontal(test.horizontal);
        bar.FitSizeToImages();
        // Set after fitting, so the bar keeps the case's length even where the on image is longer.
        bar.SetSize(size);
        bar.SetStartMargin(test.start);
        bar.SetEndMargin(test.end);
        bar.SetFillRatio(test.ratio);
        bar.SetReversed(test.reversed);
        const CRendered drawn(bar, size);
        for (const SSpan& span : test.spans) {
            for (int p = span.from; p < span.to; ++p) {
                SCOPED_TRACE(p);
                // Samples along the middle line of the bar, so one loop serves both directions.
                const int x = test.horizontal ? p : size.width / 2;
                const int y = test.horizontal ? size.height / 2 : p;
                // Stops the test at the first wrong pixel, instead of reporting the whole rest of
                // a shifted span.
                ASSERT_EQ(drawn.TagAt(x, y), span.tag);
                ASSERT_EQ(test.horizontal ? drawn.SourceXAt(x, y) : drawn.SourceYAt(x, y),
                          p + span.sourceOffset);
            }
        }
    }
}

// A meter with a 100 x 10 bar, normal and disabled images in both sets.
class LinearMeter : public ::testing::Test {
protected:
    LinearMeter() {
        // Makes the meter continuous, so the fill follows the value exactly instead of snapping to
        // a position.
        meter.GetViewer().SetPositionsCount(-1);
        auto& bar = graphics.GetBar();
        bar.SetHorizontal(true);
        bar.GetOffImages().SetNormalImage(InactiveWidget::kNormal,
                                          GUIWidgets::TaggedImage(100, 10, kOff), nullptr);
        bar.GetOnImages().SetNormalImage(InactiveWidget::kNormal,
                                         GUIWidgets::TaggedImage(100, 10, kOn), nullptr);
        bar.GetOffImages().SetNormalImage(InactiveWidget::kDisabled,
                                          GUIWidgets::TaggedImage(100, 10, kOffDisabled), nullptr);
        bar.GetOnImages().SetNormalImage(InactiveWidget::kDisabled,
                                         GUIWidgets::TaggedImage(100, 10, kOnDisabled), nullptr);
    }
    // As the skin loader sizes a meter.
    void Fit() {
        graphics.GetBar().FitSizeToImages();
        graphics.GetThumb().FitSizeToImages();
        // Comes last, because the computed size depends on the fitted bar and thumb.
        graphics.SetSize(graphics.ComputeSize());
    }
    // Call before Fit, or the meter's size leaves no room for the thumb.
    void AddThumb(C2DSize size) {
        auto& catalog = graphics.GetThumb().GetImageCatalog();
        catalog.SetNormalImage(InactiveWidget::kNormal,
                               GUIWidgets::TaggedImage(size.width, size.height, kThumb), nullptr);
        catalog.SetNormalImage(InactiveWidget::kDisabled,
                               GUIWidgets::TaggedImage(size.width, size.height, kThumbDisabled),
                               nullptr);
    }

    CMeterParam param{0.25};
    CGUIImageParamLinearMeter meter{&param};
    // Refers into the meter, so it must stay declared after it.
    CGUIImageParamLinearMeterGraphics& graphics = meter.GetMeterGraphics();
};

TEST_F(LinearMeter, FollowsTheParameterAndRedrawsOnlyTheBandThatChanged) {
    Fit();
    EXPECT_EQ(meter.GetSize(), C2DSize(100, 10));
    // A value of 0.25 on 100 pixels lights 0 to 24, so 24 and 25 are the two sides of the edge.
    EXPECT_EQ(CRendered(meter.GetGraphics(), {100, 10}).TagAt(24, 5), kOn);
    EXPECT_EQ(CRendered(meter.GetGraphics(), {100, 10}).TagAt(25, 5), kOff);
    EXPECT_FALSE(meter.IsMouseSensitive());

    CRedrawLog redraws(meter.GetGraphics());
    param.SetValue(0.5);
    // The edge moves from 25 to 50, and just these 25 pixels change.
    EXPECT_EQ(redraws.rects, std::vector<C2DRectangle>{C2DRectangle(25, 0, 25, 10)});
    redraws.rects.clear();
    param.SetValue(0.1);
    // Going back from 50 to 10 must clear the 40 pixels between.
    EXPECT_EQ(redraws.rects, std::vector<C2DRectangle>{C2DRectangle(10, 0, 40, 10)});
    EXPECT_EQ(CRendered(meter.GetGraphics(), {100, 10}).TagAt(10, 5), kOff);

    // Reversing redraws the whole bar and lights it from the end: position 0.1 fills 0.9.
    redraws.rects.clear();
    meter.GetViewer().SetReverse(true);
    ASSERT_FALSE(redraws.rects.empty());
    EXPECT_EQ(redraws.rects[0], C2DRectangle(0, 0, 100, 10));
    const CRendered reversed(meter.GetGraphics(), {100, 10});
    // The edge now lies at 90, with the lit pixels from there to the end.
    EXPECT_EQ(reversed.TagAt(89, 5), kOff);
    EXPECT_EQ(reversed.TagAt(90, 5), kOn);
}

TEST_F(LinearMeter, TheThumbRidesOnTheFillEdgeInsideTheRoomLeftForIt) {
    AddThumb({21, 10});
    Fit();
    // 10 pixels each side for the thumb's halves.
    EXPECT_EQ(graphics.ComputeSize(), C2DSize(120, 10));
    // The thumb is 21 wide with its centre at pixel 10, so the bar starts 10 in, and the centre
    // can reach the bar's first pixel without the thumb being cut off.
    EXPECT_EQ(graphics.GetBarOffset(), C2DPoint(10, 0));
    struct {
        // The centre travels over pixels 0 to 99 of the bar, so the thumb's x is the value times
        // 99, rounded: 0.5 gives 49.5 and so 50. The step to 0.5 comes last because the drawing
        // below relies on it.
        double value;
        int thumbX;
    } const steps[] = {{0, 0}, {1, 99}, {0.5, 50}};
    for (const auto& step : steps) {
        param.SetValue(step.value);
        EXPECT_EQ(graphics.GetThumbPosition(), C2DPoint(step.thumbX, 0));
    }
    const CRendered drawn(meter.GetGraphics(), {120, 10});
    EXPECT_EQ(drawn.TagAt(50, 5), kThumb);
    EXPECT_EQ(drawn.SourceXAt(50, 5), 0);
    // The thumb covers 50 to 70, so 71 is the first bar pixel to its right; less the offset of 10
    // it is 61.
    EXPECT_EQ(drawn.TagAt(71, 5), kOff); // the bar's pixel 61
    EXPECT_EQ(drawn.SourceXAt(71, 5), 61);
    EXPECT_TRUE(graphics.IsTransparent()); // the bar leaves the thumb's overhang uncovered

    // A moved thumb redraws its old and new places.
    CRedrawLog redraws(meter.GetGraphics());
    param.SetValue(0.75);
    ASSERT_GE(redraws.rects.size(), 2u);
    EXPECT_EQ(redraws.rects[0], C2DRectangle(50, 0, 21, 10));
    // 0.75 x 99 = 74.25, so the thumb moves to 74.
    EXPECT_EQ(redraws.rects[1], C2DRectangle(74, 0, 21, 10));

    // A wider graphics gives the bar the width less the thumb's overhang.
    graphics.SetSize({160, 10});
    // 160 less the 20 of overhang.
    EXPECT_EQ(graphics.GetBar().GetSize(), C2DSize(140, 10));
    graphics.SetSize({10, 10});
    // 10 less 20 would be negative; the length stops at 0.
    EXPECT_EQ(graphics.GetBar().GetSize(), C2DSize(0, 10));
    CRendered(meter.GetGraphics(), {10, 10}); // defined with no bar left
}

TEST_F(LinearMeter, AVerticalBarEndsWithTheThumbAtItsBottomEdge) {
    auto& bar = graphics.GetBar();
    bar.SetHorizontal(false);
    bar.GetOffImages().SetNormalImage(InactiveWidget::kNormal,
                                      GUIWidgets::TaggedImage(10, 100, kOff), nullptr);
    bar.GetOnImages().SetNormalImage(InactiveWidget::kNormal, GUIWidgets::TaggedImage(10, 100, kOn),
                                     nullptr);
    // The constructor's disabled images are 100 x 10, the wrong shape for a bar of 10 x 100, so
    // they are removed before fitting.
    bar.GetOffImages().SetNormalImage(InactiveWidget::kDisabled, nullptr, nullptr);
    bar.GetOnImages().SetNormalImage(InactiveWidget::kDisabled, nullptr, nullptr);
    bar.SetStartMargin(0);
    // On a vertical bar the end is at the top: these 10 rows are the end cap, and they already
    // hold the 9 rows the thumb has above its centre. That is why the bar needs no offset.
    bar.SetEndMargin(10);
    AddThumb({10, 20}); // centre 9
    Fit();
    param.SetValue(0);
    EXPECT_EQ(graphics.GetBarOffset(), C2DPoint(0, 0));
    // Below its centre at row 9 the thumb has 10 more rows, which hang over the bottom of the bar:
    // 100 + 10.
    EXPECT_EQ(graphics.ComputeSize(), C2DSize(10, 110));
    // At 0 the centre is on the bar's last row, 99, so the thumb starts at 90 and ends at 110.
    EXPECT_EQ(graphics.GetThumbPosition().y + 20, 110);
    param.SetValue(1);
    EXPECT_EQ(graphics.GetThumbPosition().y, 1); // centre on the row below the end cap
}

TEST_F(LinearMeter, ADisabledMeterShowsTheDisabledImagesOfBothSetsAndOfTheThumb) {
    AddThumb({21, 10});
    Fit();
    param.SetValue(0.5);
    CRedrawLog redraws(meter.GetGraphics());
    meter.SetEnabled(false);
    EXPECT_FALSE(redraws.rects.empty());
    const CRendered disabled(meter.GetGraphics(), {120, 10});
    // With the bar 10 in and its edge at 50, x 15 is a lit pixel, x 100 an unlit one, and x 55
    // lies under the thumb, which covers 50 to 70.
    EXPECT_EQ(disabled.TagAt(15, 5), kOnDisabled);
    EXPECT_EQ(disabled.TagAt(100, 5), kOffDisabled);
    EXPECT_EQ(disabled.TagAt(55, 5), kThumbDisabled);
    meter.SetEnabled(true);
    EXPECT_EQ(CRendered(meter.GetGraphics(), {120, 10}).TagAt(15, 5), kOn);
}

} // namespace
