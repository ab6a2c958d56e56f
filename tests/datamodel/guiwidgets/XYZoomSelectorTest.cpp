/*
 * Plays mouse gestures on a zoom pad and checks the parameters that come out. A press opens a
 * selection rectangle, a drag stretches it, and the release turns it into a zoom and an offset for
 * each axis, while x and y follow the pointer. A selector struct wires six parameters to the pad
 * and feeds it mouse events in that order. The tests then cover redraw areas, clamping beyond the
 * range, reset clicks, and selections or pads too small to zoom.
 */
#include "datamodel/guiwidgets/XYZoomSelector.h"

#include "ButtonTestSupport.h"
#include "ImageWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIXYZoomSelector;
using KnobInput::CGestures;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::kAlt;
using KnobInput::kCtrl;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using WidgetInputTest::CButtonDriver;

// A hosted 201 x 101 selector over x and y, zooms from 1 to 100 and offsets from 0 to 1, all at
// their defaults (1 and 0) unless a test moves them.
struct SSelector {
    // The parameters come before the pad, so they outlive it: members are destroyed in reverse
    // order and nothing here disconnects them. The driver is built on the pad and has to follow
    // it.
    CParam x{0}, y{0};
    CParam xZoom{1, 1, 100, 1}, yZoom{1, 1, 100, 1};
    CParam xOffset{0, 0, 1, 0}, yOffset{0, 0, 1, 0};
    CGUIXYZoomSelector pad;
    CButtonDriver driver{pad};

    SSelector() {
        pad.GetXParamControl().Connect(&x);
        pad.GetYParamControl().Connect(&y);
        pad.GetXZoomParamControl().Connect(&xZoom);
        pad.GetYZoomParamControl().Connect(&yZoom);
        pad.GetXOffsetParamControl().Connect(&xOffset);
        pad.GetYOffsetParamControl().Connect(&yOffset);
        // 201 x 101 pixels leave 200 and 100 steps between the first and last pixel, so pixel 50
        // across is exactly position 0.25.
        pad.GetGraphics().SetSize({201, 101});
    }
    // Sends a whole gesture with a single drag step. With equal points it is a click, though a
    // drag event without motion is still sent. The held keys are a bit mask, one bit per key
    // number, and stay down throughout.
    void Select(C2DPoint from, C2DPoint to, unsigned held = 0) {
        driver.Mouse().OnLeftButtonDown(CMouse(from, held));
        driver.Mouse().OnMouseDrag(CMouse(to, held));
        driver.Mouse().OnLeftButtonUp(CMouse(to, held));
    }
    C2DRectangle Selection() { return pad.GetSelectorGraphics().GetSelection(); }
};

// Tests the alpha byte alone, so a faintly covered pixel counts as drawn whatever its colour.
bool Drawn(const GUIWidgets::CRendered& image, int x, int y) {
    return (image.At(x, y) >> 24) != 0;
}

TEST(XYZoomSelector, ASelectionFillsThePadAndIsOneGesturePerZoomParameter) {
    SSelector s;
    CGestures xZoom(s.xZoom), yZoom(s.yZoom), xOffset(s.xOffset), yOffset(s.yOffset);
    s.driver.Mouse().OnLeftButtonDown(CMouse({50, 25}));
    EXPECT_EQ(s.Selection(), C2DRectangle(50, 25, 1, 1));
    // Both corner pixels belong to the selection: 149 - 50 + 1 = 100 wide and 74 - 25 + 1 = 50
    // high.
    s.driver.Mouse().OnMouseDrag(CMouse({149, 74}));
    EXPECT_EQ(s.Selection(), C2DRectangle(50, 25, 100, 50));
    {
        // Only the outline is painted: corners and top edge are lit, while the middle and the
        // pixels just outside stay clear.
        const GUIWidgets::CRendered image(s.pad.GetGraphics(), {201, 101});
        EXPECT_TRUE(Drawn(image, 50, 25));
        EXPECT_TRUE(Drawn(image, 149, 74));
        EXPECT_TRUE(Drawn(image, 100, 25));
        EXPECT_FALSE(Drawn(image, 100, 50));
        EXPECT_FALSE(Drawn(image, 49, 25));
        EXPECT_FALSE(Drawn(image, 150, 75));
    }
    // x and y follow the pointer during the selection.
    EXPECT_NEAR(s.x.GetValue(), 149.0 / 200, 1e-9);
    // y grows upward, so row 74 of 0 to 100 is position (100 - 74) / 100.
    EXPECT_NEAR(s.y.GetValue(), 26.0 / 100, 1e-9);
    EXPECT_TRUE(s.xZoom.IsCapturing());

    s.driver.Mouse().OnLeftButtonUp(CMouse({149, 74}));
    // The zoom is the pad's size over the selection's: 201 / 100 and 101 / 50. The selection's
    // centre, 50 + 100 / 2 = 100 of 200 steps, is position 0.5, which gives the offset (2.01 * 0.5
    // - 0.5) / (2.01 - 1) = 0.5.
    EXPECT_NEAR(s.xZoom.GetValue(), 2.01, 1e-9);
    EXPECT_NEAR(s.yZoom.GetValue(), 2.02, 1e-9);
    EXPECT_NEAR(s.xOffset.GetValue(), 0.5, 1e-9);
    EXPECT_NEAR(s.yOffset.GetValue(), 0.5, 1e-9);
    EXPECT_EQ(s.Selection().GetSize(), Tovik::Core::C2DSize(0, 0));
    for (const CGestures* gestures : {&xZoom, &yZoom, &xOffset, &yOffset}) {
        EXPECT_EQ(gestures->begins, 1);
        EXPECT_EQ(gestures->ends, 1);
    }
}

TEST(XYZoomSelector, ARedrawCoversTheOldAndTheNewSelection) {
    SSelector s;
    s.driver.Mouse().OnLeftButtonDown(CMouse({10, 10}));
    // The log starts after the press, so the first rectangle it holds is the drag's repaint of the
    // old selection.
    GUIWidgets::CRedrawLog redraws(s.pad.GetGraphics());
    s.driver.Mouse().OnMouseDrag(CMouse({5, 20}));
    ASSERT_EQ(redraws.rects.size(), 2u);
    EXPECT_EQ(redraws.rects[0], C2DRectangle(10, 10, 1, 1));
    // Leftward: the corners' rectangle turned round.
    EXPECT_EQ(redraws.rects[1], C2DRectangle(6, 10, 4, 11));
    s.pad.GetSelectorGraphics().GetRectangleGraphics().SetColor(Tovik::Core::CColor(1, 2, 3));
    EXPECT_EQ(redraws.rects.back().GetPosition(), C2DPoint(6, 10));
}

TEST(XYZoomSelector, AReleaseBeyondTheRangeIsClampedToTheLastPixelsShowingIt) {
    // Unzoomed, the whole pad shows the range; zoomed 2 on the right half (offset 1), the range
    // starts 200 pixels left of the pad.
    struct SCase {
        double zoom, offset;
        C2DPoint beyond, edge;
    };
    for (const SCase& test :
         {SCase{1, 0, {400, 300}, {200, 100}}, SCase{2, 1, {-500, -300}, {-199, 0}}}) {
        SCOPED_TRACE(test.zoom);
        double zooms[2][2], offsets[2][2];
        // Each release gets a fresh selector, because a finished selection changes the zooms and
        // offsets the next one would start from.
        for (int i = 0; i < 2; ++i) {
            SSelector s;
            s.pad.GetXParamControl().SetZoom(test.zoom);
            s.pad.GetXParamControl().SetZoomOffset(test.offset);
            s.Select({100, 50}, i == 0 ? test.beyond : test.edge);
            zooms[i][0] = s.xZoom.GetValue();
            zooms[i][1] = s.yZoom.GetValue();
            offsets[i][0] = s.xOffset.GetValue();
            offsets[i][1] = s.yOffset.GetValue();
        }
        for (int axis = 0; axis < 2; ++axis) {
            // Without this, two selections that were both ignored would compare equal and pass.
            EXPECT_NE(zooms[0][axis], 1);
            EXPECT_DOUBLE_EQ(zooms[0][axis], zooms[1][axis]);
            EXPECT_DOUBLE_EQ(offsets[0][axis], offsets[1][axis]);
        }
    }
}

TEST(XYZoomSelector, ResetClicksReturnZoomsAndOffsetsToTheirDefaults) {
    struct SCase {
        const char* name;
        int resetKey;
        void (*act)(SSelector&);
        bool resets;
    };
    const SCase cases[] = {
        {"alt click", kAlt,
         [](SSelector& s) {
             s.Select({10, 10}, {10, 10}, 1u << kAlt);
         },
         true},
        {"ctrl click, ctrl chosen", kCtrl,
         [](SSelector& s) {
             s.Select({10, 10}, {10, 10}, 1u << kCtrl);
         },
         true},
        {"alt click, ctrl chosen", kCtrl,
         [](SSelector& s) {
             s.Select({10, 10}, {10, 10}, 1u << kAlt);
         },
         false},
        {"right click", kAlt, [](SSelector& s) { s.driver.RightClick(); }, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        SSelector s;
        // All four values start away from their defaults, so a reset that misses one of them
        // shows.
        s.xZoom.SetValue(4);
        s.yZoom.SetValue(3);
        s.xOffset.SetValue(0.2);
        s.yOffset.SetValue(0.7);
        s.pad.GetMouseControl().SetResetModifierKey(test.resetKey);
        test.act(s);
        if (test.resets) {
            EXPECT_EQ(s.xZoom.GetValue(), 1);
            EXPECT_EQ(s.yZoom.GetValue(), 1);
            EXPECT_EQ(s.xOffset.GetValue(), 0);
            EXPECT_EQ(s.yOffset.GetValue(), 0);
        } else {
            // A selection of one pixel: the unzoomed x axis keeps its offset.
            EXPECT_EQ(s.xOffset.GetValue(), 0.2);
        }
        // A click must close its gesture whether it resets or not; one zoom and one offset are
        // checked here.
        EXPECT_FALSE(s.xZoom.IsCapturing() || s.yOffset.IsCapturing());
    }
}

TEST(XYZoomSelector, DegenerateSelectionsAndPads) {
    // Only the zooms connected: the offsets stay where they are.
    {
        SSelector s;
        // With no parameter to receive the x offset, the selection must still deliver the x zoom.
        s.pad.GetXOffsetParamControl().Disconnect();
        s.xOffset.SetValue(0.3);
        s.Select({50, 25}, {149, 74});
        EXPECT_NEAR(s.xZoom.GetValue(), 2.01, 1e-9);
        EXPECT_EQ(s.xOffset.GetValue(), 0.3);
    }
    // A click without motion keeps the zooms; a zoomed axis pans to centre on the click.
    {
        SSelector s;
        s.pad.GetXParamControl().SetZoom(2);
        s.pad.GetXParamControl().SetZoomOffset(0);
        s.Select({150, 50}, {150, 50});
        // The zoom was set on the x control, yet it is read here from the connected zoom
        // parameter.
        EXPECT_EQ(s.xZoom.GetValue(), 2);
        EXPECT_EQ(s.yZoom.GetValue(), 1);
        // Centre at 150.5 of 200 pixels showing the lower half: position 0.37625.
        EXPECT_NEAR(s.xOffset.GetValue(), (2 * 0.37625 - 0.5) / 1, 1e-9);
        // The formula above gives x the offset 0.2525. At zoom 1 its divisor, zoom - 1, would be
        // zero, and the whole range is in view anyway, so y has nowhere to pan.
        EXPECT_EQ(s.yOffset.GetValue(), 0);
    }
    // A pad one pixel high changes nothing but still ends the gestures.
    {
        SSelector s;
        // A single row has no steps between first and last pixel, so no y position can be worked
        // out; the x zoom is left alone too, although the drag is 100 pixels wide.
        s.pad.GetGraphics().SetSize({201, 1});
        s.Select({50, 0}, {149, 0});
        EXPECT_EQ(s.xZoom.GetValue(), 1);
        EXPECT_FALSE(s.xZoom.IsCapturing());
    }
}

TEST(XYZoomSelector, XAndYFollowThePointer) {
    SSelector s;
    // No button is down: a plain move is enough to set x and y. Column 50 of 200 steps is 0.25,
    // and the top row is y = 1.
    s.driver.Mouse().OnMouseMove(CMouse({50, 0}));
    EXPECT_NEAR(s.x.GetValue(), 0.25, 1e-9);
    EXPECT_NEAR(s.y.GetValue(), 1, 1e-9);
}

} // namespace
