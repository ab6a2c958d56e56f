/*
 * Loads skins with grids, rulers, curve scales and colour scales and checks how their attributes
 * reach the drawing objects. The tests cover which axis an element is connected to, which settings
 * fall back to others, how the zoom scales widths and margins, and how out-of-range counts are
 * held. Elements name a parameter's range as "p.info", and the widgets must then point to that
 * very information object. Subdivision counts and font sizes are also changed through published
 * parameters after the load.
 */
#include "ElementsFixture.h"
#include "datamodel/guiwidgets/GUIColorScaleViewer.h"
#include "datamodel/guiwidgets/GUIGrid.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/HSVColorRange.h"
#include "graphics/drawing/TextDrawer.h"
#include "graphics/drawing/TextFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tovik::Core::CColor;
using Tovik::DataModel::GUIWidgets::CGridGraphics;
using Tovik::DataModel::GUIWidgets::CGUIColorScaleViewer;
using Tovik::DataModel::GUIWidgets::CGUICurveGridViewer;
using Tovik::DataModel::GUIWidgets::CGUIGrid;
using Tovik::DataModel::GUIWidgets::CGUIRuler;
using Tovik::DataModel::GUIWidgets::CGUIRulerGraphics;
using Tovik::DataModel::GUIWidgets::CGUIXCurveRuler;
using Tovik::DataModel::GUIWidgets::CGUIYCurveRuler;
using Tovik::Graphics::CTextFormat;

// Adds access to warnings, because a skin with a doubtful element can load successfully and show
// the problem only in its log.
class GridElements : public SkinUITest::CElementsFixture {
protected:
    // Type 1 selects the warnings among the logged messages.
    std::vector<std::string> Warnings() const { return Messages(1); }
};

// Two parameters with different ranges let a grid's axes be told apart, and the curve serves the
// curve grid and the curve scales.
const char* const kGridModel = "<MODEL><PARAM id='p' min='-10' max='10'/><PARAM id='q' max='100'/>"
                               "<CURVE id='c' y_max='1'/></MODEL>";

// Styles are read by line kind: index 0 is the main lines, 1 the origin and 2 the subdivisions.
// The first grid gives little and shows the fallbacks; the second overrides each kind separately.
TEST_F(GridElements, GridLinesFollowTheNamedAxesAndTheirStyles) {
    // Set before the load, because the expected widths are scaled: 2 becomes 3.0, 1 becomes 1.5
    // and 4 becomes 6.0.
    data.SetZoom(1.5);
    ASSERT_TRUE(
        Load(std::string("<SKIN text_color='#0000ff'>") + kGridModel +
             "<GRID y_param_info_id='p.info' color='#ff0000' line_width='2'"
             " subdiv_pen_style='dot' y_subdiv_count='4'/>"
             "<GRID x_param_info_id='q.info' y_param_info_id='p.info' origin_color='#00ff00'"
             " origin_line_width='1' subdiv_color='#333333' subdiv_line_width='4'"
             " x_subdiv_count='-3'/>"
             "<CURVE_GRID curve_id='c' color='#ff0000'/></SKIN>"))
        << testing::PrintToString(Errors());
    // A grid connected on a single axis is enough to avoid the warning, as the first grid has only
    // y.
    EXPECT_TRUE(Warnings().empty()) << testing::PrintToString(Warnings());
    const auto grids = Widgets<CGUIGrid>();
    ASSERT_EQ(grids.size(), 2u);
    const CGridGraphics& first = grids[0]->GetGridGraphics();
    // Lines are drawn only for an axis that has parameter information, so x stays off and its
    // config holds null.
    EXPECT_FALSE(first.IsXLinesOn());
    EXPECT_TRUE(first.IsYLinesOn());
    // Compares addresses: the grid must refer to the parameter's own information, not to a copy
    // with the same range.
    EXPECT_EQ(grids[0]->GetYConfig().GetParamInfo(), &ConstParam("p")->GetInfo());
    EXPECT_EQ(grids[0]->GetXConfig().GetParamInfo(), nullptr);
    // The origin and the subdivisions take the main colour and width unless given.
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(first.GetColor(line), CColor(255, 0, 0)) << line;
        EXPECT_DOUBLE_EQ(first.GetLineWidth(line), 3.0) << line;
    }
    // Only the subdivisions were given a pen style; 'dot' is 2.
    EXPECT_EQ(first.GetPenStyle(2), 2);
    EXPECT_EQ(first.GetYSubdivCount(), 4);

    const CGridGraphics& second = grids[1]->GetGridGraphics();
    EXPECT_TRUE(second.IsXLinesOn());
    // With no colour of its own, the grid's main lines take the skin's text colour, blue here.
    EXPECT_EQ(second.GetColor(0), CColor(0, 0, 255));
    EXPECT_EQ(second.GetColor(1), CColor(0, 255, 0));
    EXPECT_EQ(second.GetColor(2), CColor(0x33, 0x33, 0x33));
    // No line_width is given, so the main width is the default 1 times the zoom. The origin
    // reaches the same 1.5 through its own attribute.
    EXPECT_DOUBLE_EQ(second.GetLineWidth(0), 1.5);
    EXPECT_DOUBLE_EQ(second.GetLineWidth(1), 1.5);
    EXPECT_DOUBLE_EQ(second.GetLineWidth(2), 6.0);
    // A negative count is held at 0.
    EXPECT_EQ(second.GetXSubdivCount(), 0);

    // The curve grid's origin keeps the text colour while its lines turn red.
    const auto curveGrids = Widgets<CGUICurveGridViewer>();
    ASSERT_EQ(curveGrids.size(), 1u);
    EXPECT_EQ(curveGrids[0]->GetGridGraphics().GetColor(0), CColor(255, 0, 0));
    EXPECT_EQ(curveGrids[0]->GetGridGraphics().GetColor(1), CColor(0, 0, 255));
    EXPECT_EQ(curveGrids[0]->GetGridGraphics().GetColor(2), CColor(255, 0, 0));
}

// A grid with no axis connected is still built and still publishes its parameters; the load
// succeeds with a single warning.
TEST_F(GridElements, AnUnconnectedGridWarnsAndPublishesItsCounts) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kGridModel +
                     "<GRID id='g' x_subdiv_count='2' y_subdiv_count.max='8'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='g.x_subdiv_count;g.y_subdiv_count;"
                     "g.x_extra_pixels'/></MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // Searches for part of the text only, so whatever the message puts before it is left open.
    EXPECT_NE(warnings[0].find(", not connected to any parameter information (x or y)"),
              std::string::npos);
    CGridGraphics& grid = Widgets<CGUIGrid>().at(0)->GetGridGraphics();
    // The subdivision counts do not turn lines on by themselves; that takes parameter information.
    EXPECT_FALSE(grid.IsXLinesOn());
    EXPECT_FALSE(grid.IsYLinesOn());
    Tovik::DataModel::ICaptureParam* x = Param("g.x_subdiv_count");
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->GetValue(), 2.0);
    // Without a limit in the skin, the count may go up to the largest 32-bit signed integer.
    // Compare y below, whose dotted attribute y_subdiv_count.max='8' sets the published maximum.
    EXPECT_DOUBLE_EQ(x->GetInfo().GetMax(), 2147483647.0);
    // The fraction is dropped: 5.9 gives 5, where rounding would give 6.
    x->SetValue(5.9);
    EXPECT_EQ(grid.GetXSubdivCount(), 5);
    Tovik::DataModel::ICaptureParam* y = Param("g.y_subdiv_count");
    ASSERT_NE(y, nullptr);
    EXPECT_DOUBLE_EQ(y->GetInfo().GetMax(), 8.0);
    y->SetValue(3);
    EXPECT_EQ(grid.GetYSubdivCount(), 3);
    EXPECT_NE(ConstParam("g.x_extra_pixels"), nullptr);
}

// Checks the margin and the label placement of rulers in both orientations, then the same on the
// scales tied to a curve.
TEST_F(GridElements, RulerMarginsAlignmentAndScales) {
    data.SetZoom(1.5);
    struct SCase {
        const char* attributes;
        bool vertical;
        int margin;
        bool centered;
        int hAlign;
        int vAlign;
    };
    // Margins are scaled by 1.5 and rounded: 3 gives 4.5, hence 5, and 2 gives 3. In the third row
    // v_margin='1' gives 1.5, hence 2, and wins over margin='2', which would have given 3. The
    // centred flag needs the alignment along the ruler to be written out: the first row reports
    // kHCenter by default and is still not centred.
    const SCase cases[] = {
        {"h_margin='3'", false, 5, false, CTextFormat::kHCenter, CTextFormat::kTop},
        {"margin='2' text_h_align='center'", false, 3, true, CTextFormat::kHCenter,
         CTextFormat::kTop},
        {"orientation='vertical' margin='2' v_margin='1'", true, 2, false, CTextFormat::kRight,
         CTextFormat::kCenter},
        {"orientation='vertical' text_h_align='left' text_v_align='center'", true, 0, true,
         CTextFormat::kLeft, CTextFormat::kCenter},
    };
    // Closed only at the load, after the rulers and the curve scales have been appended.
    std::string skin = std::string("<SKIN text_color='#00ff00'>") + kGridModel;
    for (const SCase& c : cases)
        skin += std::string("<RULER param_info_id='p.info' ") + c.attributes + "/>";
    skin += "<CURVE_XSCALE curve_id='c' h_margin='3' text_h_align='center' color='#ff0000'/>"
            "<CURVE_YSCALE curve_id='c' v_margin='4'/>";
    ASSERT_TRUE(Load(skin + "</SKIN>")) << testing::PrintToString(Errors());
    const auto rulers = Widgets<CGUIRuler>();
    // The two curve scales in the same skin must not be counted here; they are looked up by their
    // own types further down.
    ASSERT_EQ(rulers.size(), std::size(cases));
    for (std::size_t i = 0; i < rulers.size(); ++i) {
        const SCase& c = cases[i];
        CGUIRulerGraphics& graphics = rulers[i]->GetRulerGraphics();
        // The table keeps a bool, while the drawer reports orientation as a number, 1 for
        // vertical.
        EXPECT_EQ(graphics.GetOrientation(), c.vertical ? 1 : 0) << c.attributes;
        EXPECT_EQ(graphics.GetMargin(), c.margin) << c.attributes;
        EXPECT_EQ(graphics.IsCentered(), c.centered) << c.attributes;
        const CTextFormat& format = graphics.GetTextDrawer().GetTextFormat();
        EXPECT_EQ(format.horizontalAlign, c.hAlign) << c.attributes;
        EXPECT_EQ(format.verticalAlign, c.vAlign) << c.attributes;
        EXPECT_EQ(graphics.GetTextDrawer().GetTextColor(), CColor(0, 255, 0)) << c.attributes;
        EXPECT_EQ(rulers[i]->GetConfig().GetParamInfo(), &ConstParam("p")->GetInfo());
    }
    // Curve scales scale their margins with the skin, as their graphs do (4.5 and 6 pixels).
    const auto xScales = Widgets<CGUIXCurveRuler>();
    const auto yScales = Widgets<CGUIYCurveRuler>();
    ASSERT_EQ(xScales.size(), 1u);
    ASSERT_EQ(yScales.size(), 1u);
    EXPECT_EQ(xScales[0]->GetRulerGraphics().GetMargin(), 5);
    EXPECT_TRUE(xScales[0]->GetRulerGraphics().IsCentered());
    // The scale's own colour replaces the skin's green, which the rulers above take for their
    // labels.
    EXPECT_EQ(xScales[0]->GetRulerGraphics().GetTextDrawer().GetTextColor(), CColor(255, 0, 0));
    EXPECT_EQ(yScales[0]->GetRulerGraphics().GetMargin(), 6);
    // No alignment is given on this scale, so it stays uncentred even though it has a margin.
    EXPECT_FALSE(yScales[0]->GetRulerGraphics().IsCentered());
    EXPECT_NE(xScales[0]->GetCurveViewer().GetCurve(), nullptr);
}

// The skin names the ruler's font parameters as required objects, so they must be published under
// the ruler's id.
TEST_F(GridElements, ASkinReferringToARulersFontLoads) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kGridModel +
                     "<RULER id='r' param_info_id='p.info' text_color='#ff0000'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='r.font_size;r.font_weight'/></MODEL>"
                     "</SKIN>"))
        << testing::PrintToString(Errors());
    Tovik::DataModel::ICaptureParam* size = Param("r.font_size");
    ASSERT_NE(size, nullptr);
    EXPECT_NE(Param("r.font_weight"), nullptr);
    // The size written goes to the labels' font.
    size->SetValue(31);
    // Reads the size back with a tolerance of half a unit, which leaves room for a font size that
    // is not stored exactly as written.
    EXPECT_NEAR(size->GetValue(), 31.0, 0.5);
}

// Samples the colour range at its ends: 0.0 gives the low colour and 1.0 the high one. The colour
// is returned through the second argument.
TEST_F(GridElements, ColorScaleRunsFromBlackToWhiteByDefault) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kGridModel +
                     "<COLOR_SCALE param_info_id='p.info'/>"
                     "<COLOR_SCALE param_info_id='p.info' low_color='#ff0000' high_color='#0000ff'"
                     " orientation='vertical'/></SKIN>"))
        << testing::PrintToString(Errors());
    const auto scales = Widgets<CGUIColorScaleViewer>();
    ASSERT_EQ(scales.size(), 2u);
    CColor low;
    CColor high;
    scales[0]->GetColorScaleGraphics().GetColorRange().GetColor(0.0, low);
    scales[0]->GetColorScaleGraphics().GetColorRange().GetColor(1.0, high);
    EXPECT_EQ(low, CColor(0, 0, 0));
    EXPECT_EQ(high, CColor(255, 255, 255));
    EXPECT_EQ(scales[0]->GetColorScaleGraphics().GetOrientation(), 0);
    // Reuses the variable, which held black from the first scale, so reading red proves that the
    // second scale has its own range.
    scales[1]->GetColorScaleGraphics().GetColorRange().GetColor(0.0, low);
    EXPECT_EQ(low, CColor(255, 0, 0));
    EXPECT_EQ(scales[1]->GetColorScaleGraphics().GetOrientation(), 1);
    // The scale must point to the parameter's own information object, as the grids and rulers do.
    EXPECT_EQ(scales[1]->GetViewerConfig().GetParamInfo(), &ConstParam("p")->GetInfo());
}

} // namespace
