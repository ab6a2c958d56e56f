/*
 * Tests the read-only CParamViewer and the writing CParamControl on a real parameter object. The
 * viewer turns the parameter's value into a position and notifies when that position moves; the
 * control goes the other way, from a position to the value, and wraps the parameter's capture
 * gesture in its own. Both depend on the positions count, which fine mode multiplies. Most checks
 * read a position or value after a change and compare the events logged up to then.
 */
#include "datamodel/controls/ParamControl.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace Tovik::DataModel::Controls {
namespace {

// A parameter with the range 0..10 and the value 5.
struct CParam : Objects::CCaptureParam {
    // Type 2 has continuous positions and type 1 whole numbers, which gives the integer case below
    // its 11 natural positions for 0..10.
    explicit CParam(int type = 2) {
        m_info.SetType(type);
        m_info.SetMax(10);
        m_info.SetDefault(2);
        SetValue(5);
    }
};

TEST(ParamViewer, FollowsTheValueAndTheConfiguration) {
    CParam param;
    CParamViewer viewer(&param);
    CEventLog log;
    log.Watch(viewer.GetPositionChangedEvent(), "position");
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.5);
    EXPECT_EQ(viewer.GetParam(), &param);

    param.SetValue(7);
    EXPECT_EQ(log.Take(), "position");
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.7);
    // Neither call changes anything: the value is already 7 and the log scale already off.
    param.SetValue(7);
    viewer.SetLogScale(false);
    EXPECT_EQ(log.Take(), "");

    viewer.SetReverse(true);
    EXPECT_EQ(log.Take(), "position");
    EXPECT_NEAR(viewer.GetPosition(), 0.3, 1e-12);

    param.m_info.SetMax(20); // a change of the description moves the position too
    EXPECT_EQ(log.Take(), "position");
    // 7 of 20 is 0.35, and the reversed axis shows 0.65.
    EXPECT_NEAR(viewer.GetPosition(), 0.65, 1e-12);

    viewer.Disconnect();
    param.SetValue(1);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(viewer.GetParamInfo(), nullptr);
    // The last computed position survives the disconnect, while the two queries about the value
    // below answer false without a parameter.
    EXPECT_NEAR(viewer.GetPosition(), 0.65, 1e-12);
    EXPECT_FALSE(viewer.IsValueInView());
    EXPECT_FALSE(viewer.IsValueOutOfRange());

    viewer.Connect(&param);
    EXPECT_EQ(log.Take(), "position");
    // The value set while disconnected is picked up on connecting: 1 of 20 is 0.05, reversed 0.95.
    EXPECT_NEAR(viewer.GetPosition(), 0.95, 1e-12);
}

TEST(ParamViewer, TellsWhetherTheValueIsInViewAndInRange) {
    CParam param;
    // The value has to stay at 1 when the minimum rises to 2 below, otherwise it could not be out
    // of range.
    param.m_clipValue = false;
    CParamViewer viewer(&param);
    // Zoom 2 at offset 0 shows 0..5. The value 5 lies on the edge and counts as visible; 6 would
    // be at position 1.2, which is limited to 1.0.
    viewer.SetZoom(2);
    EXPECT_TRUE(viewer.IsValueInView());
    param.SetValue(6);
    EXPECT_FALSE(viewer.IsValueInView());
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 1.0); // clipped

    param.SetValue(1);
    EXPECT_FALSE(viewer.IsValueOutOfRange());
    param.m_info.SetMin(2);
    EXPECT_TRUE(viewer.IsValueOutOfRange());
    // Both bounds belong to the range: 2 and 10 are accepted.
    param.SetValue(2);
    EXPECT_FALSE(viewer.IsValueOutOfRange());
    param.SetValue(10);
    EXPECT_FALSE(viewer.IsValueOutOfRange());
}

TEST(ParamControl, BracketsTheParametersGestureInsideItsOwn) {
    CParam param;
    CParamControl control(&param);
    CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(param.GetBeginCaptureEvent(), "param-begin");
    log.Watch(param.GetEndCaptureEvent(), "param-end");
    log.Watch(control.GetEndCaptureEvent(), "control-end");

    // An end without a begin is ignored: the log below starts with the control's begin.
    control.EndCapture();
    control.BeginCapture();
    control.BeginCapture();
    EXPECT_EQ(log.Take(), "control-begin param-begin");
    EXPECT_TRUE(control.IsCapturing());
    EXPECT_TRUE(control.GetParamCapture().IsCapturing());
    control.EndCapture();
    EXPECT_EQ(log.Take(), "param-end control-end");

    // The mirror follows gestures that others make; the control's own flag does not.
    param.BeginCapture();
    EXPECT_TRUE(control.GetParamCapture().IsCapturing());
    EXPECT_FALSE(control.IsCapturing());
    param.EndCapture();
    EXPECT_FALSE(control.GetParamCaptureControl().IsCapturing());
    log.Take();

    control.Disconnect();
    // Without a parameter the control still runs and reports its own gesture.
    control.BeginCapture();
    control.EndCapture();
    EXPECT_EQ(log.Take(), "control-begin control-end");
    EXPECT_FALSE(param.IsCapturing());
}

TEST(ParamControl, SetsTheParameterFromPositionsWhileEnabled) {
    CParam param;
    CParamControl control(&param);
    // A position past the end sets the maximum, and NaN further down leaves the value as it was.
    control.SetPosition(1.7);
    EXPECT_EQ(param.GetValue(), 10.0);
    control.SetPosition(0.25);
    EXPECT_EQ(param.GetValue(), 2.5);
    control.SetPosition(NAN);
    EXPECT_EQ(param.GetValue(), 2.5);

    control.SetEnabled(false);
    // Disabling blocks both ways of writing, so the parameter keeps 2.5 until the control is
    // enabled again.
    control.SetPosition(0.0);
    control.ResetToDefault();
    EXPECT_EQ(param.GetValue(), 2.5);
    control.SetEnabled(true);
    control.ResetToDefault();
    EXPECT_EQ(param.GetValue(), 2.0);

    control.Connect(nullptr);
    control.SetPosition(1.0);
    EXPECT_EQ(param.GetValue(), 2.0);
    EXPECT_EQ(control.GetWritableParam(), nullptr);
}

TEST(ParamControl, FineModeMultipliesThePositionsWhereTheParameterAllows) {
    CParam integer(1);
    CParamControl intControl(&integer);
    // The fine count multiplies the steps, not the positions: (11 - 1) * 10 + 1 = 101. An integer
    // over 0..10 has no values between its 11 positions, so the mode is refused and the flag stays
    // off.
    intControl.SetFineMode(true); // 101 asked, 11 allowed
    EXPECT_EQ(intControl.GetPositionsCount(), 11);
    EXPECT_FALSE(intControl.IsFineMode());

    CParam real;
    CParamControl control(&real);
    control.SetPositionsCount(11);
    control.SetFineMode(true);
    EXPECT_TRUE(control.IsFineMode());
    EXPECT_EQ(control.GetPositionsCount(), 101);
    // Ten steps times 5, plus one, gives 51.
    control.SetFineRatio(5); // rebuilt with the new ratio
    EXPECT_EQ(control.GetPositionsCount(), 51);
    EXPECT_EQ(control.GetFineRatio(), 5);
    // A ratio of 0 is raised to 1, which leaves the 10 * 1 + 1 = 11 coarse positions.
    control.SetFineRatio(0);
    EXPECT_EQ(control.GetFineRatio(), 1);
    EXPECT_EQ(control.GetPositionsCount(), 11);
    // Fine mode is still on, so this restores 101 positions in steps of 0.01 and 3.3 can sit at
    // 0.33. With 11 positions it snaps to 0.3.
    control.SetFineRatio(10);

    // Turning fine mode off notifies, so that cached positions and steps follow.
    real.SetValue(3.3);
    EXPECT_NEAR(control.GetPosition(), 0.33, 1e-12);
    CEventLog log;
    log.Watch(control.GetChangedEvent(), "changed");
    log.Watch(control.GetPositionChangedEvent(), "position");
    control.SetFineMode(false);
    EXPECT_EQ(control.GetPositionsCount(), 11);
    EXPECT_EQ(log.Take(), "position changed"); // the viewer listens first
    EXPECT_NEAR(control.GetPosition(), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(control.GetVisiblePositionsCount(), 11.0);

    // A count whose fine count overflows an int stays coarse.
    control.SetPositionsCount(INT_MAX / 2);
    // Multiplying this count's steps by the ratio 10 would exceed INT_MAX, so the request is
    // refused and the count is kept.
    control.SetFineMode(true);
    EXPECT_FALSE(control.IsFineMode());
    EXPECT_EQ(control.GetPositionsCount(), INT_MAX / 2);

    // Continuous positions keep only the flag.
    control.SetPositionsCount(-1);
    control.SetFineMode(true);
    EXPECT_TRUE(control.IsFineMode());
    EXPECT_EQ(control.GetPositionsCount(), -1);
    EXPECT_EQ(control.GetPageStepFactor(), 5.0);
}

} // namespace
} // namespace Tovik::DataModel::Controls
