/*
 * Plays clicks and keys on an image button tied to a parameter and checks the value it ends at. A
 * click or a button key steps to the next position when it is released, and a chosen modifier, a
 * right click or D resets the value instead. With n positions a step is 1 / (n - 1) of the range,
 * and past the top it loops to the start unless looping is off. The tests also check that each
 * press is one gesture that gets closed, even when the button is disabled while held.
 */
#include "datamodel/guiwidgets/GUIImageParamButton.h"

#include "ButtonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Keys = Tovik::GUI::Keys;
using KnobInput::CGestures;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::kAlt;
using KnobInput::kCtrl;
using KnobInput::kShift;
using Tovik::DataModel::GUIWidgets::CGUIImageParamButton;
using WidgetInputTest::CButtonDriver;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;

struct SButtonCase {
    const char* name;
    int positions; // -1: continuous
    double start;
    // Gets the button as well as the driver, because some cases change its settings before they
    // send the input.
    std::function<void(CGUIImageParamButton&, CButtonDriver&)> act;
    // Three positions lie at 0, 0.5 and 1, so one step from 0 gives 0.5. The 21 positions of a
    // fine step leave 20 gaps, so it gives 1 / 20 = 0.05.
    double expected;
};

TEST(ImageParamButton, InputStepsOrResetsAsTheCaseSays) {
    // Shared by the cases that are one plain click and differ just in their positions and start.
    const auto click = [](CGUIImageParamButton&, CButtonDriver& d) {
        d.Click();
    };
    const SButtonCase cases[] = {
        {"two positions: 0 to 1", 2, 0, click, 1},
        {"two positions: 1 loops to 0", 2, 1, click, 0},
        {"no loop: stays at 1", 2, 1,
         [](auto& b, auto& d) {
             // From the last position a step without looping has nowhere to go, so the value
             // stays.
             b.SetLoop(false);
             d.Click();
         },
         1},
        {"three positions, twice", 3, 0,
         [](auto&, auto& d) {
             d.Click();
             d.Click();
         },
         1},
        {"continuous: no step", -1, 0.3, click, 0.3},
        {"single position: no step", 1, 0, click, 0},
        // The second press of a double click arrives as the double click.
        {"double click steps twice", 5, 0,
         [](auto&, auto& d) {
             d.Click();
             // Without its own release this press would stay open and the value would stop at
             // 0.25, the first of five positions' steps.
             d.Mouse().OnLeftDoubleClick(CMouse({1, 1}));
             d.Release();
         },
         0.5},
        // Shift multiplies the positions by the fine ratio: 21 of them.
        {"shift click steps finely", 3, 0, [](auto&, auto& d) { d.Click(1u << kShift); }, 0.05},
        {"released outside: no step", 3, 0,
         [](auto&, auto& d) {
             // The step belongs to the release, so leaving first drops it and closes the gesture.
             d.Press();
             d.Leave();
             d.Release();
         },
         0},
        {"back inside before the release", 3, 0,
         [](auto&, auto& d) {
             d.Press();
             d.Leave();
             d.Enter();
             d.Release();
         },
         0.5},
        {"alt click resets", 3, 1, [](auto&, auto& d) { d.Click(1u << kAlt); }, 0.5},
        {"ctrl click resets when chosen", 3, 1,
         [](auto& b, auto& d) {
             // From 1 a step would loop to 0, so 0.5 can only come from the reset.
             b.GetUserControl().SetResetModifierKey(kCtrl);
             d.Click(1u << kCtrl);
         },
         0.5},
        {"alt not chosen steps", 3, 1,
         [](auto& b, auto& d) {
             // With Ctrl chosen, Alt has no meaning for the button: the click steps from 1 and
             // loops to 0.
             b.GetUserControl().SetResetModifierKey(kCtrl);
             d.Click(1u << kAlt);
         },
         0},
        {"right click resets", 3, 0, [](auto&, auto& d) { d.RightClick(); }, 0.5},
        {"Enter steps", 3, 0, [](auto&, auto& d) { d.Key(CKey(Keys::kEnter)); }, 0.5},
        {"page down steps forward too", 3, 0, [](auto&, auto& d) { d.Key(CKey(Keys::kPageDown)); },
         0.5},
        {"a held arrow steps once", 3, 0,
         [](auto&, auto& d) {
             // The key down repeats with a growing repeat count, as for a held key. Three steps
             // would go through 0.5 and 1 and back to 0.
             for (int i = 0; i < 3; ++i)
                 d.Keys().OnKeyDown(CKey(Keys::kArrowUp, 0, static_cast<unsigned short>(i + 1)));
             d.Keys().OnKeyUp(CKey(Keys::kArrowUp));
         },
         0.5},
        {"space is no button key", 3, 0, [](auto&, auto& d) { d.Key(CKey(Keys::kSpace)); }, 0},
        {"D resets", 3, 1, [](auto&, auto& d) { d.Key(WidgetInputTest::Char('D')); }, 0.5},
        {"keys switched off", 3, 0,
         [](auto& b, auto& d) {
             b.GetUserControl().GetDefaultKeys().SetEnabled(false);
             d.Key(CKey(Keys::kEnter));
             d.Key(WidgetInputTest::Char('d'));
             EXPECT_FALSE(d.Keys().WantsKey(CKey(Keys::kEnter)));
             // The two keys above changed nothing, so this click alone takes the value from 0 to
             // 0.5.
             d.Click(); // the mouse still works
         },
         0.5},
        // A key press cancelled by the mouse leaving: the key release finds nothing pushed.
        {"key press cancelled by a leave", 3, 0,
         [](auto&, auto& d) {
             d.Keys().OnKeyDown(CKey(Keys::kEnter));
             // The leave takes the button out of its pushed state, so the key's release does not
             // step.
             d.Leave(false);
             d.Keys().OnKeyUp(CKey(Keys::kEnter));
         },
         0},
    };
    for (const SButtonCase& test : cases) {
        SCOPED_TRACE(test.name);
        CParam param(test.start);
        CGUIImageParamButton button(&param);
        if (test.positions < 0)
            button.GetParamControl().SetPositionsCount(-1);
        else
            button.GetKnobGraphics().SetImagesCount(test.positions);
        CButtonDriver driver(button);
        // Listens before the input starts, so that a gesture left open would show as more begins
        // than ends.
        CGestures gestures(button.GetParamControl());
        test.act(button, driver);
        // The tolerance covers steps such as 0.05 that a double cannot hold exactly.
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-6);
        EXPECT_FALSE(button.GetParamControl().IsCapturing());
        EXPECT_EQ(gestures.begins, gestures.ends);
        EXPECT_FALSE(button.GetWidgetState().GetPushed());
    }
}

TEST(ImageParamButton, AClickIsOneGestureShowingThePushedFrameWhileHeld) {
    CParam param(0);
    CGUIImageParamButton button(&param);
    button.GetKnobGraphics().SetImagesCount(3);
    CButtonDriver driver(button);
    CGestures gestures(button.GetParamControl());
    auto& drawer = button.GetKnobGraphics().GetDrawer();
    // The third click goes from 1 back to 0, so the four values cover a full loop and one more
    // step.
    const double seen[] = {0.5, 1, 0, 0.5};
    for (const double value : seen) {
        driver.Press();
        // The pushed look and the frame are separate indexes: the image shows the state, the frame
        // the value.
        EXPECT_EQ(drawer.GetImageIndex(), PushableWidget::kPushed);
        driver.Release();
        EXPECT_EQ(param.GetValue(), value);
        // Three images make the frame twice the value: 0.5 is frame 1 and 1 is frame 2.
        EXPECT_EQ(drawer.GetFrame(), static_cast<int>(value * 2));
    }
    EXPECT_EQ(gestures.begins, 4);
    EXPECT_EQ(gestures.ends, 4);
    EXPECT_NE(drawer.GetImageIndex(), PushableWidget::kPushed);
    EXPECT_TRUE(driver.Keys().WantsKey(WidgetInputTest::Char('d')));
    EXPECT_FALSE(driver.Keys().WantsKey(
        WidgetInputTest::Char('D'))); // the next target's answer, though D resets
}

// The state's value reads "disabled" while the widget is disabled: a release still ends the
// gesture of its press, so the host never keeps the parameter in touch mode.
TEST(ImageParamButton, APressOnADisabledButtonOrOneDisabledWhileHeldEndsItsGesture) {
    for (const bool disableFirst : {true, false}) {
        SCOPED_TRACE(disableFirst);
        CParam param(0);
        CGUIImageParamButton button(&param);
        CButtonDriver driver(button);
        if (disableFirst)
            button.SetEnabled(false);
        // The key and the mouse are held at the same time here, so the test has two presses to
        // end.
        driver.Keys().OnKeyDown(CKey(Keys::kEnter));
        driver.Press();
        EXPECT_TRUE(param.IsCapturing());
        // In the first pass this changes nothing; in the second it disables the button between
        // press and release.
        button.SetEnabled(false);
        EXPECT_EQ(button.GetWidgetState().GetValue(), PushableWidget::kDisabled);
        driver.Release();
        driver.Keys().OnKeyUp(CKey(Keys::kEnter));
        // The parameter and the control are both checked, since each reports a capture of its own.
        EXPECT_FALSE(param.IsCapturing());
        EXPECT_FALSE(button.GetParamControl().IsCapturing());
        EXPECT_FALSE(button.GetWidgetState().GetPushed());
    }
}

} // namespace

namespace {

// A count at the top of the int range: the index of the position is taken without overflow.
TEST(ImageParamButtonWide, AWideIntegerParameterStaysAtItsTopOrLoops) {
    // 4e9 is larger than 2147483647, the top of a 32-bit int, yet a double holds it exactly, so
    // the values below can be compared with no tolerance.
    CParam param(4e9, 0, 4e9, 0, 1);
    CGUIImageParamButton button(&param);
    button.GetParamControl().ResetPositionsCount();
    CButtonDriver driver(button);
    button.SetLoop(false);
    // The value is already at the top, so without looping the click must leave it there.
    driver.Click();
    EXPECT_EQ(param.GetValue(), 4e9);
    button.SetLoop(true);
    // The same click with looping on goes from the top to the bottom of the range.
    driver.Click();
    EXPECT_EQ(param.GetValue(), 0);
}

} // namespace
