/*
 * Loads small skins written as strings and checks the graph and colour map widgets that come out
 * of them: curve graphs, XY graphs, surface maps and curve-over-time maps. Each test sets the zoom
 * first where it matters, loads the skin, collects the widgets by type and compares their drawers
 * and viewers with the attributes given. Where an element has an id, the test also looks up its
 * published parameters by "id.name" and writes to them, expecting the drawer or viewer to follow
 * at once. Widgets are matched to elements by position, so the order of elements in a skin string
 * matters.
 */
#include "ElementsFixture.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/guiwidgets/GUICurveOverTimeColorMap.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUISurfaceColorMap.h"
#include "datamodel/guiwidgets/XYCurvesViewer.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tovik::DataModel::GUIWidgets;

// Adds nothing to the shared fixture; the derived name only gives these tests a suite of their
// own.
class GraphElements : public SkinUITest::CElementsFixture {};

// Goes right after the opening SKIN tag, so that the objects are declared before the elements that
// name them. Two curves are needed to tell the x side of an XY graph from its y side.
const char* const kModel = "<MODEL><CURVE id='c' y_max='1' y_default='0.5'/>"
                           "<CURVE id='d' y_max='1' y_default='0.25'/>"
                           "<SURFACE id='s' z_max='1' z_default='0.5'/></MODEL>";

// Runs one graph per table row through a single load, then compares every drawer setting with its
// row.
TEST_F(GraphElements, CurveGraphDrawerSettingsFollowTheirTables) {
    // Must come before the load. At 1.5 a graph without line_width expects 1.5, and line_width='2'
    // expects 3.0.
    data.SetZoom(1.5);
    // The attributes are pasted into the element as they stand and also label a failure; the other
    // fields are the values expected from the drawer.
    struct SCase {
        const char* attributes;
        int penStyle;
        int graphStyle;
        bool antiAlias;
        int antiAliasMode;
        double lineWidth;
        float sampleRate;
    };
    // Rows cover the defaults, each named style and the fallbacks. Style names are case-sensitive:
    // 'DASH' and 'Filled' both give 0, as if absent. A sample rate of 0 or -2 is not kept and
    // leaves 1.0, while 4 is taken as given and is not scaled by the zoom.
    const SCase cases[] = {
        {"", 0, 0, true, 6, 1.5, 1.0f},
        {"pen_style='dash' graph_style='bargraph'", 1, 1, true, 6, 1.5, 1.0f},
        {"pen_style='dot' graph_style='filled' anti_alias='yes'", 2, 2, true, 6, 1.5, 1.0f},
        {"pen_style='dash_dot' anti_alias='0' anti_alias_mode='fast'", 3, 0, false, 4, 1.5, 1.0f},
        {"pen_style='dash_dot_dot' anti_alias='false' anti_alias_mode='best'", 4, 0, false, 6, 1.5,
         1.0f},
        {"pen_style='DASH' graph_style='Filled' line_width='2'", 0, 0, true, 6, 3.0, 1.0f},
        {"sample_rate='4'", 0, 0, true, 6, 1.5, 4.0f},
        {"sample_rate='0'", 0, 0, true, 6, 1.5, 1.0f},
        {"sample_rate='-2'", 0, 0, true, 6, 1.5, 1.0f},
    };
    // The SKIN tag stays open here and is closed only in the Load call, so that the loop can
    // append one graph per row.
    std::string skin = std::string("<SKIN text_color='#102030'>") + kModel;
    for (const SCase& c : cases)
        skin += std::string("<CURVE_GRAPH curve_id='c' ") + c.attributes + "/>";
    // This graph has no row in the table, which accounts for the extra one in the size check. It
    // comes last so that the indices of the others still equal their row numbers.
    skin += "<CURVE_GRAPH curve_id='c' color='#ff0000'/>";
    ASSERT_TRUE(Load(skin + "</SKIN>")) << testing::PrintToString(Errors());
    const auto graphs = Widgets<CGUICurveViewer>();
    // Stops the test on a mismatch, because the loop below indexes the widgets by row.
    ASSERT_EQ(graphs.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        const CCurveGraphics& drawer = graphs[i]->GetCurveGraphics();
        EXPECT_EQ(drawer.GetPenStyle(), c.penStyle) << c.attributes;
        EXPECT_EQ(drawer.GetGraphStyle(), c.graphStyle) << c.attributes;
        EXPECT_EQ(drawer.IsAntiAlias(), c.antiAlias) << c.attributes;
        EXPECT_EQ(drawer.GetAntiAliasMode(), c.antiAliasMode) << c.attributes;
        EXPECT_DOUBLE_EQ(drawer.GetLineWidth(), c.lineWidth) << c.attributes;
        EXPECT_FLOAT_EQ(drawer.GetSampleRate(), c.sampleRate) << c.attributes;
        // Compares pointers: the viewer must hold the model's own curve object, not merely an
        // equal one.
        EXPECT_EQ(graphs[i]->GetCurveViewer().GetCurve(),
                  data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::IConstCaptureCurve>(
                      "c", false));
    }
    // The line takes the text colour unless the element gives its own.
    EXPECT_EQ(graphs[0]->GetCurveGraphics().GetColor(), Tovik::Core::CColor(0x10, 0x20, 0x30));
    EXPECT_EQ(graphs.back()->GetCurveGraphics().GetColor(), Tovik::Core::CColor(255, 0, 0));
}

// Follows the published parameters in both directions: their first values come from the
// attributes, and values written later reach the widget. The second graph gives no orientation and
// shows the default, which is not vertical.
TEST_F(GraphElements, CurveGraphPublishesWhatTheSkinRefersTo) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kModel +
                     "<CURVE_GRAPH id='g' curve_id='c' x_zoom='2' width='100' height='40'"
                     " orientation='vertical' anti_alias='0'/>"
                     "<CURVE_GRAPH curve_id='c'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='g.x_extra_pixels;g.anti_alias;"
                     "g.orientation;g.x_zoom'/></MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto graphs = Widgets<CGUICurveViewer>();
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_TRUE(graphs[0]->GetCurveViewer().GetOrientation());
    EXPECT_FALSE(graphs[1]->GetCurveViewer().GetOrientation());

    // The extra pixels are what the zoomed axis has beyond the visible width: 100 * 2 - 100 = 100.
    // The zoom of 3 written below makes it 100 * 3 - 100 = 200, so the value must be recomputed on
    // each zoom change and not just at load.
    Tovik::DataModel::IConstCaptureParam* extra = ConstParam("g.x_extra_pixels");
    ASSERT_NE(extra, nullptr);
    EXPECT_DOUBLE_EQ(extra->GetValue(), 100.0);
    EXPECT_EQ(extra->GetInfo().GetType(), 1);
    Param("g.x_zoom")->SetValue(3);
    EXPECT_DOUBLE_EQ(extra->GetValue(), 200.0);

    // Starts at 0 from anti_alias='0'; writing 1 must switch the drawer itself, since the drawer
    // is what gets read back.
    Tovik::DataModel::ICaptureParam* antiAlias = Param("g.anti_alias");
    ASSERT_NE(antiAlias, nullptr);
    EXPECT_DOUBLE_EQ(antiAlias->GetValue(), 0.0);
    antiAlias->SetValue(1);
    EXPECT_TRUE(graphs[0]->GetCurveGraphics().IsAntiAlias());

    // Vertical is published as 1, and writing 0 turns the viewer back to horizontal.
    Tovik::DataModel::ICaptureParam* orientation = Param("g.orientation");
    ASSERT_NE(orientation, nullptr);
    EXPECT_DOUBLE_EQ(orientation->GetValue(), 1.0);
    orientation->SetValue(0);
    EXPECT_FALSE(graphs[0]->GetCurveViewer().GetOrientation());
}

// Covers both a missing id and an empty one. In either case the load must succeed and the widget
// must exist.
TEST_F(GraphElements, AGraphWithoutIdPublishesNothingAndSucceeds) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kModel +
                     "<XY_CURVES_GRAPH x_curve_id='c' y_curve_id='d'/>"
                     "<CURVE_GRAPH id='' curve_id='c'/></SKIN>"))
        << testing::PrintToString(Errors());
    // These are the names that an empty id followed by the dot and the parameter name would
    // produce, so finding one would mean that a graph published under no id.
    EXPECT_EQ(Param(".positions_count"), nullptr);
    EXPECT_EQ(Param(".anti_alias"), nullptr);
    EXPECT_EQ(Widgets<CXYCurvesViewer>().size(), 1u);
    EXPECT_EQ(Widgets<CGUICurveViewer>().size(), 1u);
}

// The second graph swaps the curves of the first. Checking the x side of one and the y side of the
// other against the same curve catches an element that mixes up its axes.
TEST_F(GraphElements, XYCurvesGraphConnectsBothCurvesAndPublishesItsCount) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kModel +
                     "<XY_CURVES_GRAPH id='xy' x_curve_id='c' y_curve_id='d' graph_style='filled'"
                     " y_curve.orientation='vertical' x_curve.x_zoom='2'/>"
                     "<XY_CURVES_GRAPH x_curve_id='d' y_curve_id='c' graph_style='curve'"
                     " positions_count='-5'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='xy.positions_count;xy.graph_style;"
                     "xy.x_curve.orientation'/></MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto graphs = Widgets<CXYCurvesViewer>();
    ASSERT_EQ(graphs.size(), 2u);
    auto* c = data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::IConstCaptureCurve>(
        "c", false);
    EXPECT_EQ(graphs[0]->GetXCurveViewer().GetCurve(), c);
    EXPECT_EQ(graphs[1]->GetYCurveViewer().GetCurve(), c);
    CXYCurvesGraphics& drawer = graphs[0]->GetXYGraphics();
    // "filled" is a curve graph's style: here it draws dots.
    EXPECT_EQ(drawer.GetGraphStyle(), CXYCurvesGraphics::kDots);
    EXPECT_EQ(graphs[1]->GetXYGraphics().GetGraphStyle(), CXYCurvesGraphics::kCurve);
    // 1024 is the default, as the first graph gives no count; the second asks for -5 and is held
    // at 0.
    EXPECT_EQ(drawer.GetPositionsCount(), 1024);
    EXPECT_EQ(graphs[1]->GetXYGraphics().GetPositionsCount(), 0);
    EXPECT_DOUBLE_EQ(graphs[0]->GetXCurveViewer().GetXConfig().GetZoom(), 2.0);
    // The orientation is read without the axis prefix.
    EXPECT_FALSE(graphs[0]->GetYCurveViewer().GetOrientation());

    // The published maximum is the largest 32-bit signed integer, the most that the drawer's
    // integer count can take from the parameter's double.
    Tovik::DataModel::ICaptureParam* count = Param("xy.positions_count");
    ASSERT_NE(count, nullptr);
    EXPECT_DOUBLE_EQ(count->GetValue(), 1024.0);
    EXPECT_DOUBLE_EQ(count->GetInfo().GetMax(), 2147483647.0);
    // The fraction is dropped, not rounded: 16.7 gives 16, where rounding would give 17.
    count->SetValue(16.7);
    EXPECT_EQ(drawer.GetPositionsCount(), 16);
    // Only the lower bound matters here: a negative value written at run time must not reach the
    // drawer, whatever count it leaves.
    count->SetValue(-3);
    EXPECT_GE(drawer.GetPositionsCount(), 0);

    Tovik::DataModel::ICaptureParam* style = Param("xy.graph_style");
    ASSERT_NE(style, nullptr);
    // The parameter carries the style as a number, and 1 selects the curve, replacing the dots set
    // at load.
    style->SetValue(1);
    EXPECT_EQ(drawer.GetGraphStyle(), CXYCurvesGraphics::kCurve);
    EXPECT_NE(Param("xy.x_curve.orientation"), nullptr);
}

// Pairs two elements of each map type, so that an attribute given on one can be compared with the
// default on the other.
TEST_F(GraphElements, ColorMapsTakeTheirColoursDurationAndPausedState) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kModel +
                     "<SURFACE_COLORMAP_2DPLOT surface_id='s' orientation='vertical'"
                     " sample_rate='2' z_zoom='3'/>"
                     "<SURFACE_COLORMAP_2DPLOT surface_id='s' low_color='#ff0000' anti_alias='0'/>"
                     "<CURVE_OVER_TIME_COLOR_MAP id='m' curve_id='c' paused='1'"
                     " duration_ms='0' y_zoom='2' z_zoom='4' anti_alias='false'/>"
                     "<CURVE_OVER_TIME_COLOR_MAP curve_id='c' paused='yes' duration_ms='800'"
                     " high_color='#00ff00'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='m.paused;m.y_extra_pixels'/></MODEL>"
                     "</SKIN>"))
        << testing::PrintToString(Errors());
    const auto surfaces = Widgets<CGUISurfaceColorMap>();
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0]->GetDrawer().GetOrientation(), 1);
    EXPECT_FLOAT_EQ(surfaces[0]->GetDrawer().GetSampleRate(), 2.0f);
    EXPECT_DOUBLE_EQ(surfaces[0]->GetSurfaceViewer().GetZConfig().GetZoom(), 3.0);
    // Without colour attributes a map runs from black to white. The second map changes only its
    // low colour.
    EXPECT_EQ(surfaces[0]->GetDrawer().GetLowColor(), Tovik::Core::CColor(0, 0, 0));
    EXPECT_EQ(surfaces[0]->GetDrawer().GetHighColor(), Tovik::Core::CColor(255, 255, 255));
    EXPECT_EQ(surfaces[1]->GetDrawer().GetOrientation(), 0);
    EXPECT_EQ(surfaces[1]->GetDrawer().GetLowColor(), Tovik::Core::CColor(255, 0, 0));
    EXPECT_NE(surfaces[1]->GetSurfaceViewer().GetSurface(), nullptr);
    EXPECT_TRUE(surfaces[0]->GetDrawer().IsAntiAlias());
    EXPECT_FALSE(surfaces[1]->GetDrawer().IsAntiAlias());

    const auto maps = Widgets<CGUICurveOverTimeColorMap>();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_TRUE(maps[0]->GetDrawer().IsPaused());
    // A duration of 0 is not kept: the map gets 5000, while the 800 of the second map is taken as
    // given.
    EXPECT_EQ(maps[0]->GetDrawer().GetDuration(), 5000);
    // "y_" sets the axis along the curve's arguments, "z_" its values (the colours).
    EXPECT_DOUBLE_EQ(maps[0]->GetCurveViewer().GetXConfig().GetZoom(), 2.0);
    EXPECT_DOUBLE_EQ(maps[0]->GetCurveViewer().GetYConfig().GetZoom(), 4.0);
    // 'yes' does not pause a map, whereas '1' on the first one does.
    EXPECT_FALSE(maps[1]->GetDrawer().IsPaused());
    EXPECT_EQ(maps[1]->GetDrawer().GetDuration(), 800);
    EXPECT_EQ(maps[1]->GetDrawer().GetHighColor(), Tovik::Core::CColor(0, 255, 0));
    EXPECT_FALSE(maps[0]->GetDrawer().IsAntiAlias());
    EXPECT_TRUE(maps[1]->GetDrawer().IsAntiAlias());

    // The parameter starts from the attribute, and writing 0 must set the running map going again.
    Tovik::DataModel::ICaptureParam* paused = Param("m.paused");
    ASSERT_NE(paused, nullptr);
    EXPECT_DOUBLE_EQ(paused->GetValue(), 1.0);
    EXPECT_EQ(paused->GetInfo().GetType(), 0);
    paused->SetValue(0);
    EXPECT_FALSE(maps[0]->GetDrawer().IsPaused());
    EXPECT_NE(ConstParam("m.y_extra_pixels"), nullptr);
}

} // namespace
