/*
 * Tests the viewers that draw a curve or a surface through configurable axes. A position goes
 * through the x axis (and y for a surface) to an input value, the function computes a result, and
 * the output axis turns that back into a position. The expected numbers therefore combine range,
 * zoom, reversal and snapping. The event tests check that axis changes and the connected object's
 * changes both reach the viewer's listeners, and that they stop once the viewer is connected
 * elsewhere.
 */
#include "datamodel/controls/CurveViewer.h"
#include "datamodel/controls/SurfaceViewer.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/controls/ControlsTestSupport.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

namespace Tovik::DataModel::Controls {
namespace {

using Objects::CParamInfo;

// y = x² over 0..1 on both axes.
struct CSquareCurve : Objects::CCaptureCurve {
    CSquareCurve()
        : CCaptureCurve(&Math::GetSquareFunction(), false) {
        m_info.SetXInfo(CParamInfo(2, 0, 1));
        m_info.SetYInfo(CParamInfo(2, 0, 1));
    }
};

TEST(CurveViewer, EvaluatesTheCurveThroughEachAxis) {
    CSquareCurve curve;
    CCurveViewer viewer(&curve);
    EXPECT_EQ(viewer.GetCurve(), &curve);
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, true), 0.25);
    // Reversing the output axis mirrors the result: 0.25 becomes 1 - 0.25 = 0.75.
    viewer.GetYConfig().SetReverse(true);
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, true), 0.75);
    viewer.GetYConfig().SetReverse(false);
    // Zoom 2 around offset 0.5 shows x from 0.25 to 0.75, so position 1.0 evaluates the curve at
    // 0.75 and gives 0.5625.
    viewer.GetXConfig().SetZoom(2);
    viewer.GetXConfig().SetZoomOffset(0.5); // x position 0.5 shows the middle of the range
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, true), 0.25);
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(1.0, true), 0.75 * 0.75);
    // A y axis with discrete positions snaps the drawn curve to them.
    viewer.GetYConfig().SetPositionsCount(3);
    // Three positions lie at 0, 0.5 and 1. The curve's 0.5625 goes to 0.5, and the left edge,
    // 0.25² = 0.0625, goes to 0.
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(1.0, true), 0.5);
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.0, true), 0.0);

    // The axes follow the curve's description.
    curve.m_info.SetYInfo(CParamInfo(2, 0, 0.5));
    // A count of -1 makes the axis continuous again. The curve still yields 0.25, which is now the
    // middle of the range 0..0.5.
    viewer.GetYConfig().SetPositionsCount(-1);
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, false), 0.5);

    viewer.Disconnect();
    EXPECT_EQ(viewer.GetXConfig().GetParamInfo(), nullptr);
    EXPECT_EQ(viewer.GetYConfig().GetParamInfo(), nullptr);
    EXPECT_EQ(viewer.EvaluatePosition(0.5, false), 0.0);
    EXPECT_EQ(CCurveViewer().EvaluatePosition(0.5, false), 0.0);
}

TEST(CurveViewer, RelaysValueGestureAndDisplayChanges) {
    CSquareCurve curve;
    CSquareCurve other;
    CCurveViewer viewer;
    CEventLog log;
    log.Watch(viewer.GetChangedEvent(), "changed");
    log.Watch(viewer.GetDisplayChangedEvent(), "display");
    log.Watch(viewer.GetZoomChangedEvent(), "zoom");
    log.Watch(viewer.GetBeginCaptureEvent(), "begin");
    log.Watch(viewer.GetEndCaptureEvent(), "end");

    viewer.Connect(&curve); // each axis update, then the connection itself
    EXPECT_EQ(log.Take(), "display changed display changed changed");

    viewer.GetXConfig().SetZoom(2);
    EXPECT_EQ(log.Take(), "zoom display changed");
    // The second, identical call is silent, as it is for the orientation below.
    viewer.SetVisible(true);
    viewer.SetVisible(true);
    EXPECT_EQ(log.Take(), "display changed");
    EXPECT_TRUE(viewer.IsVisible());
    viewer.SetOrientation(true);
    viewer.SetOrientation(true);
    EXPECT_EQ(log.Take(), "display changed");
    EXPECT_TRUE(viewer.GetOrientation());

    curve.SetValue(Math::GetSquareRootFunction());
    EXPECT_EQ(log.Take(), "changed");
    // The x axis still has zoom 2 and offset 0 and so shows 0..0.5: position 0.5 means x = 0.25,
    // whose root is 0.5.
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, true), 0.5);

    curve.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    curve.EndCapture();
    EXPECT_FALSE(viewer.IsCapturing());
    EXPECT_EQ(log.Take(), "begin end");

    viewer.Connect(&other);
    // Drops the notifications of the reconnection, so that the next check sees only what the old
    // curve causes.
    log.Take();
    curve.SetValue(Math::GetIdentityFunction());
    curve.BeginCapture();
    EXPECT_EQ(log.Take(), ""); // the listeners moved with the connection
    EXPECT_FALSE(viewer.IsCapturing());

    viewer.GetYConfig().SetPositionsCount(5);
    viewer.ResetPositionsCounts();
    EXPECT_EQ(viewer.GetYConfig().GetPositionsCount(), -1);
}

TEST(SurfaceViewer, EvaluatesTheSurfaceThroughItsThreeAxes) {
    Objects::CCaptureSurface surface(&Math::GetProductBinaryFunction(), false);
    surface.m_info.SetXInfo(CParamInfo(2, 0, 1));
    surface.m_info.SetYInfo(CParamInfo(2, 0, 2));
    surface.m_info.SetZInfo(CParamInfo(2, 0, 2));
    CSurfaceViewer viewer;
    EXPECT_EQ(viewer.EvaluatePosition(0.5, 0.5, false), 0.0);
    EXPECT_FALSE(viewer.IsCapturing());

    CEventLog log;
    log.Watch(viewer.GetChangedEvent(), "changed");
    log.Watch(viewer.GetBeginCaptureEvent(), "begin");
    viewer.Connect(&surface); // no extra notification after the axes
    EXPECT_EQ(log.Take(), "changed changed changed");
    EXPECT_EQ(viewer.GetSurface(), &surface);
    // The inputs are x = 0.5 and y = 1, as y runs to 2. Their product 0.5 is a quarter of the z
    // range 0..2.
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(0.5, 0.5, false), 0.25);
    viewer.GetZConfig().SetReverse(true);
    // The product 1 * 2 reaches the top of z, which the reversed axis shows at 0.
    EXPECT_DOUBLE_EQ(viewer.EvaluatePosition(1.0, 1.0, false), 0.0);
    log.Take();

    surface.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    surface.SetValue(Math::GetSumBinaryFunction());
    EXPECT_EQ(log.Take(), "begin changed");
    surface.EndCapture();

    viewer.Disconnect();
    EXPECT_EQ(viewer.GetZConfig().GetParamInfo(), nullptr);
    EXPECT_EQ(viewer.EvaluatePosition(0.5, 0.5, false), 0.0);
}

} // namespace
} // namespace Tovik::DataModel::Controls
