#include "datamodel/controls/ParamTextViewer.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace Tovik::DataModel::Controls {
namespace {

using Objects::CParamInfo;

// A parameter over 0..10 of the given type with its type's own converter.
struct CTypedParam : Objects::CCaptureParam {
    CTypedParam(int type, double value) {
        m_info.Set(CParamInfo(type, 0, 10));
        SetValue(value);
    }
};

TEST(ParamTextViewer, ShowsTheParametersOwnTextAndFollowsIt) {
    CTypedParam param(1, 3);
    CParamTextViewer viewer(&param);
    CEventLog log;
    log.Watch(viewer.GetValueChangedEvent(), "changed");
    EXPECT_STREQ(viewer.GetValue(), "3");
    EXPECT_EQ(viewer.GetParam(), &param);

    param.SetValue(4);
    EXPECT_EQ(log.Take(), "changed");
    EXPECT_STREQ(viewer.GetValue(), "4");
    param.SetValue(4);
    EXPECT_EQ(log.Take(), "");

    // Description and converter changes rebuild the text too.
    viewer.GetConverter().SetContent("{value} {unit}");
    EXPECT_STREQ(viewer.GetValue(), "4 "); // no decimals for an integer parameter
    param.m_info.SetUnit("dB");
    EXPECT_STREQ(viewer.GetValue(), "4 dB");
    EXPECT_EQ(log.Take(), "changed changed");

    viewer.Disconnect(); // the last text stays
    param.SetValue(5);
    EXPECT_STREQ(viewer.GetValue(), "4 dB");
    EXPECT_EQ(log.Take(), "");

    CTypedParam real(2, 2.5);
    CParamTextViewer realViewer(&real);
    EXPECT_STREQ(realViewer.GetValue(), "2.50"); // the parameter's converter
    realViewer.GetConverter().SetContent("{value}");
    EXPECT_STREQ(realViewer.GetValue(), "2.5"); // the viewer's one decimal
    EXPECT_STREQ(CParamTextViewer().GetValue(), "");
}

TEST(ParamTextControl, SetsTheParameterFromTypedTextAndShowsWhatItTook) {
    CTypedParam param(1, 3);
    CParamTextControl control(&param);
    CEventLog log;
    log.Watch(control.GetValueChangedEvent(), "changed");

    struct TypedCase {
        const char* typed;
        double value;
        const char* events;
        const char* shown;
    };
    const TypedCase cases[] = {
        {"7", 7, "changed", "7"}, // the rebuilt text equals the typed one
        {"12", 10, "changed changed", "10"},
        {"abc", 10, "changed changed", "10"}, // rejected: the typed text, then the old one back
        {"10", 10, "changed", "10"},
    };
    for (const TypedCase& c : cases) {
        control.SetValue(c.typed);
        EXPECT_EQ(param.GetValue(), c.value) << c.typed;
        EXPECT_EQ(log.Take(), c.events) << c.typed;
        EXPECT_STREQ(control.GetValue(), c.shown) << c.typed;
    }
    control.SetValue(control.GetValue()); // its own text
    EXPECT_STREQ(control.GetValue(), "10");
}

TEST(ParamTextControl, BracketsTheParametersGestureUntilDisconnected) {
    CTypedParam param(2, 1);
    CParamTextControl control(&param);
    CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(param.GetBeginCaptureEvent(), "param-begin");
    log.Watch(param.GetEndCaptureEvent(), "param-end");
    log.Watch(control.GetEndCaptureEvent(), "control-end");

    control.BeginCapture();
    control.BeginCapture();
    control.EndCapture();
    EXPECT_EQ(log.Take(), "control-begin param-begin param-end control-end");

    control.Disconnect();
    EXPECT_EQ(control.GetWritableParam(), nullptr);
    control.BeginCapture();
    control.SetValue("5");
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(param.GetValue(), 1.0);
    control.EndCapture();

    // Connected through the read-only view, it shows but does not write.
    control.Connect(static_cast<IConstCaptureParam*>(&param));
    control.SetValue("6");
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_STREQ(control.GetValue(), "1.00");
}

} // namespace
} // namespace Tovik::DataModel::Controls
