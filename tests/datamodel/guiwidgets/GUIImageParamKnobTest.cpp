/*
 * Feeds mouse and wheel input straight to an unhosted knob and checks the parameter value, the
 * gestures around the writes and the image frame shown. Wheel tests run on a hand-advanced clock,
 * because a burst of notches shares one gesture that a timer closes.
 */
#include "datamodel/guiwidgets/GUIImageParamKnob.h"

#include "KnobInputCases.h"

#include <gtest/gtest.h>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIImageParamKnob;
using KnobInput::CGestures;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::CTestTimers;

// Turns the wheel by whole notches; a negative count turns it back.
void WheelKnob(CGUIImageParamKnob& knob, int notches) {
    knob.GetMouseControl().OnMouseWheel(CMouse({}, 0, notches));
}

TEST(ImageParamKnob, InputMovesThePositionAsTheCaseSays) {
    KnobInput::RunCases<CGUIImageParamKnob>([](CGUIImageParamKnob& knob, int positions) {
        knob.GetKnobGraphics().SetImagesCount(positions);
        // The image count also sets the number of positions, so the continuous case, passed as 0,
        // must override it afterwards with -1.
        if (positions == 0)
            knob.GetParamControl().SetPositionsCount(-1);
    });
}

TEST(ImageParamKnob, AWheelBurstIsOneGestureEndedByTheIdleTimer) {
    CParam param(0);
    CTestTimers timers;
    CGUIImageParamKnob knob(&param, &timers);
    knob.GetKnobGraphics().SetImagesCount(11);
    CGestures gestures(knob.GetParamControl(), timers);
    for (int i = 0; i < 5; ++i) {
        WheelKnob(knob, 1);
        timers.Advance(50);
    }
    // Eleven images make steps of 0.1, so five notches from 0 reach 0.5.
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
    timers.Advance(1000);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // The fifth notch falls at 4 x 50 = 200 ms; the difference is the idle time after it.
    EXPECT_GE(gestures.lastEndMs - 200, 200);
    EXPECT_LE(gestures.lastEndMs - 200, 400);
    EXPECT_EQ(timers.Running(), 0u);

    // Without a delay every notch is a gesture of its own.
    knob.GetMouseControl().SetWheelEndCaptureDelay(0);
    WheelKnob(knob, 1);
    WheelKnob(knob, -1);
    // One gesture from the burst plus one for each of the two single notches.
    EXPECT_EQ(gestures.begins, 3);
    EXPECT_EQ(gestures.ends, 3);
    EXPECT_EQ(timers.Running(), 0u);
}

TEST(ImageParamKnob, ADestroyedKnobEndsItsWheelGestureAndStopsItsTimer) {
    CParam param(0);
    CTestTimers timers;
    auto* knob = new CGUIImageParamKnob(&param, &timers);
    knob->GetKnobGraphics().SetImagesCount(11);
    WheelKnob(*knob, 1);
    EXPECT_EQ(timers.Running(), 1u);
    EXPECT_TRUE(param.IsCapturing());
    delete knob;
    EXPECT_EQ(timers.Running(), 0u);
    EXPECT_FALSE(param.IsCapturing());
    timers.Advance(1000); // nothing fires into the destroyed knob
}

// With 64 frames the last is 63, so 0.5 falls at 31.5 and shows frame 32.
TEST(ImageParamKnob, DragShowsThePushedStripAndTheFrameOfTheValue) {
    CParam param(0.5);
    CGUIImageParamKnob knob(&param);
    knob.GetKnobGraphics().SetImagesCount(64);
    auto& drawer = knob.GetKnobGraphics().GetDrawer();
    EXPECT_EQ(drawer.GetFrame(), 32);
    knob.GetMouseControl().OnLeftButtonDown(CMouse({0, 0}));
    EXPECT_EQ(drawer.GetImageIndex(), GUIWidgets::PushableWidget::kPushed);
    // Dragging upwards, towards smaller y, raises the value; 100 pixels from the middle are enough
    // to reach the last frame.
    knob.GetMouseControl().OnMouseDrag(CMouse({0, -100}));
    EXPECT_EQ(drawer.GetFrame(), 63);
    knob.GetMouseControl().OnLeftButtonUp(CMouse({0, -100}));
    EXPECT_EQ(drawer.GetImageIndex(), GUIWidgets::PushableWidget::kNormal);

    // No dialog when switched off.
    knob.GetMouseControl().SetFineEditDialogEnabled(false);
    knob.GetMouseControl().OnLeftDoubleClick(CMouse({0, 0}));
    EXPECT_EQ(knob.GetMouseControl().GetFineEditDialog(), nullptr);
}

} // namespace
