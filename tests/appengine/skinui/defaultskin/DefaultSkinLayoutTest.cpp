// The default skin's layout, checked numerically from the laid-out widget rectangles at zoom 1
// and 1.5 (no image is compared): every widget lies inside the window's 800 x 600 units, no two
// controls, labels or value texts overlap, and every text fits its box, each value text measured
// with its drawer for every text its parameter can show at the ends of its range (every entry of
// a list).

#include "DefaultSkinFixture.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIGrid.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "graphics/widgets/TextLightWidget.h"

#include <cmath>
#include <set>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using DefaultSkinTest::CDefaultSkinFixture;
using DefaultSkinTest::FindAll;
using Tovik::GUI::ILightWidget;
using Tovik::GUI::LightWidgets::CTextLightWidget;

struct SBox {
    double x;
    double y;
    double width;
    double height;
    std::string what;
    bool graph = false; // the curve graphs and their grid share one rectangle
};

SBox BoxOf(ILightWidget& widget, std::string what, bool graph = false) {
    const auto at = widget.GetPositionInHost();
    const auto size = widget.GetSize();
    return {static_cast<double>(at.x),
            static_cast<double>(at.y),
            static_cast<double>(size.width),
            static_cast<double>(size.height),
            std::move(what),
            graph};
}

bool Overlap(const SBox& a, const SBox& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Inside(const SBox& inner, const SBox& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string Describe(const SBox& box) {
    return box.what + " at " + std::to_string(box.x) + "," + std::to_string(box.y) + " size " +
           std::to_string(box.width) + "x" + std::to_string(box.height);
}

class DefaultSkinLayout : public CDefaultSkinFixture, public testing::WithParamInterface<double> {
protected:
    // The controls, labels, value texts, graphs and scales, visible ones only.
    std::vector<SBox> Boxes() {
        std::vector<SBox> boxes;
        auto add = [&boxes](ILightWidget* widget, std::string what, bool graph = false) {
            if (widget->IsVisible())
                boxes.push_back(BoxOf(*widget, std::move(what), graph));
        };
        for (auto* knob : FindAll<CGUIImageParamKnob>(Root()))
            add(knob, "knob");
        for (auto* button : FindAll<CGUIImageParamButton>(Root()))
            add(button, "switch");
        for (auto* meter : FindAll<CGUIImageParamMeter>(Root()))
            add(meter, "meter");
        for (auto* text : FindAll<CTextLightWidget>(Root()))
            add(text, std::string("text '") + text->GetText().GetValue() + "'");
        for (auto* value : FindAll<CGUIParamTextWidget>(Root()))
            // The list's value text is written over its box, checked apart below.
            if (!IsListText(*value))
                add(value, std::string("value '") + value->GetViewer().GetValue() + "'");
        for (auto* list : FindAll<CGUIImageParamDropDownList>(Root()))
            add(list, "list");
        for (auto* graph : FindAll<CGUICurveViewer>(Root()))
            add(graph, "graph", true);
        for (auto* grid : FindAll<CGUICurveGridViewer>(Root()))
            add(grid, "grid", true);
        for (auto* scale : FindAll<CGUIXCurveRuler>(Root()))
            add(scale, "x scale");
        for (auto* scale : FindAll<CGUIYCurveRuler>(Root()))
            add(scale, "y scale");
        return boxes;
    }

    CGUIImageParamDropDownList* List() {
        const auto lists = FindAll<CGUIImageParamDropDownList>(Root());
        return lists.size() == 1 ? lists[0] : nullptr;
    }
    bool IsListText(CGUIParamTextWidget& value) {
        CGUIImageParamDropDownList* list = List();
        return list && value.GetViewer().GetParam() == list->GetParamControl().GetWritableParam();
    }

    // The stand-in behind a value text, which the test may set.
    Tovik::DataModel::Objects::CCaptureParam* StandInOf(CGUIParamTextWidget& value) {
        const auto* shown = value.GetViewer().GetParam();
        for (auto* input : objects.inputs)
            if (input == shown)
                return input;
        return shown == objects.pedalPosition ? objects.pedalPosition : nullptr;
    }
};

TEST_P(DefaultSkinLayout, EveryWidgetLiesInsideTheWindowAndNothingOverlaps) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    ASSERT_TRUE(loaded);
    const SBox window{0, 0, 800 * zoom, 600 * zoom, "window"};

    std::vector<ILightWidget*> all;
    DefaultSkinTest::CollectLightWidgets(Root(), all);
    for (ILightWidget* each : all)
        EXPECT_TRUE(Inside(BoxOf(*each, "widget"), window)) << Describe(BoxOf(*each, "widget"));

    const std::vector<SBox> boxes = Boxes();
    // 23 controls, the meter, 3 graphs, a grid and 2 scales, and the texts.
    EXPECT_GT(boxes.size(), 30u + 23u * 2u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_GT(boxes[i].width, 0) << Describe(boxes[i]);
        EXPECT_GT(boxes[i].height, 0) << Describe(boxes[i]);
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (boxes[i].graph && boxes[j].graph)
                continue;
            EXPECT_FALSE(Overlap(boxes[i], boxes[j]))
                << Describe(boxes[i]) << " overlaps " << Describe(boxes[j]);
        }
    }

    // The list's text lies inside its box, left of the arrow (the last 20 units).
    CGUIImageParamDropDownList* list = List();
    ASSERT_NE(list, nullptr);
    SBox field = BoxOf(*list, "list field");
    field.width -= 20 * zoom;
    int listTexts = 0;
    for (auto* value : FindAll<CGUIParamTextWidget>(Root()))
        if (IsListText(*value)) {
            ++listTexts;
            EXPECT_TRUE(Inside(BoxOf(*value, "list text"), field))
                << Describe(BoxOf(*value, "list text")) << " in " << Describe(field);
        }
    EXPECT_EQ(listTexts, 1);
}

TEST_P(DefaultSkinLayout, EveryTextFitsItsBoxWithTheLongestTextItCanShow) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    ASSERT_TRUE(loaded);

    for (auto* text : FindAll<CTextLightWidget>(Root())) {
        const auto needed = text->GetDrawer().ComputeTextBoxSize(0);
        const auto size = text->GetSize();
        EXPECT_LE(needed.width, size.width) << text->GetText().GetValue();
        EXPECT_LE(needed.height, size.height) << text->GetText().GetValue();
    }

    std::set<std::string> shown;
    int values = 0;
    for (auto* value : FindAll<CGUIParamTextWidget>(Root())) {
        auto* param = StandInOf(*value);
        ASSERT_NE(param, nullptr);
        ++values;
        const auto& info = param->GetInfo();
        std::vector<double> tried = {info.GetMin(), info.GetMax(), info.GetDefault()};
        if (info.GetType() != 2)
            for (double v = info.GetMin() + 1; v < info.GetMax(); ++v)
                tried.push_back(v);
        const double before = param->GetValue();
        for (const double v : tried) {
            param->SetValue(v);
            const std::string text = value->GetViewer().GetValue();
            shown.insert(text);
            const auto needed = value->GetDrawer().ComputeTextBoxSize(0);
            const auto size = value->GetSize();
            EXPECT_LE(needed.width, size.width) << "'" << text << "' of " << info.GetName();
            EXPECT_LE(needed.height, size.height) << "'" << text << "' of " << info.GetName();
        }
        param->SetValue(before);
    }
    // 23 value texts: the 18 real parameters', the two booleans', the bypass', the pedal's and
    // the list's.
    EXPECT_EQ(values, 23);
    // Among them the widest ends of the converters, and the longest list entries.
    for (const char* text : {"-100 %", "+40.0 dB", "2000.0 ms", "20.0 Hz", "22.0 k Hz", "1/64 dot",
                             "1/2 Dot", "Off", "On"})
        EXPECT_TRUE(shown.count(text)) << text << " in " << testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Zooms, DefaultSkinLayout, testing::Values(1.0, 1.5));

} // namespace
