/*
 * Tests how CActionControl relays the state of its connected CAction and tracks its own press. A
 * CEventLog subscribes to the control's events, and Take() returns and empties the recorded line,
 * so a check sees only what fired since the previous Take(). The expected strings therefore pin
 * down both which events fire and their order.
 */
#include "datamodel/controls/ActionControl.h"

#include "datamodel/controls/ControlsTestSupport.h"
#include "datamodel/info/Action.h"

#include <gtest/gtest.h>

namespace Tovik::DataModel::Controls {
namespace {

using Objects::CAction;

TEST(ActionControl, RelaysTheEnabledStateAndTheDescriptionOfItsAction) {
    CAction enabled;
    CAction other;
    CAction disabled;
    disabled.SetEnabled(false);
    CActionControl control;
    CEventLog log;
    log.Watch(control.GetEnabledChangedEvent(), "enabled");
    log.Watch(control.GetActionInfoChangedEvent(), "info");
    EXPECT_FALSE(control.IsEnabled());

    // A control without an action already reports disabled, so connecting a disabled one changes
    // no state and fires only "info".
    control.Connect(&disabled);
    EXPECT_EQ(log.Take(), "info");
    control.Connect(&enabled); // false to true
    EXPECT_EQ(log.Take(), "enabled info");
    control.Connect(&other);
    EXPECT_EQ(log.Take(), "info");
    EXPECT_EQ(control.GetAction(), &other);

    other.SetEnabled(false);
    EXPECT_EQ(log.Take(), "enabled");
    EXPECT_FALSE(control.IsEnabled());
    other.GetActionInfo().SetName("Next Preset");
    EXPECT_EQ(log.Take(), "info");
    enabled.SetEnabled(false); // no longer connected
    EXPECT_EQ(log.Take(), "");

    other.SetEnabled(true);
    log.Take();
    control.Disconnect(); // silent, although the control now reports disabled
    other.SetEnabled(false);
    EXPECT_EQ(log.Take(), "");
    EXPECT_FALSE(control.IsEnabled());
    EXPECT_EQ(control.GetAction(), nullptr);
}

TEST(ActionControl, CapturesThePressIndependentlyOfTheAction) {
    CAction action;
    CActionControl control(&action);
    CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "begin");
    control.BeginCapture();
    // A repeated begin is ignored rather than counted, so the single EndCapture below ends the
    // gesture.
    control.BeginCapture();
    EXPECT_EQ(log.Take(), "begin");
    EXPECT_TRUE(control.IsCapturing());
    EXPECT_FALSE(action.IsExecuting());
    control.EndCapture();
    EXPECT_FALSE(control.IsCapturing());
}

} // namespace
} // namespace Tovik::DataModel::Controls
