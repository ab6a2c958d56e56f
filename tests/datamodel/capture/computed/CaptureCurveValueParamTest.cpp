/*
 * Checks parameters whose value is computed from connected objects: a curve evaluated at one
 * input, and a surface evaluated at two. The tests connect and change inputs, then check the
 * value, the change events, the description taken from the curve or surface, and the capture
 * gestures merged from the inputs. The fixture's curve and input are members, so they outlive the
 * parameters created inside a test body.
 */
#include "datamodel/capture/computed/CaptureCurveValueParam.h"

#include "../TestParams.h"
#include "../TestValues.h"
#include "datamodel/capture/CaptureCurve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::DataModel::Objects::CCaptureCurve;
using Tovik::DataModel::Objects::CCaptureCurveValueParam;
using Tovik::DataModel::Objects::CCaptureSurface;
using Tovik::DataModel::Objects::CCaptureSurfaceValueParam;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CCountedSurface;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CListener;
using Tovik::Testing::TakeText;

namespace {

// Records the gesture notifications of an object as "b" and "e".
struct CGestureLog {
    template <class T>
    explicit CGestureLog(const T& object)
        : begin(object.GetBeginCaptureEvent(), [this] { text += "b"; })
        , end(object.GetEndCaptureEvent(), [this] { text += "e"; }) {}
    // Declared before the listeners, so the text exists before they can append to it and is
    // destroyed after they have left their events.
    std::string text;
    CListener begin;
    CListener end;
};

struct CCurveFixture : ::testing::Test {
    CCurveFixture() {
        curve.SetValue(CCountedFunction(2.0));
        // Type 2, range -10 to 10, default 0.5, then name and unit. The default differs from 0.0,
        // so a test can tell this description from that of an unconnected parameter.
        curve.m_info.SetYInfo(CParamInfo(2, -10.0, 10.0, 0.5, "gain", "dB"));
    }
    CCaptureCurve curve;
    CFreeParam x{3.0};
};

TEST_F(CCurveFixture, WithoutBothInputsTheValueIsTheDescriptionsDefault) {
    CCaptureCurveValueParam none;
    EXPECT_EQ(none.GetValue(), 0.0);
    CCaptureCurveValueParam curveOnly(&curve);
    EXPECT_EQ(curveOnly.GetValue(), 0.5);
    CCaptureCurveValueParam xOnly(nullptr, &x);
    // Without a curve there is no description to take a default from, so the result is 0.0
    // although x holds 3.
    EXPECT_EQ(xOnly.GetValue(), 0.0);
}

TEST_F(CCurveFixture, ValueIsTheCurveAtXEvenOutsideTheCurvesRange) {
    CCaptureCurveValueParam param(&curve, &x);
    EXPECT_EQ(param.GetValue(), 6.0);
    x.SetValue(1e6); // the curve's x axis is 0 to 0
    // Slope 2 times 1e6. The result is not clipped to the y axis maximum of 10 either.
    EXPECT_EQ(param.GetValue(), 2e6);
    EXPECT_EQ(TakeText(param.GetValueAsText()), "2000000.00 dB");
}

TEST_F(CCurveFixture, EachInputChangeNotifiesOnceAndConnectingNotifiesNothing) {
    CCaptureCurveValueParam param;
    CListener changed(param.GetValueChangedEvent());
    param.SetCurve(&curve);
    param.SetXParam(&x);
    // Connecting moved the value from 0 to 6, yet no event is raised; a listener that needs the
    // value must read it after connecting.
    EXPECT_EQ(changed.GetCount(), 0);
    x.SetValue(4.0);
    EXPECT_EQ(changed.GetCount(), 1);
    curve.SetValue(CCountedFunction(3.0));
    EXPECT_EQ(changed.GetCount(), 2);
    // The new slope 3 at the changed x of 4.
    EXPECT_EQ(param.GetValue(), 12.0);

    param.Disconnect();
    x.SetValue(5.0);
    curve.SetValue(CCountedFunction(4.0));
    EXPECT_EQ(changed.GetCount(), 2);
    EXPECT_EQ(param.GetValue(), 0.5); // the last description stays
}

TEST_F(CCurveFixture, DescriptionFollowsTheCurvesYAxis) {
    CCaptureCurveValueParam param(&curve, &x);
    EXPECT_STREQ(param.GetInfo().GetName(), "gain");
    EXPECT_STREQ(param.GetInfo().GetUnit(), "dB");
    EXPECT_EQ(param.GetInfo().GetMin(), -10.0);
    EXPECT_EQ(param.GetInfo().GetMax(), 10.0);
    EXPECT_EQ(param.GetInfo().GetType(), 2);

    CListener infoChanged(param.GetInfo().GetInfoChangedEvent());
    curve.m_info.SetYInfo(CParamInfo(1, 0.0, 4.0, 1.0, "steps"));
    // The parameter has its own description with its own event, which is raised once when the
    // curve's y axis is replaced.
    EXPECT_EQ(infoChanged.GetCount(), 1);
    EXPECT_STREQ(param.GetInfo().GetName(), "steps");
    EXPECT_EQ(param.GetInfo().GetType(), 1);

    param.SetCurve(nullptr); // no longer followed
    curve.m_info.SetYInfo(CParamInfo(2, 0.0, 1.0, 0.0, "other"));
    EXPECT_STREQ(param.GetInfo().GetName(), "steps");
}

TEST_F(CCurveFixture, OverlappingGesturesOfTheInputsGiveOneGesture) {
    CCaptureCurveValueParam param(&curve, &x);
    CGestureLog log(param);
    x.BeginCapture();
    curve.BeginCapture();
    EXPECT_TRUE(param.IsCapturing());
    // The curve began before x ended, so the gesture carries on; it ends with the last input still
    // capturing.
    x.EndCapture();
    EXPECT_TRUE(param.IsCapturing());
    curve.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(log.text, "be");
}

TEST_F(CCurveFixture, ReplacingAnInputInAGestureEndsItsPartOfTheGesture) {
    CFreeParam other(1.0); // outlives the object connected to it
    CCaptureCurveValueParam param(&curve, &x);
    CGestureLog log(param);

    x.BeginCapture();
    curve.BeginCapture();
    // The new input is not capturing, so the share of x in the gesture ends here, and only the
    // curve keeps it open.
    param.SetXParam(&other); // the curve is still in its gesture
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(log.text, "b");
    param.SetCurve(nullptr); // the last input in a gesture
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(log.text, "be");

    // These late ends must not be counted again, or the log would gain a second "e".
    x.EndCapture(); // from an input no longer connected: nothing
    curve.EndCapture();
    EXPECT_EQ(log.text, "be");
}

TEST(CaptureSurfaceValueParam, ValueIsTheSurfaceAtXAndYOnceAllThreeAreConnected) {
    CCaptureSurface surface;
    surface.SetValue(CCountedSurface(100.0));
    surface.m_info.SetZInfo(CParamInfo(2, 0.0, 1.0, 0.25, "level"));
    CFreeParam x(1.0);
    CFreeParam y(2.0);

    CCaptureSurfaceValueParam param(&surface, &x);
    // With y still missing the surface is not evaluated, and the default of its z axis is
    // returned.
    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_STREQ(param.GetInfo().GetName(), "level");

    CListener changed(param.GetValueChangedEvent());
    param.SetYParam(&y);
    // 1 + 2 plus the offset 100.
    EXPECT_EQ(param.GetValue(), 103.0);
    y.SetValue(5.0);
    // The single event comes from the change of y; connecting y raised none, though it moved the
    // value from 0.25 to 103.
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(param.GetValue(), 106.0);

    CGestureLog log(param);
    y.BeginCapture();
    surface.BeginCapture();
    y.EndCapture();
    surface.EndCapture();
    EXPECT_EQ(log.text, "be");
}

} // namespace
