/*
 * Plays mouse, wheel and key input into a scratch pad and checks the values and capture gestures
 * that result. Drags move x and y relative to the press point, the wheel and the plus and minus
 * keys step z, and the arrow and page keys step x or y. A step of a continuous parameter is one
 * over its pixel range, which starts at 40. Gestures end on button release, key release or focus
 * loss, and for the wheel on a timer that the tests advance by hand.
 */
#include "datamodel/guiwidgets/ParamScratchPad.h"

#include "ButtonTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Keys = Tovik::GUI::Keys;
using GUIWidgets::CParamScratchPad;
using KnobInput::CGestures;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::CTestTimers;
using KnobInput::kAlt;
using KnobInput::kCtrl;
using KnobInput::kShift;
using Tovik::Core::C2DPoint;
using WidgetInputTest::CButtonDriver;

constexpr unsigned kShiftHeld = 1u << kShift;

// A hosted pad on three continuous parameters over 0..1 (default 0.5), starting at 0.2.
struct SPad {
    // The pad and the driver refer to the members above them, so parameters and timers are
    // declared first and destroyed last.
    CParam x{0.2};
    CParam y{0.2};
    CParam z{0.2};
    CTestTimers timers;
    CParamScratchPad pad{&x, &y, &z, &timers};
    CButtonDriver driver{pad};

    SPad() {
        // A count of -1 makes the controls continuous, so a value such as 0.225 is not snapped to
        // a position.
        for (auto* control :
             {&pad.GetXParamControl(), &pad.GetYParamControl(), &pad.GetZParamControl()})
            control->SetPositionsCount(-1);
    }
    GUIWidgets::CScratchPadMouseControl& Mouse() { return pad.GetMouseControl(); }
    GUIWidgets::CScratchPadKeyboardControl& Keys() { return pad.GetKeyboardControl(); }
    // The held argument is a bit mask of modifier keys, built like kShiftHeld.
    void Press(C2DPoint at, unsigned held = 0) {
        driver.Mouse().OnLeftButtonDown(CMouse(at, held));
    }
    void DragTo(C2DPoint at, unsigned held = 0) { driver.Mouse().OnMouseDrag(CMouse(at, held)); }
    void Release(C2DPoint at) { driver.Mouse().OnLeftButtonUp(CMouse(at)); }
    void Wheel(int notches, unsigned held = 0) {
        driver.Mouse().OnMouseWheel(CMouse({}, held, notches));
    }
    void Key(const CKey& key) { driver.Key(key); }
};

struct SPadCase {
    const char* name;
    void (*act)(SPad&);
    double x, y, z;
};

// Key cases count in steps of 1 / 40 = 0.025: a repeat of 3 adds 0.075, and Page Up takes five
// steps, 0.125.
TEST(ParamScratchPad, InputMovesTheParametersAsTheCaseSays) {
    const SPadCase cases[] = {
        {"10 px right with the range of 40",
         [](SPad& p) {
             // 10 / 40 = 0.25 on top of 0.2 gives 0.45.
             p.Press({100, 100});
             p.DragTo({110, 100});
             p.Release({110, 100});
         },
         0.45, 0.2, 0.2},
        {"upward raises y",
         [](SPad& p) {
             // Pixel rows count downward, so 100 to 80 is 20 px up: 0.2 + 20 / 40 = 0.7.
             p.Press({100, 100});
             p.DragTo({100, 80});
         },
         0.2, 0.7, 0.2},
        // 10 px at full speed, then Shift: no jump, and the next 40 px add a tenth of the range.
        {"shift mid-drag re-anchors",
         [](SPad& p) {
             p.Press({100, 100});
             p.DragTo({110, 100});
             // The same point with another modifier: the value reached here becomes the new start.
             // Scaling the whole way from the press at the fine rate would pull x back to 0.2 +
             // 0.025.
             p.DragTo({110, 100}, kShiftHeld);
             EXPECT_NEAR(p.x.GetValue(), 0.45, 1e-9);
             p.DragTo({150, 100}, kShiftHeld);
         },
         0.55, 0.2, 0.2},
        // 1 is reached at 132 px: overshooting pins x there until the pointer comes back.
        {"clamped, then back past where 1 was reached",
         [](SPad& p) {
             p.Press({100, 100});
             // 0.2 + 100 / 40 is 2.7, held at 1. The drag still counts from the press point and
             // not from the clamp, so 40 px give 1.2, again held at 1, and 22 px give 0.2 + 0.55 =
             // 0.75.
             p.DragTo({200, 100});
             p.DragTo({140, 100});
             EXPECT_EQ(p.x.GetValue(), 1);
             p.DragTo({122, 100});
         },
         0.75, 0.2, 0.2},
        {"a moved widget does not disturb the drag",
         [](SPad& p) {
             p.Press({100, 100});
             // Mouse points are relative to the pad. Comparing them directly would read 100 to 80
             // as 20 px left and lower x.
             p.pad.SetPosition({30, 0});
             p.DragTo({80, 100}); // the pointer 10 px right on the screen
         },
         0.45, 0.2, 0.2},
        {"a range of 0 freezes the axis",
         [](SPad& p) {
             // A range of 0 must not become a divisor. The y axis keeps its own range and rises by
             // 40 / 40, clamped to 1.
             p.pad.SetXPixelRange(0);
             p.Press({100, 100});
             p.DragTo({140, 60});
         },
         0.2, 1, 0.2},
        {"alt click resets all three",
         [](SPad& p) {
             // The reset click starts no drag, so the move that follows changes nothing.
             p.Press({100, 100}, 1u << kAlt);
             p.DragTo({140, 100});
         },
         0.5, 0.5, 0.5},
        {"ctrl click resets when chosen",
         [](SPad& p) {
             p.Mouse().SetResetModifierKey(kCtrl);
             p.Press({100, 100}, 1u << kCtrl);
         },
         0.5, 0.5, 0.5},
        {"alt drags when ctrl is chosen",
         [](SPad& p) {
             // With Ctrl chosen, Alt no longer resets and does not slow the drag either: 10 px
             // still add 0.25.
             p.Mouse().SetResetModifierKey(kCtrl);
             p.Press({100, 100}, 1u << kAlt);
             p.DragTo({110, 100}, 1u << kAlt);
         },
         0.45, 0.2, 0.2},
        {"right button resets", [](SPad& p) { p.driver.RightClick(); }, 0.5, 0.5, 0.5},
        {"continuous notch", [](SPad& p) { p.Wheel(1); }, 0.2, 0.2, 0.225},
        {"fine continuous notch", [](SPad& p) { p.Wheel(1, kShiftHeld); }, 0.2, 0.2, 0.2025},
        {"reversed notch",
         [](SPad& p) {
             // Two notches of 0.025 are subtracted: 0.2 - 0.05 = 0.15.
             p.Mouse().SetReverseMouseWheel(true);
             p.Wheel(2);
         },
         0.2, 0.2, 0.15},
        {"notch on 5 positions",
         [](SPad& p) {
             // Five positions lie 0.25 apart. 0.2 is nearest to position 1, and one notch on is
             // position 2, which is 0.5.
             p.pad.GetZParamControl().SetPositionsCount(5);
             p.Wheel(1);
         },
         0.2, 0.2, 0.5},
        {"fine notch on 5 positions",
         [](SPad& p) {
             // Shift cannot split a position, so the step stays a whole one: position 1 - 1 = 0.
             p.pad.GetZParamControl().SetPositionsCount(5);
             p.Wheel(-1, kShiftHeld);
         },
         0.2, 0.2, 0.0},
        {"sub-notch on a single position",
         [](SPad& p) {
             // A single position leaves no span to divide by; the value goes to the bottom of the
             // range even for 0 notches.
             p.pad.GetZParamControl().SetPositionsCount(1);
             p.Wheel(0);
         },
         0.2, 0.2, 0.0},
        {"key repeat 3", [](SPad& p) { p.Key(CKey(Keys::kArrowRight, 0, 3)); }, 0.275, 0.2, 0.2},
        {"arrow down", [](SPad& p) { p.Key(CKey(Keys::kArrowDown)); }, 0.2, 0.175, 0.2},
        {"page up", [](SPad& p) { p.Key(CKey(Keys::kPageUp)); }, 0.2, 0.325, 0.2},
        // Reversed, position 0 is the top of the range: "+" still raises the value.
        {"plus on reversed z",
         [](SPad& p) {
             p.pad.GetZParamControl().SetReverse(true);
             p.Key(WidgetInputTest::Char('+'));
         },
         0.2, 0.2, 0.225},
        {"minus", [](SPad& p) { p.Key(WidgetInputTest::Char('-', 2)); }, 0.2, 0.2, 0.15},
        {"D resets", [](SPad& p) { p.Key(WidgetInputTest::Char('D')); }, 0.5, 0.5, 0.5},
        {"keys disabled pass on",
         [](SPad& p) {
             // Switched off, the control neither acts on a key nor claims it in WantsKey.
             p.Keys().SetEnabled(false);
             p.Key(CKey(Keys::kArrowRight));
             p.Key(WidgetInputTest::Char('d'));
             EXPECT_FALSE(p.Keys().WantsKey(CKey(Keys::kArrowRight)));
         },
         0.2, 0.2, 0.2},
    };
    for (const SPadCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh pad for each case, so no value, setting or running gesture carries over.
        SPad p;
        test.act(p);
        EXPECT_NEAR(p.x.GetValue(), test.x, 1e-9);
        EXPECT_NEAR(p.y.GetValue(), test.y, 1e-9);
        EXPECT_NEAR(p.z.GetValue(), test.z, 1e-9);
        // Every gesture but an unreleased drag ends once a wheel burst had time to.
        p.Release({0, 0});
        p.timers.Advance(1000);
        EXPECT_FALSE(p.x.IsCapturing() || p.y.IsCapturing() || p.z.IsCapturing());
    }
}

TEST(ParamScratchPad, ADragIsOneGestureOfXAndYAndShowsThePushedState) {
    SPad p;
    CGestures x(p.x), y(p.y), z(p.z);
    p.Press({10, 10});
    EXPECT_TRUE(p.pad.GetWidgetState().GetPushed());
    // Both moves share one begin and one end, and z stays uncaptured because a drag does not touch
    // it.
    p.DragTo({20, 10});
    p.DragTo({30, 0});
    p.Release({30, 0});
    EXPECT_FALSE(p.pad.GetWidgetState().GetPushed());
    EXPECT_EQ(x.begins, 1);
    EXPECT_EQ(x.ends, 1);
    EXPECT_EQ(y.ends, 1);
    EXPECT_EQ(z.begins, 0);

    // A held key is one gesture up to its release; the focus loss ends it too.
    p.Keys().OnKeyDown(CKey(Keys::kArrowRight));
    // The second key down without a release is a repeat and must join the running gesture.
    p.Keys().OnKeyDown(CKey(Keys::kArrowRight));
    EXPECT_TRUE(p.x.IsCapturing());
    p.Keys().OnKeyUp(CKey(Keys::kArrowRight));
    EXPECT_EQ(x.begins, 2);
    EXPECT_EQ(x.ends, 2);
    p.Keys().OnKeyDown(WidgetInputTest::Char('+'));
    // The gesture of z ends although the key in this event is not the one that began it.
    p.Keys().OnFocusLost(CKey(Keys::kArrowRight));
    EXPECT_EQ(z.begins, 1);
    EXPECT_EQ(z.ends, 1);
}

TEST(ParamScratchPad, ThreeNotchesAreOneGestureEndedByTheIdleTimer) {
    SPad p;
    CGestures z(p.z, p.timers);
    for (int i = 0; i < 3; ++i) {
        p.Wheel(1);
        p.timers.Advance(100);
    }
    // The loop advances the clock by 100 ms after its last notch, so that notch lies 100 ms before
    // now.
    const int lastNotch = p.timers.now - 100;
    p.timers.Advance(1000);
    EXPECT_EQ(z.begins, 1);
    EXPECT_EQ(z.ends, 1);
    // The pauses of 100 ms are shorter than the idle time, so each further notch keeps the gesture
    // open instead of starting another.
    EXPECT_GE(z.lastEndMs - lastNotch, 200);
    EXPECT_LE(z.lastEndMs - lastNotch, 400);
    EXPECT_EQ(p.timers.Running(), 0u);
}

TEST(ParamScratchPad, ADestroyedPadEndsItsWheelGestureAndStopsItsTimer) {
    CParam z(0.2);
    CTestTimers timers;
    // Created with new so that the pad can go while the parameter and the timers live on to be
    // inspected.
    auto* pad = new CParamScratchPad(nullptr, nullptr, &z, &timers);
    pad->GetMouseControl().OnMouseWheel(CMouse({}, 0, 1));
    EXPECT_EQ(timers.Running(), 1u);
    EXPECT_TRUE(z.IsCapturing());
    delete pad;
    EXPECT_EQ(timers.Running(), 0u);
    EXPECT_FALSE(z.IsCapturing());
    timers.Advance(1000); // nothing fires into the destroyed pad
}

TEST(ParamScratchPad, PixelRangesReachBothControlsAndAMissingParameterIsSkipped) {
    CParam x(0.2);
    CParamScratchPad pad(&x);
    pad.SetXPixelRange(80);
    pad.SetZPixelRange(10);
    EXPECT_EQ(pad.GetXPixelRange(), 80);
    EXPECT_EQ(pad.GetYPixelRange(), 40);
    EXPECT_EQ(pad.GetZPixelRange(), 10);
    pad.GetXParamControl().SetPositionsCount(-1);
    // A repeat of 4 at a range of 80 adds 4 / 80 = 0.05 to 0.2.
    pad.GetKeyboardControl().OnKeyDown(CKey(Keys::kArrowRight, 0, 4));
    EXPECT_NEAR(x.GetValue(), 0.25, 1e-9);
    // Unconnected y and z: drags, wheel and resets touch x only, without faults.
    pad.GetMouseControl().OnLeftButtonDown(CMouse({0, 0}));
    // 40 / 80 = 0.5 on top of 0.25 gives 0.75.
    pad.GetMouseControl().OnMouseDrag(CMouse({40, -40}));
    pad.GetMouseControl().OnLeftButtonUp(CMouse({40, -40}));
    pad.GetMouseControl().OnMouseWheel(CMouse({}, 0, 1));
    EXPECT_NEAR(x.GetValue(), 0.75, 1e-9);
    EXPECT_TRUE(pad.IsAutoFocus());
}

TEST(ParamPadMouseTarget, APressJumpsToThePointThenDragsFromThere) {
    SPad p;
    p.pad.GetGraphics().SetSize({100, 100});
    // A separate mouse target on the same pad and parameter controls, called directly and not
    // through the driver.
    GUIWidgets::CParamPadMouseTarget click(nullptr, p.pad, p.pad.GetXParamControl(),
                                           p.pad.GetYParamControl(), p.pad.GetZParamControl(),
                                           nullptr, nullptr);
    CGestures x(p.x);
    // The jump divides by the full size: x is 25 / 100, and y counts from the bottom, 1 - 75 /
    // 100.
    click.OnLeftButtonDown(CMouse({25, 75}));
    EXPECT_NEAR(p.x.GetValue(), 0.25, 1e-9);
    EXPECT_NEAR(p.y.GetValue(), 0.25, 1e-9);
    // The drag uses the pixel range of 40 and not the pad's width of 100: 0.25 + 10 / 40 = 0.5.
    click.OnMouseDrag(CMouse({35, 75}));
    click.OnLeftButtonUp(CMouse({35, 75}));
    EXPECT_NEAR(p.x.GetValue(), 0.5, 1e-9);
    EXPECT_EQ(x.begins, 1);
    EXPECT_EQ(x.ends, 1);
    // A reset click does not jump; an empty pad jumps to 0.
    click.OnLeftButtonDown(CMouse({90, 10}, 1u << kAlt));
    EXPECT_NEAR(p.x.GetValue(), 0.5, 1e-9);
    p.pad.GetGraphics().SetSize({0, 0});
    click.OnLeftButtonDown(CMouse({90, 10}));
    click.OnLeftButtonUp(CMouse({90, 10}));
    EXPECT_EQ(p.x.GetValue(), 0);
    EXPECT_EQ(p.y.GetValue(), 0);
}

} // namespace
