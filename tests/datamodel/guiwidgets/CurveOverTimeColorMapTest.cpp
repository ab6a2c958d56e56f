/*
 * Runs a map that draws a curve's values over time against a manual clock and checks the pixels it
 * shows. Most tests change the viewer's level or slope, step the clock, tick the drawer and
 * compare the write position and the drawn picture with values worked out by hand. At the
 * fixture's size and duration a column stands for 5000 / 200 = 25 ms, so a step of 50 ms adds two.
 * The newest line lies at the right edge, or at the bottom of a vertical map. The last test drives
 * the whole widget through a fake timer provider instead.
 */
#include "datamodel/guiwidgets/GUICurveOverTimeColorMap.h"

#include "core/threads/ThreadTestSupport.h"
#include "datamodel/guiwidgets/ColorMapTestSupport.h"
#include "datamodel/guiwidgets/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using Core::CColor;
using Test::CFakeTimerProvider;
using Test::CManualClock;
using Test::CScopedClock;

// A curve viewer whose curve is level + slope × x, changed by the test between ticks.
struct CLevelViewer : Controls::CCurveViewer {
    double EvaluatePosition(double x, bool) const override {
        // Counting happens in a const method, hence the mutable counter; a test that checks it
        // sets it back to 0 before its step.
        ++evaluations;
        return level + slope * x;
    }
    double level = 0;
    // With a slope of 0 all samples of a line are equal, so a column has one grey from top to
    // bottom.
    double slope = 0;
    mutable int evaluations = 0;
};

// The drawn picture of a drawer at its size.
struct SPicture : SColorMapPicture {
    explicit SPicture(CGUICurveOverTimeColorMapDrawer& drawer)
        : SColorMapPicture(drawer, drawer.GetSize()) {}
};

// A 200 × 10 map over 5000 ms on a clock counting milliseconds, sized by a first tick.
class CurveOverTimeColorMap : public ::testing::Test {
protected:
    CurveOverTimeColorMap() {
        // The listener joins after this first tick, so the redraws of the setup are not counted.
        drawer.SetSize(C2DSize(200, 10));
        drawer.Tick();
        drawer.GetInvalidateEvent().AddListener(&redraws);
    }
    // The counter is declared after the drawer and so destroyed before it; it has to be taken off
    // the event here, while both are alive.
    ~CurveOverTimeColorMap() override { drawer.GetInvalidateEvent().RemoveListener(&redraws); }

    // The clock moves first, so the tick finds the whole of ms elapsed.
    void Step(long long ms) {
        clock.Advance(ms);
        drawer.Tick();
    }

    // The order of these members matters: the clock is swapped in before the drawer is built, and
    // the viewer is built before the drawer that is given it and destroyed after it.
    CManualClock clock{1000};
    CScopedClock scopedClock{clock};
    CLevelViewer viewer;
    CGUICurveOverTimeColorMapDrawer drawer{viewer};
    SRedrawCounter redraws;
};

TEST_F(CurveOverTimeColorMap, EachDefaultTickAddsTwoColumnsAndTheWidthSpansTheDuration) {
    // -1 means that no line has been written yet, although the fixture has already ticked once.
    EXPECT_EQ(drawer.GetWritePosition(), -1);
    EXPECT_TRUE(drawer.IsTransparent());
    for (int tick = 1; tick <= 100; ++tick) {
        viewer.evaluations = 0;
        Step(50);
        // After the last tick 2 × 100 = 200 columns are written and the position wraps to 0.
        ASSERT_EQ(drawer.GetWritePosition(), 2 * tick % 200) << tick;
        ASSERT_EQ(viewer.evaluations, 10) << tick; // only the newest line is sampled
    }
    EXPECT_EQ(redraws.redraws, 100);
    EXPECT_FALSE(drawer.IsTransparent()); // every column written after a full turn
}

TEST_F(CurveOverTimeColorMap, ASlowTickInterpolatesTheColumnsItSkipped) {
    Step(50); // columns 1 and 2 at level 0
    viewer.level = 1;
    // 170 ms are 6.8 columns in all and 2 are drawn; the missing 4.8 round up to 5, which takes
    // the position from 2 to 7.
    Step(120); // 4.8 columns: 5, the newest sampled, 4 interpolated
    EXPECT_EQ(drawer.GetWritePosition(), 7);
    {
        SPicture picture(drawer);
        // Column 194 is the last one at the old level 0; from there each column rises by a fifth
        // of 255, which is 51.
        const int expected[] = {0, 51, 102, 153, 204, 255}; // x = 194 to 199
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(picture.Grey(194 + i, 0), expected[i]) << i;
            EXPECT_EQ(picture.Grey(194 + i, 9), expected[i]) << i;
        }
        EXPECT_EQ(picture.Pixel(100, 5), 0u); // not written yet
    }
    // Less than half a column adds nothing and keeps its time for the next tick.
    Step(5); // 175 ms accounted, 175 elapsed
    // 185 ms elapsed against 175 accounted leave 10 ms, or 0.4 of a column: nothing is drawn. The
    // next step makes that 20 ms, or 0.8, which rounds to one column.
    Step(10);
    EXPECT_EQ(drawer.GetWritePosition(), 7);
    Step(10);
    EXPECT_EQ(drawer.GetWritePosition(), 8);
}

TEST_F(CurveOverTimeColorMap, AStallOfAnHourDrawsOneTurnAndDropsTheLostTime) {
    Step(50);
    viewer.level = 1;
    viewer.evaluations = 0;
    // An hour is 144,000 columns, but the map holds 200. One turn is drawn, so the position goes
    // from 2 to 202 and wraps to 2 again.
    Step(3'600'000);
    EXPECT_EQ(drawer.GetWritePosition(), 2);
    EXPECT_EQ(viewer.evaluations, 10);
    {
        SPicture picture(drawer);
        EXPECT_EQ(picture.Grey(199, 4), 255);             // the newest column
        EXPECT_EQ(picture.Grey(0, 4), 1);                 // the oldest: 1/200 of the way
        EXPECT_EQ(picture.Grey(100, 4), 255 * 101 / 200); // halfway through the turn
    }
    // Two columns as usual: nothing of the hour is left to catch up on.
    Step(50);
    EXPECT_EQ(drawer.GetWritePosition(), 4);
}

TEST_F(CurveOverTimeColorMap, PausingKeepsThePictureAndResumingStartsANewOne) {
    viewer.level = 1;
    Step(50);
    Step(50);
    drawer.SetPaused(false); // already running: nothing restarts
    EXPECT_EQ(drawer.GetWritePosition(), 4);
    drawer.SetPaused(true);
    EXPECT_TRUE(drawer.IsPaused());
    redraws.redraws = 0;
    // A running drawer would add 20 columns in this time.
    Step(500);
    EXPECT_EQ(drawer.GetWritePosition(), 4);
    EXPECT_EQ(redraws.redraws, 0);
    EXPECT_EQ(SPicture(drawer).Grey(199, 0), 255);

    viewer.level = 0.5;
    drawer.SetPaused(false);
    EXPECT_FALSE(drawer.IsPaused());
    // Resuming empties the history at once, before the next tick.
    EXPECT_EQ(drawer.GetWritePosition(), -1);
    EXPECT_EQ(SPicture(drawer).Pixel(199, 0), 0u);
    Step(50); // the time of the pause is not made up
    EXPECT_EQ(drawer.GetWritePosition(), 2);
    SPicture picture(drawer);
    // 0.5 × 255 = 127.5 is cut to 127. Two columns are filled, 198 and 199, so column 190 is still
    // empty.
    EXPECT_EQ(picture.Grey(199, 0), 127);
    EXPECT_EQ(picture.Pixel(190, 0), 0u);
}

TEST_F(CurveOverTimeColorMap, AResizeStretchesTheHistoryWithTheNewestLineInPlace) {
    drawer.SetSize(C2DSize(100, 10)); // one column per 50 ms
    for (int tick = 1; tick <= 49; ++tick) {
        // The level differs in each column, so a picture shifted by a column would show another
        // grey. The last one is 0.49 × 255 = 124.95, cut to 124.
        viewer.level = tick / 100.0;
        Step(50);
    }
    ASSERT_EQ(drawer.GetWritePosition(), 49);
    const int newest = SPicture(drawer).Grey(99, 5);
    EXPECT_EQ(newest, 124);

    const struct {
        C2DSize size;
        // The position scales with the width, 49 × 200 / 100 = 98 and back to 49, while a change
        // of height leaves it alone.
        int writePosition;
    } cases[] = {{{200, 10}, 98}, {{100, 10}, 49}, {{100, 20}, 49}};
    for (const auto& c : cases) {
        drawer.SetSize(c.size);
        SPicture picture(drawer);
        EXPECT_EQ(drawer.GetWritePosition(), c.writePosition) << c.size.width;
        EXPECT_EQ(picture.Grey(c.size.width - 1, c.size.height / 2), newest) << c.size.width;
        EXPECT_EQ(picture.Grey(c.size.width - 1, 0), newest) << c.size.width;
    }
    // The skipped column starts from the stretched history, not from 0.
    Step(100);
    EXPECT_EQ(drawer.GetWritePosition(), 51);
    // Column 98 is halfway between the stored line and the new one, both near 124; starting from 0
    // it would be about 62.
    EXPECT_NEAR(SPicture(drawer).Grey(98, 10), 124, 2);
}

TEST_F(CurveOverTimeColorMap, DiscreteAndSingleSampleAxes) {
    Objects::CCaptureCurve curve;
    viewer.Connect(&curve);
    viewer.slope = 1;
    viewer.GetXConfig().SetPositionsCount(16);
    drawer.SetSize(C2DSize(200, 100));
    Step(50);
    // The positions of the x axis set the number of samples, not the 100 rows, and the 16 samples
    // are spread over the height.
    EXPECT_EQ(drawer.GetLineLength(), 16);
    {
        SPicture picture(drawer);
        EXPECT_EQ(picture.Grey(199, 0), 255); // the samples run upward
        EXPECT_EQ(picture.Grey(199, 99), 0);
        EXPECT_GT(picture.Grey(199, 50), 100);
        EXPECT_LT(picture.Grey(199, 50), 155);
    }
    // One sample per line is taken at x = 0.
    viewer.GetXConfig().SetPositionsCount(1);
    viewer.level = 0.5;
    Step(50);
    EXPECT_EQ(drawer.GetLineLength(), 1);
    SPicture picture(drawer);
    // The slope is still 1, so 127 proves x = 0: a larger x would give a brighter grey.
    EXPECT_EQ(picture.Grey(199, 0), 127);
    EXPECT_EQ(picture.Grey(199, 99), 127);
    // The curve is local to this test and dies before the fixture's viewer, so the viewer has to
    // let go of it here.
    viewer.Disconnect();
}

TEST_F(CurveOverTimeColorMap, AVerticalMapAddsRowsAtTheBottom) {
    drawer.SetOrientation(1);
    drawer.SetSize(C2DSize(10, 200));
    drawer.Tick();
    viewer.slope = 1;
    Step(50);
    EXPECT_EQ(drawer.GetWritePosition(), 2);
    // A line is now a row, so its length follows the width of 10.
    EXPECT_EQ(drawer.GetLineLength(), 10);
    SPicture picture(drawer);
    EXPECT_EQ(picture.Grey(0, 199), 0); // the samples run to the right
    EXPECT_EQ(picture.Grey(9, 199), 255);
    EXPECT_EQ(picture.Pixel(5, 100), 0u);
}

TEST_F(CurveOverTimeColorMap, NewColoursOnlyColourNewLines) {
    viewer.level = 1;
    Step(50);
    drawer.SetHighColor(CColor(255, 0, 0));
    Step(50);
    SPicture picture(drawer);
    EXPECT_EQ(picture.Pixel(199, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.Pixel(198, 0), 0xFFFF0000u);
    // This column comes from the first step and has moved two to the left. It stays white because
    // a line keeps the colours it was written with.
    EXPECT_EQ(picture.Grey(197, 0), 255);
}

TEST_F(CurveOverTimeColorMap, DurationAndOrientationChangesRestartTheHistory) {
    Step(50);
    redraws.redraws = 0;
    drawer.SetDuration(5000); // unchanged
    EXPECT_EQ(drawer.GetWritePosition(), 2);
    drawer.SetDuration(0);
    EXPECT_EQ(drawer.GetWritePosition(), -1);
    Step(50); // renders nothing, still redraws
    EXPECT_EQ(drawer.GetWritePosition(), -1);
    EXPECT_EQ(redraws.redraws, 2);

    drawer.SetDuration(1000); // ten columns per 50 ms
    // A column now stands for 1000 / 200 = 5 ms.
    Step(50);
    EXPECT_EQ(drawer.GetWritePosition(), 10);
    drawer.SetOrientation(1);
    EXPECT_EQ(drawer.GetWritePosition(), -1);
    EXPECT_EQ(SPicture(drawer).Pixel(100, 5), 0u);
}

TEST_F(CurveOverTimeColorMap, OpacityIsAppliedWhenDrawing) {
    viewer.level = 1;
    Step(50);
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    SPicture picture(drawer);
    // The colour is multiplied by the alpha: white at half opacity has 0x80 in all four bytes.
    EXPECT_EQ(picture.Pixel(199, 0), 0x80808080u);
}

TEST(CurveOverTimeColorMapWidget, ATimerOfFiftyMillisecondsSamplesTheCurve) {
    CManualClock clock(1000);
    CScopedClock scopedClock(clock);
    CFakeTimerProvider timers;
    CSquareCurve curve;
    {
        CGUICurveOverTimeColorMap widget(&timers);
        EXPECT_EQ(&widget.GetGraphics(), &widget.GetDrawer());
        EXPECT_FALSE(widget.IsMouseSensitive());
        ASSERT_EQ(timers.timers.size(), 1u);
        EXPECT_EQ(timers.timers[0].second, 50);
        // Setting the period it already has keeps the running timer, so no second one is added.
        widget.SetRefreshPeriod(50);
        EXPECT_EQ(timers.adds, 1);

        widget.GetCurveViewer().Connect(&curve);
        widget.GetDrawer().SetSize(C2DSize(200, 10));
        // The 101 ticks have 100 gaps of 50 ms between them, which is one full turn of 200
        // columns; the first tick finds no time elapsed.
        for (int tick = 0; tick <= 100; ++tick) {
            timers.TickAll();
            clock.Advance(50);
        }
        EXPECT_FALSE(widget.GetDrawer().IsTransparent());
        SPicture picture(widget.GetDrawer());
        for (int row = 0; row < 10; ++row) {
            const double x = (9 - row) / 9.0; // y = x², upward
            // Row 5, for example, has x = 4 / 9 and x² = 0.1975, which gives a grey of 50.
            EXPECT_EQ(picture.Grey(150, row), static_cast<int>(x * x * 255)) << row;
        }

        widget.SetRefreshPeriod(0);
        EXPECT_TRUE(timers.timers.empty());
        widget.SetRefreshPeriod(20);
        ASSERT_EQ(timers.timers.size(), 1u);
        EXPECT_EQ(timers.timers[0].second, 20);
        widget.GetCurveViewer().Disconnect();
    }
    EXPECT_TRUE(timers.timers.empty()); // removed, and its command deleted, with the widget
    // One removal comes from the period of 0 and one from the widget's destructor; going from 0 to
    // 20 had no timer to remove.
    EXPECT_EQ(timers.removes, 2);

    // Without a timer provider the map stays still.
    CGUICurveOverTimeColorMap still(nullptr);
    EXPECT_EQ(still.GetRefreshPeriod(), 50);
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
