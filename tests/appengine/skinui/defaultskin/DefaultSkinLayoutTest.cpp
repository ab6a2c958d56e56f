// The default skin's layout, checked numerically from the laid-out widget rectangles at zoom 1
// and 1.5 (no image is compared): every widget lies inside the window's 800 x 600 units, no two
// controls, labels or value texts overlap, and every text fits its box, each value text measured
// with its drawer for every text its parameter can show at the ends of its range (every entry of
// a list).

#include "DefaultSkinFixture.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIGrid.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageGroupBox.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/guiwidgets/GUIRulerGraphics.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "graphics/drawing/TextDrawer.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Messaging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using DefaultSkinTest::CDefaultSkinFixture;
using DefaultSkinTest::FindAll;
using Tovik::GUI::ILightWidget;
using Tovik::GUI::LightWidgets::CTextLightWidget;
namespace Win = DefaultSkinTest::Win;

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

// Where a scale draws the label of an axis end: its box along the axis (near edge, length),
// placed as the scale places it, centred on the end's pixel.
struct SLabel {
    std::string text;
    double from;
    double length;
};

SLabel EndLabel(CGUIRulerGraphics& graphics,
                const Tovik::DataModel::Controls::IParamViewerConfig& axis, double position,
                bool vertical) {
    Tovik::DataModel::Objects::CCaptureParam value;
    value.m_info.Set(*axis.GetParamInfo());
    value.SetValue(axis.PositionToValue(position));
    char* text = nullptr;
    graphics.GetTextViewer().GetConverter().ToText(value, text);
    const std::unique_ptr<char[]> owned(text);
    Tovik::DataModel::CCaptureText source(text);
    Tovik::Graphics::CTextDrawer drawer(source, true);
    drawer.SetFont(graphics.GetFont());
    const auto needed = drawer.ComputeTextBoxSize(0);
    const auto size = graphics.GetSize();
    const int m = graphics.GetMargin();
    const double extent = vertical ? needed.height : needed.width;
    const int length = vertical ? size.height : size.width;
    const double pixel = static_cast<int>(position * (length - 2 * m - 1) + 0.5);
    const double center = vertical ? length - pixel - m : m + pixel;
    return {owned.get(), center - static_cast<int>(extent) / 2, extent};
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
        for (auto* button : FindAll<CGUIImageActionButton>(Root()))
            add(button, "button");
        for (auto* name : FindAll<CGUIStringViewer>(Root()))
            add(name, std::string("preset name '") + name->GetViewer().GetValue() + "'");
        for (auto* text : FindAll<CTextLightWidget>(Root()))
            add(text, std::string("text '") + text->GetText().GetValue() + "'");
        for (auto* value : FindAll<CGUIParamTextWidget>(Root()))
            add(value, std::string("value '") + value->GetViewer().GetValue() + "'");
        if (Win::HWND list = SyncRateList()) {
            const Win::RECT r = PlaceOf(list);
            boxes.push_back({static_cast<double>(r.left), static_cast<double>(r.top),
                             static_cast<double>(r.right - r.left),
                             static_cast<double>(r.bottom - r.top), "list"});
        }
        for (auto* graph : FindAll<CGUICurveViewer>(Root()))
            add(graph, "graph", true);
        for (auto* grid : FindAll<CGUICurveGridViewer>(Root()))
            add(grid, "grid", true);
        // The x scale writes only the range's ends: the labels of the round frequencies lie in
        // its rectangle, between them, so its ends' labels are what may not be overlapped.
        for (auto* scale : FindAll<CGUIXCurveRuler>(Root())) {
            if (!scale->IsVisible())
                continue;
            const SBox whole = BoxOf(*scale, "x scale");
            for (const double end : {0.0, 1.0}) {
                const SLabel label = EndLabel(scale->GetRulerGraphics(),
                                              scale->GetCurveViewer().GetXConfig(), end, false);
                boxes.push_back({whole.x + label.from, whole.y, label.length, whole.height,
                                 "x scale label '" + label.text + "'"});
            }
        }
        for (auto* scale : FindAll<CGUIYCurveRuler>(Root()))
            add(scale, "y scale");
        return boxes;
    }

    CGUISysParamDropDownList* List() {
        return dynamic_cast<CGUISysParamDropDownList*>(
            Tovik::GUI::GetWidgetOrAdapter(SyncRateList()));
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
    // 23 controls, the meter, 3 graphs, a grid and 2 scales, the preset bar's 7 buttons and
    // its name, and the texts.
    EXPECT_GT(boxes.size(), 38u + 23u * 2u);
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

    // The native list lies where the layout put it (not at the window's corner), under its
    // label.
    const Win::RECT list = PlaceOf(SyncRateList());
    EXPECT_NEAR(list.right - list.left, 96 * zoom, 1);
    EXPECT_NEAR(list.bottom - list.top, 22 * zoom, 1);
    bool underLabel = false;
    for (auto* text : FindAll<CTextLightWidget>(Root()))
        if (std::string(text->GetText().GetValue()) == "Sync Rate") {
            const SBox label = BoxOf(*text, "label");
            underLabel =
                std::abs(label.x + label.width / 2 - (list.left + list.right) / 2.0) <= 1 &&
                list.top >= label.y + label.height && list.top <= label.y + label.height + 4 * zoom;
        }
    EXPECT_TRUE(underLabel);
}

// The panels keep the skin's margin from every edge of the window and line up as two bands
// below the header: in each band the panels share their top and bottom (no empty strip under a
// shorter one), the first starts at the left margin and the last ends at the right margin.
TEST_P(DefaultSkinLayout, PanelsKeepTheMarginAndLineUpInBands) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    ASSERT_TRUE(loaded);
    const double margin = 6 * zoom;
    const double right = 800 * zoom - margin;
    const double bottom = 600 * zoom - margin;
    std::vector<SBox> panels;
    for (auto* panel : FindAll<CGUIImageGroupBox>(Root()))
        panels.push_back(BoxOf(*panel, "panel"));
    ASSERT_EQ(panels.size(), 5u);
    // The bands, top to bottom, each panel left to right.
    std::vector<std::vector<SBox>> bands;
    std::sort(panels.begin(), panels.end(), [](const SBox& a, const SBox& b) {
        return a.y < b.y - 1 || (std::abs(a.y - b.y) <= 1 && a.x < b.x);
    });
    for (const SBox& panel : panels) {
        if (bands.empty() || std::abs(bands.back().front().y - panel.y) > 1)
            bands.emplace_back();
        bands.back().push_back(panel);
    }
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].size(), 2u);
    EXPECT_EQ(bands[1].size(), 3u);
    for (const auto& band : bands) {
        EXPECT_NEAR(band.front().x, margin, 1) << Describe(band.front());
        EXPECT_NEAR(band.back().x + band.back().width, right, 1) << Describe(band.back());
        for (const SBox& panel : band) {
            EXPECT_NEAR(panel.y, band.front().y, 1) << Describe(panel);
            EXPECT_NEAR(panel.y + panel.height, band.front().y + band.front().height, 1)
                << Describe(panel);
        }
    }
    // The lower band ends at the bottom margin, not in it.
    EXPECT_NEAR(bands[1].front().y + bands[1].front().height, bottom, 1)
        << Describe(bands[1].front());
    EXPECT_LE(bands[0].front().y + bands[0].front().height, bands[1].front().y);
}

// A section's content keeps the section's margin (6 units) from its panel's left and right
// edges, whether the panel is as wide as its content (Filter, Modulation) or takes what its band
// leaves (Pedal): the title and the first column start at the margin, the last column ends at
// it. The Pedal panel's two columns (96 units each) centre their name, their control and their
// value text on one line, 48 units in from each margin.
TEST_P(DefaultSkinLayout, SectionsKeepTheirMarginsAndThePedalColumnsTheirCentres) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    const double margin = 6 * zoom;
    std::vector<SBox> panels;
    for (auto* panel : FindAll<CGUIImageGroupBox>(Root()))
        panels.push_back(BoxOf(*panel, "panel"));
    const std::vector<SBox> boxes = Boxes();
    const auto named = [&boxes](const std::string& what) {
        std::vector<SBox> found;
        for (const SBox& box : boxes)
            if (box.what == what)
                found.push_back(box);
        return found;
    };
    const auto panelOf = [&panels](const SBox& box) {
        for (const SBox& panel : panels)
            if (Inside(box, panel))
                return panel;
        return SBox{0, 0, 0, 0, "no panel"};
    };
    const auto centre = [](const SBox& box) {
        return box.x + box.width / 2;
    };

    for (const std::string title : {"Filter", "Modulation", "Pedal"}) {
        const auto label = named("text '" + title + "'");
        ASSERT_EQ(label.size(), 1u) << title;
        const SBox panel = panelOf(label[0]);
        ASSERT_GT(panel.width, 0) << title;
        double left = panel.x + panel.width;
        double right = panel.x;
        for (const SBox& box : boxes)
            if (Inside(box, panel)) {
                left = std::min(left, box.x);
                right = std::max(right, box.x + box.width);
            }
        EXPECT_NEAR(label[0].x, panel.x + margin, 1) << title;
        EXPECT_NEAR(left, panel.x + margin, 1) << title;
        EXPECT_NEAR(right, panel.x + panel.width - margin, 1) << title;
    }

    const SBox pedal = panelOf(named("text 'Pedal'").at(0));
    std::vector<SBox> values;
    for (const SBox& box : boxes)
        if (box.what.rfind("value ", 0) == 0 && Inside(box, pedal))
            values.push_back(box);
    ASSERT_EQ(values.size(), 2u);
    std::sort(values.begin(), values.end(), [](const SBox& a, const SBox& b) { return a.x < b.x; });
    const auto knobs = named("knob");
    const auto knob = std::find_if(knobs.begin(), knobs.end(),
                                   [&](const SBox& box) { return Inside(box, pedal); });
    ASSERT_NE(knob, knobs.end());
    const auto meters = named("meter");
    ASSERT_EQ(meters.size(), 1u);
    const struct {
        SBox name;
        SBox control;
        SBox value;
        double at;
    } columns[] = {
        {named("text 'Position'").at(0), *knob, values[0], pedal.x + margin + 48 * zoom},
        {named("text 'Pedal Position'").at(0), meters[0], values[1],
         pedal.x + pedal.width - margin - 48 * zoom},
    };
    for (const auto& column : columns)
        for (const SBox& box : {column.name, column.control, column.value})
            EXPECT_NEAR(centre(box), column.at, 1) << Describe(box);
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

    // The preset's name: the longest factory preset's fits whole (a longer name ends in an
    // ellipsis).
    const auto names = FindAll<CGUIStringViewer>(Root());
    ASSERT_EQ(names.size(), 1u);
    {
        Tovik::DataModel::CCaptureText longest("Synced LFO Wah");
        Tovik::Graphics::CTextDrawer drawer(longest, true);
        drawer.SetFont(names[0]->GetDrawer().GetFont());
        EXPECT_LE(drawer.ComputeTextBoxSize(0).width, names[0]->GetSize().width);
        EXPECT_LE(drawer.ComputeTextBoxSize(0).height, names[0]->GetSize().height);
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
    // 22 value texts: the 18 real parameters', the two booleans', the bypass' and the pedal's.
    EXPECT_EQ(values, 22);

    // Every entry of the list fits its field, left of the arrow (the last 20 units).
    CGUISysParamDropDownList* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetFont(), nullptr);
    const Win::RECT place = PlaceOf(SyncRateList());
    const int count = static_cast<int>(Win::SendMessageW(SyncRateList(), Win::CB_GETCOUNT, 0, 0));
    EXPECT_EQ(count, 24);
    for (int i = 0; i < count; ++i) {
        const std::string narrow = NativeChildrenTest::ComboItemText(SyncRateList(), i);
        shown.insert(narrow);
        Tovik::DataModel::CCaptureText source(narrow.c_str());
        Tovik::Graphics::CTextDrawer drawer(source, true);
        drawer.SetFont(*list->GetFont());
        EXPECT_LE(drawer.ComputeTextBoxSize(0).width, place.right - place.left - 20 * zoom)
            << narrow;
    }
    // Among them the widest ends of the converters, and the longest list entries.
    for (const char* text : {"-100 %", "+40.0 dB", "2000.0 ms", "20.0 Hz", "22.0 k Hz", "1/64 dot",
                             "1/2 dot", "Off", "On"})
        EXPECT_TRUE(shown.count(text)) << text << " in " << testing::PrintToString(shown);
}

TEST_P(DefaultSkinLayout, BothEndLabelsOfEachScaleAreWhole) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    const auto xScales = FindAll<CGUIXCurveRuler>(Root());
    const auto yScales = FindAll<CGUIYCurveRuler>(Root());
    ASSERT_EQ(xScales.size(), 1u);
    ASSERT_EQ(yScales.size(), 1u);
    const struct {
        CGUIRulerGraphics& graphics;
        const Tovik::DataModel::Controls::IParamViewerConfig& axis;
        bool vertical;
        const char* low;
        const char* high;
    } scales[] = {
        {xScales[0]->GetRulerGraphics(), xScales[0]->GetCurveViewer().GetXConfig(), false, "20 Hz",
         "22 kHz"},
        {yScales[0]->GetRulerGraphics(), yScales[0]->GetCurveViewer().GetYConfig(), true, "-40 dB",
         "40 dB"},
    };
    for (const auto& scale : scales) {
        ASSERT_NE(scale.axis.GetParamInfo(), nullptr);
        const auto size = scale.graphics.GetSize();
        const double length = scale.vertical ? size.height : size.width;
        for (const double end : {0.0, 1.0}) {
            const SLabel label = EndLabel(scale.graphics, scale.axis, end, scale.vertical);
            EXPECT_EQ(label.text, end == 0.0 ? scale.low : scale.high);
            EXPECT_GE(label.from, 0) << label.text;
            EXPECT_LE(label.from + label.length, length) << label.text;
        }
    }
}

// The frequency scale's labels between its ends are round values, each centred where the axis
// puts its value (within one skin unit: the zoomed cells round one by one), in order.
TEST_P(DefaultSkinLayout, TheFrequencyLabelsAreRoundValuesCentredOnTheirPlaces) {
    const double zoom = GetParam();
    ASSERT_EQ(Load(zoom), std::vector<std::string>());
    const auto xScales = FindAll<CGUIXCurveRuler>(Root());
    ASSERT_EQ(xScales.size(), 1u);
    CGUIRulerGraphics& graphics = xScales[0]->GetRulerGraphics();
    // The graph's axis: the scale's own snaps to the two ends it writes.
    const auto graphs = FindAll<CGUICurveViewer>(Root());
    ASSERT_FALSE(graphs.empty());
    const auto& axis = graphs[0]->GetCurveViewer().GetXConfig();
    const SBox scale = BoxOf(*xScales[0], "x scale");
    const double pixels = scale.width - 2 * graphics.GetMargin() - 1;
    std::vector<double> values;
    for (auto* text : FindAll<CTextLightWidget>(Root())) {
        const std::string shown = text->GetText().GetValue();
        const SBox box = BoxOf(*text, shown);
        if (box.y < scale.y || box.y + box.height > scale.y + scale.height)
            continue;
        double value = 0;
        char unit[8] = {};
        ASSERT_EQ(std::sscanf(shown.c_str(), "%lf %7s", &value, unit), 2) << shown;
        const std::string suffix = unit;
        ASSERT_TRUE(suffix == "Hz" || suffix == "kHz") << shown;
        value *= suffix == "kHz" ? 1000 : 1;
        values.push_back(value);
        // The axis's place of the value, found from its own mapping (increasing).
        double low = 0, high = 1;
        for (int step = 0; step < 50; ++step)
            (axis.PositionToValue((low + high) / 2) < value ? low : high) = (low + high) / 2;
        const double center = scale.x + graphics.GetMargin() + low * pixels;
        EXPECT_NEAR(box.x + box.width / 2, center, zoom) << shown;
    }
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<double>{50, 100, 200, 500, 1000, 2000, 5000, 10000}));
}

INSTANTIATE_TEST_SUITE_P(Zooms, DefaultSkinLayout, testing::Values(1.0, 1.5));

} // namespace
