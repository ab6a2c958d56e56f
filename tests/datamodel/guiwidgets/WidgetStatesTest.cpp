/*
 * Drives the two state objects that turn a light widget's conditions into one state value, and
 * counts the notifications they send. The fixture hosts one fake-backed widget; each test builds
 * states on it, then changes enabling, focus or the mouse position on the widget and reads the
 * state back. The pushed flag is the exception, as it is set on the state itself. A state must be
 * gone before the fixture's widget is.
 */
#include "datamodel/guiwidgets/WidgetStates.h"

#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using LightWidgetTest::CCounter;
using LightWidgetTest::CFakeHostWidget;
using LightWidgetTest::CFakeInputManager;
using LightWidgetTest::CMouseEvent;
using LightWidgetTest::CPlainEvent;
using LightWidgetTest::CTestLightWidget;
using Tovik::DataModel::GUIWidgets::CInactiveWidgetState;
using Tovik::DataModel::GUIWidgets::CPushableWidgetState;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;
namespace InactiveWidget = Tovik::DataModel::GUIWidgets::InactiveWidget;

// A hosted light widget whose own state the state objects follow; the fake host keeps focus.
class WidgetStates : public ::testing::Test {
protected:
    WidgetStates() { widget.SetHost(&hostWidget, &host); }
    ~WidgetStates() override { widget.SetHost(nullptr, nullptr); }

    void Enter() { widget.GetMouseTarget().OnMouseEnter(mouse); }
    void Leave() { widget.GetMouseTarget().OnMouseLeave(plain); }

    // Both fakes come before the widget, so they are constructed first and destroyed last. The
    // destructor body has already detached the widget by the time members go away.
    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CTestLightWidget widget;
    CMouseEvent mouse{{2, 3}};
    CPlainEvent plain;
};

TEST_F(WidgetStates, ThePushableStateFollowsEnablingPushHoverAndFocusInThatOrder) {
    CPushableWidgetState state(widget);
    CCounter changes(state.GetValueChangedEvent());
    CCounter pushes(state.GetPushedChangedEvent());
    EXPECT_EQ(state.GetValue(), PushableWidget::kNormal);

    widget.SetFocus(true);
    EXPECT_EQ(state.GetValue(), PushableWidget::kFocused);
    Enter(); // hover wins over focus
    EXPECT_EQ(state.GetValue(), PushableWidget::kHover);
    state.SetPushed(true);
    EXPECT_EQ(state.GetValue(), PushableWidget::kPushed);
    widget.SetEnabled(false);
    EXPECT_EQ(state.GetValue(), PushableWidget::kDisabled);
    // The push flag still changes behind the disabled value, and each real change is announced:
    // that is why enabling the widget later yields pushed at once.
    state.SetPushed(false); // a disabled widget stays disabled: no value change
    state.SetPushed(true);
    state.SetPushed(true); // unchanged flag: nothing at all
    EXPECT_EQ(state.GetValue(), PushableWidget::kDisabled);
    widget.SetEnabled(true);
    EXPECT_EQ(state.GetValue(), PushableWidget::kPushed);
    state.SetPushed(false); // released under the mouse: hover, not normal
    EXPECT_EQ(state.GetValue(), PushableWidget::kHover);
    Leave();
    widget.SetFocus(false);
    EXPECT_EQ(state.GetValue(), PushableWidget::kNormal);
    EXPECT_EQ(changes.count, 8); // 2 3 4 0 4 3 2 1
    // On, off under disabled, on again, off at the release; the repeated SetPushed(true) adds
    // nothing.
    EXPECT_EQ(pushes.count, 4);
    EXPECT_FALSE(state.GetPushed());
}

TEST_F(WidgetStates, TheInactiveStateFollowsOnlyTheEnabledFlag) {
    CInactiveWidgetState state(widget);
    CCounter changes(state.GetValueChangedEvent());
    EXPECT_EQ(state.GetValue(), InactiveWidget::kNormal);
    Enter();
    widget.SetFocus(true);
    EXPECT_EQ(state.GetValue(), InactiveWidget::kNormal);
    widget.SetEnabled(false);
    EXPECT_EQ(state.GetValue(), InactiveWidget::kDisabled);
    widget.SetEnabled(true);
    EXPECT_EQ(state.GetValue(), InactiveWidget::kNormal);
    // One change for disabling and one for enabling; hover and focus added none, though they were
    // still in force.
    EXPECT_EQ(changes.count, 2);
}

TEST_F(WidgetStates, AStateBuiltOnADisabledWidgetStartsDisabledAndStopsListeningWhenDestroyed) {
    widget.SetEnabled(false);
    auto pushable = std::make_unique<CPushableWidgetState>(widget);
    auto inactive = std::make_unique<CInactiveWidgetState>(widget);
    EXPECT_EQ(pushable->GetValue(), PushableWidget::kDisabled);
    EXPECT_EQ(inactive->GetValue(), InactiveWidget::kDisabled);
    // Both states go while the widget lives on, so the enabling below finds out whether they took
    // their listeners with them.
    pushable.reset();
    inactive.reset();
    widget.SetEnabled(true); // would reach freed listeners (caught by the sanitizer)
}

} // namespace
