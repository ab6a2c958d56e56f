/*
 * Checks how text attributes of a skin element turn into the settings of parameter viewers and
 * controls, and how some of those settings become parameters that other parts of the skin can read
 * and write. A test that expects a published parameter first refers to its name, then lets the
 * handler apply the attributes, and finally looks the name up in the skin's model. It then writes
 * through the published parameter and reads the C++ object back, or the other way round, to show
 * that both stand for one state.
 */
#include "HandlerFixture.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SkinUITest::Attrs;
using Tovik::DataModel::Controls::CParamControl;
using Tovik::DataModel::Controls::CParamViewerConfig;
using Tovik::DataModel::Objects::CParamInfo;

class ParamControlAttributes : public SkinUITest::CHandlerFixture {
protected:
    // Comes before the attributes are applied, because a setting is published only when its name
    // has been referred to.
    void Refer(const char* name) { handler->GetModelLoader().GetRequiredObjects().Expose(name); }
    // Gives null when no such parameter is published, so the tests assert on the pointer before
    // they use it.
    Tovik::DataModel::ICaptureParam* Param(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(name,
                                                                                            false);
    }
    Tovik::DataModel::IConstCaptureParam* ConstParam(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::IConstCaptureParam>(
            name, false);
    }
};

// "1" is raised to the minimum of 2. Text that is no number counts as a missing attribute, which
// gives -1 when there is no minimum. 5000000000 does not fit a 32-bit integer and 3000000 does,
// yet both end at the ceiling of 1 << 20, which is 1048576.
TEST_F(ParamControlAttributes, PositionsCountHonoursTheWidgetsMinimumAndACeiling) {
    struct SCase {
        const char* count;
        int minimum;
        int expected;
    } const cases[] = {{nullptr, 2, 2},        {"1", 2, 2},
                       {nullptr, 0, -1},       {"7", 0, 7},
                       {"abc", 0, -1},         {"5000000000", 0, 1 << 20},
                       {"3000000", 0, 1 << 20}};
    for (const SCase& c : cases) {
        CParamViewerConfig config;
        Tovik::Containers::CNamedAttributes attributes;
        if (c.count)
            attributes.SetAttribute("positions_count", c.count);
        handler->ApplyParamViewerConfigAttributes(config, attributes, nullptr, c.minimum);
        EXPECT_EQ(config.GetPositionsCount(), c.expected) << (c.count ? c.count : "none");
    }
}

TEST_F(ParamControlAttributes, ScaleIsLogarithmicOnlyForTheExactKeyword) {
    CParamInfo info(2, 1, 100, 1);
    for (const char* text : {"log", "Log"}) {
        CParamViewerConfig config(&info);
        handler->ApplyParamViewerConfigAttributes(config, Attrs({{"scale", text}}), nullptr, 0);
        // On the range 1 to 100 the value 10 lies halfway on a logarithmic scale, log(10) /
        // log(100) = 0.5, but at (10 - 1) / (100 - 1), about 0.09, on a linear one.
        const double expected = std::string(text) == "log" ? 0.5 : 9.0 / 99.0;
        EXPECT_NEAR(config.ValueToPosition(10, true), expected, 1e-9) << text;
    }
}

TEST_F(ParamControlAttributes, PublishedZoomOffsetAndCountFollowTheConfiguration) {
    Refer("k.zoom");
    Refer("k.offset");
    Refer("k.positions_count");
    CParamViewerConfig config;
    EXPECT_TRUE(handler->ApplyParamViewerConfig(
        config, Attrs({{"id", "k"}, {"zoom", "6"}, {"max_zoom", "4"}, {"offset", "0.25"}}), nullptr,
        0));
    // The maximum limits the published range, not the configured zoom: 6 is kept and read back
    // although the range ends at 4.
    EXPECT_DOUBLE_EQ(config.GetZoom(), 6.0);
    Tovik::DataModel::ICaptureParam* zoom = Param("k.zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_DOUBLE_EQ(zoom->GetInfo().GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(zoom->GetInfo().GetMax(), 4.0);
    EXPECT_DOUBLE_EQ(zoom->GetValue(), 6.0);
    zoom->SetValue(2.0);
    EXPECT_DOUBLE_EQ(config.GetZoom(), 2.0);
    Tovik::DataModel::ICaptureParam* offset = Param("k.offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_DOUBLE_EQ(offset->GetValue(), 0.25);

    // A written count stays within what a widget can lay out.
    Tovik::DataModel::ICaptureParam* count = Param("k.positions_count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetInfo().GetType(), 1);
    count->SetValue(12);
    EXPECT_EQ(config.GetPositionsCount(), 12);
    // 2e9 still fits a 32-bit integer, so the result shows the ceiling at work and not an
    // overflow.
    count->SetValue(2e9);
    EXPECT_EQ(config.GetPositionsCount(), 1 << 20);
}

TEST_F(ParamControlAttributes, AnAxisPublishesItsValueAndCaptureCompletedFromThePlainValueNames) {
    Refer("pad.x_value");
    Refer("pad.x_capturing");
    Tovik::DataModel::Objects::CCaptureParam param;
    param.m_info.SetMax(10.0);
    CParamControl control(&param);
    // The prefix selects x_fine_ratio and forms the published names, but the display name is read
    // from the plain value.name, so x_value.name has no effect.
    EXPECT_TRUE(handler->ApplyParamControlAttributes(control,
                                                     Attrs({{"id", "pad"},
                                                            {"value.name", "Pad X"},
                                                            {"x_value.name", "Wrong"},
                                                            {"x_fine_ratio", "4"}}),
                                                     "x_", 0));
    EXPECT_EQ(control.GetFineRatio(), 4);
    Tovik::DataModel::ICaptureParam* value = Param("pad.x_value");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetInfo().GetName(), "Pad X");
    // A position is continuous: an integer type would round it.
    EXPECT_EQ(value->GetInfo().GetType(), 2);
    // The published value is a position from 0 to 1: a quarter of the range 0 to 10 is 2.5.
    value->SetValue(0.25);
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.5);

    Tovik::DataModel::IConstCaptureParam* capturing = ConstParam("pad.x_capturing");
    ASSERT_NE(capturing, nullptr);
    EXPECT_EQ(capturing->GetInfo().GetType(), 0);
    EXPECT_DOUBLE_EQ(capturing->GetValue(), 0.0);
    control.BeginCapture();
    EXPECT_DOUBLE_EQ(capturing->GetValue(), 1.0);
    // The skin's gesture follows the control's.
    EXPECT_TRUE(data.IsCapturing());
    control.EndCapture();
    EXPECT_DOUBLE_EQ(capturing->GetValue(), 0.0);
    EXPECT_FALSE(data.IsCapturing());
    // The skin lets go of the control while it exists, as an unloading skin does of its widgets.
    data.Unload();
}

} // namespace
