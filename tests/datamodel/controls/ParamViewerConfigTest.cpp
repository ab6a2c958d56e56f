/*
 * Tests the mapping between parameter values and positions that the viewers and controls rely on.
 * A value is normalised over the parameter's range, bent by a log scale, mapper or response curve,
 * mirrored if reversed, snapped to the available positions and finally zoomed; PositionToValue
 * undoes this. The configuration caches the range and refreshes it when the connected CParamInfo
 * reports a change. The tests cover positions counts, both directions of the mapping, snapping by
 * type, zoom, and the order and suppression of notifications.
 */
#include "datamodel/controls/ParamViewerConfig.h"

#include "datamodel/controls/ControlsTestSupport.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/PositionMapper.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace Tovik::DataModel::Controls {
namespace {

using Objects::CParamInfo;

TEST(ParamViewerConfig, ClipsPositionsCountsToTheNaturalCountOfDiscreteParameters) {
    CParamInfo integer(1, 0, 10);
    CParamViewerConfig config(&integer);
    // The whole numbers 0 to 10 make 11 positions, the most this parameter can use.
    EXPECT_EQ(config.GetPositionsCount(), 11);

    // Requested count, stored count.
    const std::vector<std::pair<int, int>> cases = {{5, 5}, {20, 11}, {0, 1}, {-7, 11}};
    for (const auto& [requested, stored] : cases) {
        // A larger request is cut to 11 and 0 is raised to 1. A negative one, which means
        // continuous for a real parameter, falls back to the natural 11 here.
        config.SetPositionsCount(requested);
        EXPECT_EQ(config.GetPositionsCount(), stored) << requested;
    }

    CParamInfo real(2, 0, 1);
    CParamViewerConfig realConfig(&real);
    EXPECT_EQ(realConfig.GetPositionsCount(), -1);
    realConfig.SetPositionsCount(11);
    realConfig.Connect(&real);
    EXPECT_EQ(realConfig.GetPositionsCount(), 11); // chosen for a real parameter, kept
    realConfig.SetPositionsCount(-5);
    EXPECT_EQ(realConfig.GetPositionsCount(), -1);

    CParamInfo boolean(0, 0, 1);
    CParamViewerConfig boolConfig(&boolean);
    boolConfig.SetPositionsCount(1);
    boolean.SetName("renamed"); // any update of the description restores the natural count
    EXPECT_EQ(boolConfig.GetPositionsCount(), 2);

    CParamInfo other(7, 0, 10); // unknown codes are continuous
    CParamViewerConfig otherConfig(&other);
    // The requested 5 is not kept for this type: the count stays at -1, unlike for the real
    // parameter above.
    otherConfig.SetPositionsCount(5);
    EXPECT_EQ(otherConfig.GetPositionsCount(), -1);
}

TEST(ParamViewerConfig, CountsOfVeryWideRangesAndZoomsAreClampedToTheIntRange) {
    // The range holds 2e12 + 1 whole numbers, more than an int can count.
    CParamInfo wide(1, -1e12, 1e12);
    CParamViewerConfig config(&wide);
    EXPECT_EQ(config.GetPositionsCount(), INT_MAX);

    config.EnablePositionsZoom(true);
    config.SetZoom(1e300);
    EXPECT_EQ(config.GetZoomedPositionsCount(), INT_MAX);
    // The comparison also fails for NaN, so this proves that the huge zoom still gives a usable
    // number.
    EXPECT_GE(config.ValueToPosition(0.0, true), 0.0);

    CParamInfo small(2, 0, 1);
    CParamViewerConfig zoomed(&small);
    zoomed.SetPositionsCount(11);
    zoomed.EnablePositionsZoom(true);
    zoomed.SetZoom(4.0);
    zoomed.SetZoomOffset(0.5);
    // Zooms that are not finite numbers are refused: positions stay numbers.
    for (double refused : {INFINITY, -INFINITY, NAN}) {
        zoomed.SetZoom(refused);
        EXPECT_EQ(zoomed.GetZoom(), 4.0) << refused;
        // The earlier zoom of 4 stays in force: (11 - 1) * 4 + 1 = 41.
        EXPECT_EQ(zoomed.GetZoomedPositionsCount(), 41) << refused;
        EXPECT_TRUE(std::isfinite(zoomed.ValueToPosition(0.5, false))) << refused;
        EXPECT_TRUE(std::isfinite(zoomed.PositionToValue(0.5))) << refused;
    }

    // Converting NaN or an out-of-range double to int is undefined in C++, so the helper handles
    // these before the cast. Values that fit lose their fraction without rounding.
    EXPECT_EQ(TruncateToClampedCount(NAN), -1);
    EXPECT_EQ(TruncateToClampedCount(-1e20), INT_MIN);
    EXPECT_EQ(TruncateToClampedCount(12.9), 12);
}

// One row serves both directions, so its value and position must be exact counterparts: a value
// between two steps or outside the range would not survive the way back.
struct MappingCase {
    const char* name;
    int type;
    double min;
    double max;
    bool reversed;
    bool logScale;
    double value;
    double position;
};

TEST(ParamViewerConfig, MapsValuesAndPositionsBothWays) {
    // The middle of a log scale is the geometric mean of its ends: sqrt(20 * 20000) = 20 *
    // sqrt(1000), about 632. Being the middle, it stays at 0.5 when reversed, so the row with 200
    // is the one that shows the reversal: one decade of three is 1/3, reversed 2/3.
    const double logMiddle = 20.0 * std::sqrt(1000.0);
    const std::vector<MappingCase> cases = {
        {"linear", 2, 0, 100, false, false, 25, 0.25},
        {"linear reversed", 2, 0, 100, true, false, 25, 0.75},
        {"negative range", 2, -10, 10, false, false, 5, 0.75},
        {"log", 2, 20, 20000, false, true, logMiddle, 0.5},
        {"log reversed", 2, 20, 20000, true, true, logMiddle, 0.5},
        {"log top", 2, 20, 20000, true, true, 200, 2.0 / 3.0},
        {"integer", 1, 0, 10, false, false, 3, 0.3},
        {"integer reversed", 1, 0, 10, true, false, 3, 0.7},
    };
    for (const MappingCase& c : cases) {
        CParamInfo info(c.type, c.min, c.max);
        // A new configuration for each row keeps the reversal and scale of one case out of the
        // next.
        CParamViewerConfig config(&info);
        config.SetReverse(c.reversed);
        config.SetLogScale(c.logScale);
        EXPECT_NEAR(config.ValueToPosition(c.value, true), c.position, 1e-12) << c.name;
        EXPECT_NEAR(config.PositionToValue(c.position), c.value, 1e-9) << c.name;
    }
}

TEST(ParamViewerConfig, MapsThroughTheDescriptionsMapperAndTheResponseCurve) {
    CParamInfo info(2, 20, 20000);
    info.SetPositionMapper(new Objects::CLogPositionMapper(2, 20, 20000), true);
    CParamViewerConfig config(&info);
    // The log scale comes from the description's mapper here, not from SetLogScale: 200 is one of
    // the three decades between 20 and 20000.
    EXPECT_NEAR(config.ValueToPosition(200, false), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(config.PositionToValue(1.0 / 3.0), 200, 1e-9);

    config.SetUseParameterCurve(false); // straight over the range
    EXPECT_NEAR(config.ValueToPosition(10010, false), 0.5, 1e-12);

    // The curve takes a position to a normalised value, its inverse the other way.
    config.SetValueCurveFunctions(&Math::GetSquareFunction(), &Math::GetSquareRootFunction());
    // This value, 5015, is 0.25 of the range. The inverse curve, the root, puts it at 0.5, and
    // squaring 0.5 leads back to 0.25.
    EXPECT_NEAR(config.ValueToPosition(20 + 19980 * 0.25, false), 0.5, 1e-12);
    EXPECT_NEAR(config.PositionToValue(0.5), 20 + 19980 * 0.25, 1e-9);
    config.SetReverse(true);
    EXPECT_NEAR(config.ValueToPosition(20 + 19980 * 0.25, false), 0.5, 1e-12);
    // The reversal is undone before the curve is applied: 0.1 becomes 0.9, and its square is 0.81.
    // The other order would give 1 - 0.01 = 0.99. The check at 0.5 above cannot tell the two
    // apart.
    EXPECT_NEAR(config.PositionToValue(0.1), 20 + 19980 * 0.81, 1e-9);

    // A missing curve stands for the identity.
    config.SetValueCurveFunctions(nullptr, nullptr);
    // The axis is still reversed, so the normalised 0.25 appears at 0.75.
    EXPECT_NEAR(config.ValueToPosition(20 + 19980 * 0.25, false), 0.75, 1e-12);
    EXPECT_NEAR(config.PositionToValue(0.75), 20 + 19980 * 0.25, 1e-9);

    // The shared response curves: square out, its root back.
    config.SetReverse(false);
    config.SetResponseCurve(Objects::kParamValueCurveLinear);
    EXPECT_NEAR(config.ValueToPosition(20 + 19980 * 0.25, false), 0.25, 1e-12);
    config.SetResponseCurve(Objects::kParamValueCurveSquare);
    EXPECT_NEAR(config.ValueToPosition(20 + 19980 * 0.25, false), 0.5, 1e-12);
    EXPECT_NEAR(config.PositionToValue(0.5), 20 + 19980 * 0.25, 1e-9);
}

TEST(ParamViewerConfig, SnapsValuesToTheParameterType) {
    CParamInfo boolean(0, 0, 1);
    CParamViewerConfig boolConfig(&boolean);
    boolConfig.SetPositionsCount(-1); // two positions, whatever is asked
    EXPECT_EQ(boolConfig.GetPositionsCount(), 2);
    EXPECT_EQ(boolConfig.PositionToValue(0.49), 0.0);
    EXPECT_EQ(boolConfig.PositionToValue(0.51), 1.0);
    EXPECT_EQ(boolConfig.ValueToPosition(0.7, true), 1.0);

    CParamInfo twoState(3, 2, 4);
    CParamViewerConfig twoStateConfig(&twoState);
    // A type 3 parameter takes just the two ends of its range, 2 or 4, with the switch between
    // positions 0.4 and 0.6.
    EXPECT_EQ(twoStateConfig.PositionToValue(0.6), 4.0);
    EXPECT_EQ(twoStateConfig.PositionToValue(0.4), 2.0);

    CParamInfo integer(1, 0, 10);
    CParamViewerConfig intConfig(&integer);
    intConfig.SetPositionsCount(3); // steps of 5
    // Position 0.3 is 0.6 of a step and rounds up to the first step, 5. In the other direction, 2
    // is 0.4 of a step and goes to 0, while 3 is 0.6 of a step and goes to 0.5.
    EXPECT_EQ(intConfig.PositionToValue(0.3), 5.0);
    EXPECT_EQ(intConfig.ValueToPosition(2, true), 0.0);
    EXPECT_EQ(intConfig.ValueToPosition(3, true), 0.5);
    // Positions outside 0..1 snap to the nearest step too, not towards zero.
    EXPECT_EQ(intConfig.ValueToPosition(-4, false), -0.5);

    // Codes beyond the known four snap to whole numbers, halves away from zero.
    for (int code : {-1, 4, 7}) {
        CParamInfo other(code, 0, 10);
        CParamViewerConfig otherConfig(&other);
        // A quarter of 0..10 is 2.5, which becomes 3; its negative becomes -3, so the rounding is
        // symmetric about zero.
        EXPECT_EQ(otherConfig.PositionToValue(0.25), 3.0) << code;
        EXPECT_EQ(otherConfig.PositionToValue(-0.25), -3.0) << code;
    }
}

TEST(ParamViewerConfig, ZoomsTheWindowAndRefinesItsPositions) {
    CParamInfo info(2, 0, 10);
    CParamViewerConfig config(&info);
    // Zoom 2 around offset 0.5 shows the values 2.5 to 7.5. The position is the normalised value
    // times the zoom, minus offset * (zoom - 1): 0 lands at -0.5 and the maximum at 2 - 0.5 = 1.5.
    // The clipping flag limits such results to 0..1.
    config.SetZoom(2);
    config.SetZoomOffset(0.5);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(5, true), 0.5);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(0, false), -0.5);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(0, true), 0.0);
    EXPECT_DOUBLE_EQ(config.PositionToValue(0), 2.5);
    EXPECT_DOUBLE_EQ(config.GetMinPosition(false), -0.5);
    EXPECT_DOUBLE_EQ(config.GetMaxPosition(false), 1.5);

    // Zooming multiplies the ten steps by a factor that depends on the base factor and the
    // maximum, where -1 sets no limit. At zoom 3 the factors are 3, 2 and 1, giving 31, 21 and 11
    // positions. The visible count is the zoomed steps divided by the zoom, plus one: 30 / 3 + 1 =
    // 11.
    struct ZoomCase {
        int baseFactor;
        int maxZoom;
        int zoomed;
        double visible;
    };
    // Count 11, zoom 3, positions zoom on.
    const std::vector<ZoomCase> cases = {
        {1, -1, 31, 11.0}, {2, -1, 21, 2.0 * 10 / 3 + 1}, {1, 1, 11, 10.0 / 3 + 1}};
    for (const ZoomCase& c : cases) {
        CParamViewerConfig zoomed(&info);
        zoomed.SetPositionsCount(11);
        zoomed.SetZoom(3);
        EXPECT_EQ(zoomed.GetZoomedPositionsCount(), 11); // not enabled yet
        zoomed.EnablePositionsZoom(true);
        zoomed.SetPositionsZoomBaseFactor(c.baseFactor);
        zoomed.SetMaxPositionsZoom(c.maxZoom);
        EXPECT_EQ(zoomed.GetZoomedPositionsCount(), c.zoomed) << c.baseFactor << c.maxZoom;
        EXPECT_NEAR(zoomed.GetVisiblePositionsCount(), c.visible, 1e-12);
    }

    // The steps are taken over the whole range before the zoom: 31 steps across 0..10.
    CParamViewerConfig stepped(&info);
    stepped.SetPositionsCount(11);
    stepped.SetZoom(3);
    stepped.EnablePositionsZoom(true);
    // Position 0.5 at zoom 3 is 1/6 of the range, exactly step 5 of 30, so the value is 10/6. With
    // the unrefined ten steps it would snap to 2.
    EXPECT_NEAR(stepped.PositionToValue(0.5), 10.0 / 6, 1e-12);
    EXPECT_NEAR(stepped.ValueToPosition(1.0, false), 3.0 / 30 * 3, 1e-12);
}

TEST(ParamViewerConfig, NotifiesChangesInOrderAndOnlyOnChange) {
    CParamInfo info(2, 0, 10);
    CParamViewerConfig config;
    CEventLog log;
    log.Watch(config.GetReverseChangedEvent(), "reverse");
    log.Watch(config.GetZoomChangedEvent(), "zoom");
    log.Watch(config.GetZoomOffsetChangedEvent(), "offset");
    log.Watch(config.GetChangedEvent(), "changed");
    log.Watch(config.GetParamInfoChangedEvent(), "info");

    config.SetZoom(0.5); // compared before the limit: notifies, stays 1
    EXPECT_EQ(log.Take(), "zoom changed");
    EXPECT_EQ(config.GetZoom(), 1.0);
    // These calls repeat the current values, which are also the defaults, so the block records the
    // defaults as well: a changed default would make one of them notify.
    config.SetZoom(1.0);
    config.SetReverse(false);
    config.SetLogScale(false);
    config.SetPositionsZoomBaseFactor(1);
    config.SetMaxPositionsZoom(-1);
    config.SetZoomOffset(0.0);
    config.SetPositionsCount(-1);
    EXPECT_EQ(log.Take(), "");

    config.SetReverse(true);
    config.SetZoomOffset(0.25);
    // The log scale has no event of its own among those watched, so it adds just the last
    // "changed".
    config.SetLogScale(true);
    EXPECT_EQ(log.Take(), "reverse changed offset changed changed");

    config.Connect(&info);
    EXPECT_EQ(log.Take(), "changed info");
    info.SetMax(20); // the cached range follows the description
    EXPECT_EQ(log.Take(), "changed");
    // With a minimum of 0 the log scale would map the value to 0, and the reversal would mirror
    // it. Both go off so that the check shows the plain 5 / 20 = 0.25.
    config.SetLogScale(false);
    config.SetReverse(false);
    log.Take();
    EXPECT_DOUBLE_EQ(config.ValueToPosition(5, true), 0.25);

    config.Disconnect();
    info.SetMax(40);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(config.GetParamInfo(), nullptr);
    // Without a description there is no value to return, so this direction gives 0. The other
    // direction still answers from the cached range 0..20; the maximum of 40 set after the
    // disconnect never arrives.
    EXPECT_EQ(config.PositionToValue(0.5), 0.0);
    EXPECT_EQ(config.GetDefaultPosition(true), 0.0);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(5, true), 0.25); // the last description's range
}

// The logarithm of a zero minimum is not finite, so a log scale over 0..100 has no usable mapping.
// Both directions return exactly 0 instead of letting NaN or infinity reach the callers.
TEST(ParamViewerConfig, LogScaleWithAZeroMinimumMapsEverythingToZero) {
    CParamInfo info(2, 0, 100);
    CParamViewerConfig config(&info);
    config.SetLogScale(true);
    EXPECT_EQ(config.ValueToPosition(50, false), 0.0);
    EXPECT_EQ(config.PositionToValue(0.7), 0.0);
}

} // namespace
} // namespace Tovik::DataModel::Controls
