/*
 * Drives a text widget through its parameter and through the template held by its viewer's
 * converter, then reads back the text that the viewer produces. SRedrawCounter stands in for the
 * host: it counts the invalidations and size notifications, and a test removes it before it goes
 * out of scope. Parameters are mostly declared before their widget so that they outlive the
 * connection; where the order is the other way round, the test disconnects by hand.
 */
#include "datamodel/guiwidgets/GUIParamTextWidget.h"

#include "GraphTestSupport.h"
#include "datamodel/capture/CaptureParam.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Objects = Tovik::DataModel::Objects;
using GUIWidgets::CGUIParamTextWidget;
using GUIWidgets::SRedrawCounter;

// A real parameter over 0..100.
struct CTextWidgetParam : Objects::CCaptureParam {
    explicit CTextWidgetParam(double value) {
        m_info.Set(Objects::CParamInfo(2, 0, 100));
        SetValue(value);
    }
};

std::string Text(CGUIParamTextWidget& widget) {
    return widget.GetViewer().GetValue();
}

TEST(GUIParamTextWidget, TheTextFollowsTheValueTheDescriptionAndALateTemplate) {
    CTextWidgetParam param(12.34);
    CGUIParamTextWidget widget(&param, true);
    SRedrawCounter redraws;
    widget.GetDrawer().GetInvalidateEvent().AppendListener(&redraws);
    EXPECT_EQ(Text(widget), "12.34"); // the parameter's own text

    widget.GetViewer().GetConverter().SetContent("{value}");
    // The template formats the number itself, with one decimal by default, so 12.34 becomes 12.3
    // where the parameter's own text has two decimals.
    EXPECT_EQ(Text(widget), "12.3");
    EXPECT_EQ(redraws.redraws, 1);

    // A new value with the same text draws nothing.
    param.SetValue(12.31);
    // 12.31 also gives "12.3", so the count stays at the one redraw of the template change.
    EXPECT_EQ(redraws.redraws, 1);

    // A unit, with the value unchanged, shows at once.
    widget.GetViewer().GetConverter().SetContent("{value} {unit}");
    param.m_info.SetUnit("Hz");
    EXPECT_EQ(Text(widget), "12.3 Hz");

    // A doubled brace writes the placeholder's text, not the value.
    widget.GetViewer().GetConverter().SetContent("{{value}");
    EXPECT_EQ(Text(widget), "{value}");
    widget.GetDrawer().GetInvalidateEvent().RemoveListener(&redraws);
}

TEST(GUIParamTextWidget, AnAutoSizedWidgetGrowsWithItsTextAndAFixedOneKeepsItsSize) {
    CTextWidgetParam param(1);
    CGUIParamTextWidget grows(&param, true);
    CGUIParamTextWidget fixed(&param, false);
    fixed.SetSize({40, 20});
    SRedrawCounter sizeChanges;
    grows.GetSizeChangedEvent().AppendListener(&sizeChanges);
    const auto before = grows.GetSize();
    EXPECT_GT(before.width, 0);
    // The text goes from "1.00" to "88.88", one character more, and the single resize sends a
    // single notification.
    param.SetValue(88.88);
    EXPECT_GT(grows.GetSize().width, before.width);
    EXPECT_EQ(sizeChanges.notifications, 1);
    EXPECT_EQ(fixed.GetSize(), (Tovik::Core::C2DSize{40, 20}));
    grows.GetSizeChangedEvent().RemoveListener(&sizeChanges);
}

TEST(GUIParamTextWidget, WithoutAParameterItShowsNothingAndTakesNoClicks) {
    CGUIParamTextWidget widget;
    EXPECT_EQ(Text(widget), "");
    EXPECT_FALSE(widget.IsMouseSensitive());
    CTextWidgetParam param(3);
    widget.GetViewer().Connect(&param);
    EXPECT_EQ(Text(widget), "3.00");
    // param is declared after widget and so is destroyed first; the viewer must let go of it here.
    widget.GetViewer().Disconnect();
}

// Formats come from skins: only flags, width and precision reach the number formatting, and
// everything else shows the value with the default format.
TEST(GUIParamTextWidget, HostileValueFormatsNeverReachTheFormatting) {
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {".2", "12.35"},          {"+.0", "+12"},
        {"1s%s%n", "12.3"},       {"%n", "12.3"},
        {"%s", "12.3"},           {"99999999999.1", "12.3"},
        {".99999999999", "12.3"}, {"*.*", "12.3"},
        {".2Lf", "12.3"},         {"", "12.3"},
    };
    CTextWidgetParam param(12.3456);
    CGUIParamTextWidget widget(&param, true);
    // The brackets mark both ends of the value, so stray padding or text would break the
    // comparison.
    widget.GetViewer().GetConverter().SetContent("[{value}]");
    for (const Case& c : cases) {
        // A valid format goes in first: if a refused one left it in place, 12.3456 would show as
        // "12.346" and not as the default "12.3".
        widget.GetViewer().GetConverter().m_valueConverter.SetValueFormat(".3");
        widget.GetViewer().GetConverter().m_valueConverter.SetValueFormat(c.format);
        EXPECT_EQ(Text(widget), std::string("[") + c.shown + "]") << c.format;
    }
}

} // namespace
