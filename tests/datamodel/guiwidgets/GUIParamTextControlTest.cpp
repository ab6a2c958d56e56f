/*
 * Tests a control that shows a parameter as text and edits it by dragging and keys. The input
 * cases shared with the knobs run first, then a hosted fixture checks the text colour for each
 * state and the text and size during a drag. The last test covers a fixed size and a control with
 * no parameter that is bound later. Input is handed straight to the control's mouse and keyboard
 * objects, so no window is involved.
 */
#include "datamodel/guiwidgets/GUIParamTextControl.h"

#include "GraphTestSupport.h"
#include "KnobInputCases.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Keys = Tovik::GUI::Keys;
using GUIWidgets::CGUIParamTextControl;
using GUIWidgets::SRedrawCounter;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::CTestTimers;
using KnobInput::SInput;
using Tovik::Core::CColor;
namespace PushableWidget = GUIWidgets::PushableWidget;

TEST(GUIParamTextControl, InputMovesThePositionAsTheKnobsDoes) {
    // A case written with 0 positions is passed on as -1; other counts go through unchanged, so 11
    // stays 11.
    KnobInput::RunCases<CGUIParamTextControl>([](CGUIParamTextControl& control, int positions) {
        control.GetParamControl().SetPositionsCount(positions == 0 ? -1 : positions);
    });
}

// A hosted control over a real parameter, its five state colours told apart.
class GUIParamTextControlHosted : public ::testing::Test {
protected:
    GUIParamTextControlHosted() {
        control.SetHost(&hostWidget, &host);
        for (int state = 0; state < 5; ++state)
            control.GetTextGraphics().SetStateTextColor(state, kColors[state]);
    }
    ~GUIParamTextControlHosted() override { control.SetHost(nullptr, nullptr); }

    CColor Shown() { return control.GetTextGraphics().GetDrawer().GetTextColor(); }
    std::string Text() { return control.GetViewer().GetValue(); }

    // State n has red n + 1, so a shown colour names exactly one state.
    static constexpr CColor kColors[5] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    CParam param{0.25};
    CTestTimers timers;
    LightWidgetTest::CFakeHostWidget hostWidget;
    LightWidgetTest::CFakeInputManager host;
    // Declared after the parameter, timers and host objects whose addresses it receives, so it is
    // destroyed before them.
    CGUIParamTextControl control{&param, &timers, true, true};
};

TEST_F(GUIParamTextControlHosted, TheTextColourFollowsTheState) {
    EXPECT_EQ(Shown(), kColors[PushableWidget::kNormal]);
    control.GetMouseTarget().OnMouseEnter(CMouse({2, 2}));
    EXPECT_EQ(Shown(), kColors[PushableWidget::kHover]);
    control.GetMouseControl().OnLeftButtonDown(CMouse({2, 2}));
    EXPECT_EQ(Shown(), kColors[PushableWidget::kPushed]);
    control.GetMouseControl().OnLeftButtonUp(CMouse({2, 2}));
    EXPECT_EQ(Shown(), kColors[PushableWidget::kHover]);
    control.SetEnabled(false);
    EXPECT_EQ(Shown(), kColors[PushableWidget::kDisabled]);

    // The current state's colour shows at once; another state's only when it comes; an equal
    // one draws nothing.
    SRedrawCounter redraws;
    control.GetTextGraphics().GetInvalidateEvent().AppendListener(&redraws);
    control.GetTextGraphics().SetStateTextColor(PushableWidget::kDisabled, {9, 9, 9});
    EXPECT_EQ(Shown(), (CColor{9, 9, 9}));
    EXPECT_EQ(redraws.redraws, 1);
    control.GetTextGraphics().SetStateTextColor(PushableWidget::kDisabled, {9, 9, 9});
    control.GetTextGraphics().SetStateTextColor(PushableWidget::kNormal, {8, 8, 8});
    EXPECT_EQ(redraws.redraws, 1);
    control.SetEnabled(true);
    // The mouse entered at the start and has not left since, so this leave is needed to reach the
    // normal state. It then shows the colour that was stored for that state while the control was
    // disabled.
    control.GetMouseTarget().OnMouseLeave(CMouse({}));
    EXPECT_EQ(Shown(), (CColor{8, 8, 8}));
    // The counter is a local and must come off the event before it goes out of scope, as the
    // control outlives it.
    control.GetTextGraphics().GetInvalidateEvent().RemoveListener(&redraws);
}

TEST_F(GUIParamTextControlHosted, ADragShowsEachValueAndGrowsAnAutoSizedControl) {
    control.GetViewer().GetConverter().SetContent("{value}");
    control.SetPixelRange(150); // a skin's 100 at a scale of 1.5
    param.SetValue(0.2);
    const auto before = control.GetSize();
    EXPECT_EQ(Text(), "0.2");
    auto& mouse = control.GetMouseControl();
    mouse.OnLeftButtonDown(CMouse({5, 100}));
    // 75 of 150 pixels up is half the range, so 0.2 becomes 0.7.
    mouse.OnMouseDrag(CMouse({5, 100 - 75}));
    EXPECT_EQ(Text(), "0.7"); // during the drag
    // The full 150 pixels would give 1.2, which is limited to 1.
    mouse.OnMouseDrag(CMouse({5, 100 - 150}));
    EXPECT_NEAR(param.GetValue(), 1, 1e-9);
    // The longer text arrives while the button is still down, so the growth is checked in the
    // middle of a gesture, against the size measured with only "0.2" showing.
    control.GetViewer().GetConverter().SetContent("{value} of the whole range");
    EXPECT_GT(control.GetSize().width, before.width);
    mouse.OnLeftButtonUp(CMouse({5, 100 - 150}));

    // Horizontal: to the right increases.
    control.SetHorizontal(true);
    param.SetValue(0);
    mouse.OnLeftButtonDown(CMouse({0, 0}));
    // 75 of 150 pixels to the right gives 0.5. The 40 pixels down must not count: read as a
    // vertical drag, the move would leave the value at 0.
    mouse.OnMouseDrag(CMouse({75, 40}));
    mouse.OnLeftButtonUp(CMouse({75, 40}));
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
}

TEST(GUIParamTextControl, AFixedSizeStaysAndAControlWithoutParameterChangesNothing) {
    CParam param(0.5);
    CGUIParamTextControl fixed(&param);
    fixed.SetSize({30, 12});
    param.SetValue(0.123456);
    // The new value needs a different text from 0.5, yet neither the control nor its drawer gives
    // up the 30 x 12 set before.
    EXPECT_EQ(fixed.GetSize(), (Tovik::Core::C2DSize{30, 12}));
    EXPECT_EQ(fixed.GetTextGraphics().GetDrawer().GetSize(), (Tovik::Core::C2DSize{30, 12}));

    CGUIParamTextControl empty;
    EXPECT_STREQ(empty.GetViewer().GetValue(), "");
    SInput input{empty.GetMouseControl(), empty.GetKeyboardControl()};
    // With nothing bound, a drag and a key must both pass without effect and leave the text empty.
    KnobInput::Drag(input, {{40, 0}});
    KnobInput::Key(input, CKey(Keys::kCharacter, 'd'));
    EXPECT_STREQ(empty.GetViewer().GetValue(), "");

    // Binding reaches both the control and the text.
    empty.Connect(&param);
    EXPECT_STRNE(empty.GetViewer().GetValue(), "");
    // The same drag that did nothing above now takes the parameter from 0.123456 to its top, 1.
    // The input object made before binding still works, so connecting does not replace the mouse
    // and keyboard controls.
    KnobInput::Drag(input, {{40, 0}});
    EXPECT_NEAR(param.GetValue(), 1, 1e-9);
    empty.Connect(nullptr);
}

} // namespace
