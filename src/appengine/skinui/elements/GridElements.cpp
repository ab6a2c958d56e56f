/*
 * Builds grid, ruler and colour legend widgets from skin elements. A static object registers one
 * start function per tag while the program loads, and the handler then calls that function with
 * the element's attributes. A start function pushes the element's style first, because colours and
 * fonts fall back to it, then connects the data side of the widget, sets its graphics and inserts
 * it. Failures are collected in booleans instead of ending the function, so a widget with a bad
 * attribute is still inserted and the failure is reported in the return value. Publishing comes
 * after the graphics are set, since published properties take their starting values from them.
 */
#include "appengine/skinui/elements/GraphElementSupport.h"
#include "appengine/skinui/publish/ExposeColorAndFont.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/log/MessageLog.h"
#include "datamodel/guiwidgets/GUIColorScaleViewer.h"
#include "datamodel/guiwidgets/GUIGrid.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/TextDrawer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

// The frames of reference around graphs and controls: GRID and CURVE_GRID (grid lines along the
// graduations of parameter descriptions or of a curve's axes), RULER, CURVE_XSCALE and
// CURVE_YSCALE (graduated scales with value labels) and COLOR_SCALE (a colour legend). Each begin
// builds the widget, queues what it follows (connected at the link step), sets its drawing from
// the attributes, publishes what the skin refers to and inserts the widget; the common end closes
// the element.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;
using DataModel::Objects::CParamInfo;

namespace {

using Attributes = ElementAttributes;

// A subdivision count written by the skin or through a property: never negative.
class CSubdivCountProperty {
public:
    // Bound to one axis for its whole life, so a grid that exposes both counts needs two of these
    // objects.
    CSubdivCountProperty(CGridGraphics& grid, bool y)
        : m_grid(grid)
        , m_y(y) {}
    int Get() const { return m_y ? m_grid.GetYSubdivCount() : m_grid.GetXSubdivCount(); }
    // Clamps before storing, so writing -3 through the property stores 0 and a later Get reads
    // back 0.
    void Set(int count) {
        count = std::max(count, 0);
        if (m_y)
            m_grid.SetYSubdivCount(count);
        else
            m_grid.SetXSubdivCount(count);
    }

private:
    // Borrowed, not owned: the grid graphics must outlive this property.
    CGridGraphics& m_grid;
    // True selects the Y count, false the X count.
    bool m_y;
};

// A missing attribute and a negative one both give 0, so "-2" reads as 0 and "4" as 4.
int ReadSubdivCount(const Attributes& attributes, const char* name) {
    return std::max(attributes.GetIntAttribute(name, 0), 0);
}

// Offers one axis's count as a parameter, if the element exposes it under the given suffix. Having
// nothing to expose counts as success, so callers can join the result with their own without
// testing first.
bool PublishSubdivCount(CPropertyPublisher& publisher, CGridGraphics& grid, const char* suffix,
                        bool y) {
    const char* exposed = publisher.GetExposedName(suffix);
    if (!exposed)
        return true;
    // Own copy of the text, so the calls below do not depend on how long the publisher keeps its
    // pointer valid.
    const std::string name = exposed;
    // Read from the grid, so the counts from the attributes must already be set when this runs.
    const int current = y ? grid.GetYSubdivCount() : grid.GetXSubdivCount();
    CParamInfo info(1, 0, INT_MAX, current, name.c_str());
    // The element's attributes may change the description built above, which is why the minimum
    // and the type are settled again after this call. A minimum of -4 becomes 0, while one of 2
    // stays 2.
    bool result = publisher.ApplyParamInfoAttributes(info, suffix);
    // The published range cannot promise counts the setter refuses.
    info.SetMin(std::max(info.GetMin(), 0.0));
    // Puts back the type given to the constructor, because the getter and setter wrapped below
    // work on int.
    info.SetType(1);
    auto* property = new CSubdivCountProperty(grid, y);
    // Handed over before the wrapper is made, which keeps only a plain pointer to it; nothing in
    // this function deletes the property.
    HandOverObject(publisher.GetModel(), property);
    // The call stands left of the && so that the parameter is added even when applying its
    // attributes failed.
    return publisher.AddParam(
               name.c_str(), NewCaptureValueWrapper<int>(property, info, &CSubdivCountProperty::Get,
                                                         &CSubdivCountProperty::Set)) &&
           result;
}

// A skin length in pixels, rounded half away from zero.
// A ruler's margin: scaled as every skin length is (so within its bound) and never negative,
// which would widen the labelled length past the widget and defeat its one label per pixel.
int ScaledMargin(const CSkinUIElementsHandler& handler, int units) {
    // At scale 2, a margin of -5 gives 0 instead of a negative length.
    return std::max(0, ScaleSkinLength(units, handler.GetScale()));
}

// Fixes the insertion flags these elements share; only autoSize differs, being false for RULER and
// true for the others.
bool InsertScale(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                 const Attributes& attributes, bool autoSize) {
    return handler.InsertWidget(widget, attributes, false, autoSize, true, true, true);
}

bool StartGrid(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    // Nothing here deletes the widget, so an early return added before the insertion at the end
    // would leak it.
    auto* grid = new CGUIGrid();
    CGridGraphics& drawer = grid->GetGridGraphics();
    bool result = true;
    // Only the presence of the attribute is tested, not whether its value names an existing
    // description.
    const bool hasX = attributes.GetAttribute("x_param_info_id") != nullptr;
    const bool hasY = attributes.GetAttribute("y_param_info_id") != nullptr;
    if (hasX) {
        handler.ConnectParamViewerConfig(grid->GetXConfig(), attributes, "x_");
        // The call comes before "&& result", so a failure on one axis never keeps the other from
        // being configured.
        result = handler.ApplyParamViewerConfig(grid->GetXConfig(), attributes, "x_", 0) && result;
    } else {
        // Without a description there are no graduations to follow on this axis, so its lines are
        // switched off.
        drawer.SetXLinesOn(false);
    }
    if (hasY) {
        handler.ConnectParamViewerConfig(grid->GetYConfig(), attributes, "y_");
        result = handler.ApplyParamViewerConfig(grid->GetYConfig(), attributes, "y_", 0) && result;
    } else {
        drawer.SetYLinesOn(false);
    }
    // This only warns: the grid is still built and inserted, and the return value is not affected.
    if (!hasX && !hasY) {
        if (Core::IMessageLog* log = handler.GetMessageLog()) {
            // The prefix can be null, and constructing a std::string from a null pointer is
            // undefined, hence the test below.
            const char* prefix = handler.GetParser().GetMessagePrefix();
            log->LogMessage(1,
                            (std::string(prefix ? prefix : "") +
                             ", not connected to any parameter information (x or y)")
                                .c_str(),
                            0);
        }
    }
    // Also the fallback for the origin and subdivision colours further down.
    const Core::CColor color = attributes.GetColorAttribute("color", GetCurrentTextColor(handler));
    // Kept unscaled because it is also the default for the other two widths, and each is
    // multiplied by the scale when set. With line_width 2 at scale 1.5, an origin line without its
    // own width gets 2 * 1.5 = 3; scaling here as well would give 4.5.
    const double width = ReadLineWidth(handler, attributes, "line_width", 1.0);
    drawer.SetColor(color);
    drawer.SetPenStyle(ParsePenStyle(attributes, "pen_style"));
    drawer.SetLineWidth(width * handler.GetScale());
    drawer.SetOriginColor(attributes.GetColorAttribute("origin_color", color));
    // Pen styles have no such fallback: "pen_style" is not consulted for the origin or subdivision
    // lines.
    drawer.SetOriginPenStyle(ParsePenStyle(attributes, "origin_pen_style"));
    drawer.SetOriginLineWidth(ReadLineWidth(handler, attributes, "origin_line_width", width) *
                              handler.GetScale());
    drawer.SetSubdivColor(attributes.GetColorAttribute("subdiv_color", color));
    drawer.SetSubdivPenStyle(ParsePenStyle(attributes, "subdiv_pen_style"));
    drawer.SetSubdivLineWidth(ReadLineWidth(handler, attributes, "subdiv_line_width", width) *
                              handler.GetScale());
    // Must come before the publishing below, which takes the current counts as its starting
    // values.
    drawer.SetXSubdivCount(ReadSubdivCount(attributes, "x_subdiv_count"));
    drawer.SetYSubdivCount(ReadSubdivCount(attributes, "y_subdiv_count"));
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    // An element without an id has nothing to publish its properties under.
    if (publisher.GetId()) {
        result = PublishExtraPixels(publisher, drawer) && result;
        result = PublishSubdivCount(publisher, drawer, "x_subdiv_count", false) && result;
        result = PublishSubdivCount(publisher, drawer, "y_subdiv_count", true) && result;
    }
    return InsertScale(handler, grid, attributes, true) && result;
}

// Both axes come from a single curve viewer, so there is no per-axis connection to test or switch
// off as in StartGrid.
bool StartCurveGrid(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* grid = new CGUICurveGridViewer();
    handler.ConnectCurveViewer("curve_id", grid->GetCurveViewer(), attributes, nullptr);
    bool result = handler.ApplyCurveViewerAttributes(grid->GetCurveViewer(), attributes, nullptr);
    CGridGraphics& drawer = grid->GetGridGraphics();
    const Core::CColor textColor = GetCurrentTextColor(handler);
    // Falls back to the text colour, not to "color" as in GRID: with only color="red", the main
    // and subdivision lines are red while the origin keeps the text colour.
    drawer.SetOriginColor(attributes.GetColorAttribute("origin_color", textColor));
    drawer.SetOriginPenStyle(ParsePenStyle(attributes, "origin_pen_style"));
    const Core::CColor color = attributes.GetColorAttribute("color", textColor);
    drawer.SetColor(color);
    drawer.SetPenStyle(ParsePenStyle(attributes, "pen_style"));
    drawer.SetSubdivColor(attributes.GetColorAttribute("subdiv_color", color));
    drawer.SetSubdivPenStyle(ParsePenStyle(attributes, "subdiv_pen_style"));
    drawer.SetXSubdivCount(ReadSubdivCount(attributes, "x_subdiv_count"));
    drawer.SetYSubdivCount(ReadSubdivCount(attributes, "y_subdiv_count"));
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    // Only the extra pixels are published here; the subdivision counts stay as the attributes set
    // them.
    if (publisher.GetId())
        result = PublishExtraPixels(publisher, drawer) && result;
    return InsertScale(handler, grid, attributes, true) && result;
}

bool StartRuler(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* ruler = new CGUIRuler();
    CGUIRulerGraphics& graphics = ruler->GetRulerGraphics();
    handler.ConnectParamViewerConfig(ruler->GetConfig(), attributes, nullptr);
    // Outcomes are kept in separate variables and joined in the return, so no failed step skips a
    // later one.
    const bool viewer = handler.ApplyParamViewerConfig(ruler->GetConfig(), attributes, nullptr, 0);
    bool labels = handler.GetModelLoader().ReadParamDataToText(
        graphics.GetTextViewer().GetConverter(), attributes, nullptr);
    // The font is published once, below, over the ruler, whose setter also lays out the labels.
    labels =
        handler.ApplyTextDrawerAttributes(graphics.GetTextDrawer(), attributes, false) && labels;
    graphics.SetColor(attributes.GetColorAttribute("color", GetCurrentTextColor(handler)));
    // A missing orientation, or another value, gives a horizontal ruler.
    const bool vertical = attributes.HasAttributeValue("orientation", "vertical");
    graphics.SetOrientation(vertical ? CGUIRulerGraphics::kVertical
                                     : CGUIRulerGraphics::kHorizontal);
    // Read back after the text attributes were applied, so alignments the element gives survive;
    // only a missing one is replaced, by top for a horizontal ruler and right for a vertical one.
    Graphics::CTextFormat format = graphics.GetTextDrawer().GetTextFormat();
    if (!vertical && !attributes.GetAttribute("text_v_align"))
        format.verticalAlign = Graphics::CTextFormat::kTop;
    if (vertical && !attributes.GetAttribute("text_h_align"))
        format.horizontalAlign = Graphics::CTextFormat::kRight;
    graphics.GetTextDrawer().SetTextFormat(format);
    // Default for the margin along the ruler. With margin 4 and h_margin 10, a horizontal ruler
    // uses 10, while a vertical one without v_margin uses 4.
    const int margin = attributes.GetIntAttribute("margin", 0);
    graphics.SetMargin(ScaledMargin(
        handler, attributes.GetIntAttribute(vertical ? "v_margin" : "h_margin", margin)));
    graphics.SetCentered(
        attributes.HasAttributeValue(vertical ? "text_v_align" : "text_h_align", "center"));
    // The font has to be in place before the height is fitted to the text, and the element's own
    // size is applied after both so that it has the last word.
    graphics.SetFont(handler.GetCurrentStyle().font);
    graphics.AdjustHeightToText();
    const bool sized = handler.ApplyGraphicsSize(graphics, attributes);
    const bool inserted = InsertScale(handler, ruler, attributes, false);
    // Publishes over the ruler graphics, not its text drawer, so a font changed later goes through
    // the same setter as above.
    const bool font = handler.GetModelLoader().ExposeFont(
        handler.GetScale(), attributes.GetAttribute("id"), attributes, &graphics);
    return viewer && labels && sized && inserted && font;
}

bool StartColorScale(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* scale = new CGUIColorScaleViewer();
    handler.ConnectParamViewerConfig(scale->GetViewerConfig(), attributes, nullptr);
    bool result = handler.ApplyParamViewerConfig(scale->GetViewerConfig(), attributes, nullptr, 0);
    CColorScaleGraphics& graphics = scale->GetColorScaleGraphics();
    // Without colours of its own the legend runs from black to white.
    graphics.SetLowColor(attributes.GetColorAttribute("low_color", Core::CColor(0, 0, 0)));
    graphics.SetHighColor(attributes.GetColorAttribute("high_color", Core::CColor(255, 255, 255)));
    if (attributes.HasAttributeValue("orientation", "vertical"))
        graphics.SetOrientation(1);
    result = handler.ApplyGraphicsSize(graphics, attributes) && result;
    return InsertScale(handler, scale, attributes, true) && result;
}

// Shared by both curve scales. The caller passes a newly created ruler, which is inserted at the
// end, and "vertical" only selects which margin and alignment attributes are read.
bool StartCurveScale(CSkinUIElementsHandler& handler, const Attributes& attributes,
                     CGUICurveRuler* scale, bool vertical) {
    handler.PushElementStyle(attributes, false);
    handler.ConnectCurveViewer("curve_id", scale->GetCurveViewer(), attributes, nullptr);
    bool result = handler.ApplyCurveViewerAttributes(scale->GetCurveViewer(), attributes, nullptr);
    CGUIRulerGraphics& graphics = scale->GetRulerGraphics();
    result = handler.GetModelLoader().ReadParamDataToText(graphics.GetTextViewer().GetConverter(),
                                                          attributes, nullptr) &&
             result;
    graphics.SetColor(attributes.GetColorAttribute("color", GetCurrentTextColor(handler)));
    // The margin is written in skin units and scales with the skin, as the graph the scale
    // stands beside does: otherwise a scale made wider than its graph (to leave room for its end
    // labels) would drift away from the graph's positions at any zoom but 1.
    graphics.SetMargin(
        ScaledMargin(handler, attributes.GetIntAttribute(vertical ? "v_margin" : "h_margin", 0)));
    graphics.SetCentered(
        attributes.HasAttributeValue(vertical ? "text_v_align" : "text_h_align", "center"));
    // The font comes from the style pushed above and is not published, unlike that of RULER.
    graphics.SetFont(handler.GetCurrentStyle().font);
    result = handler.ApplyGraphicsSize(graphics, attributes) && result;
    return InsertScale(handler, scale, attributes, true) && result;
}

bool StartCurveXScale(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    return StartCurveScale(handler, attributes, new CGUIXCurveRuler(), false);
}

bool StartCurveYScale(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    return StartCurveScale(handler, attributes, new CGUIYCurveRuler(), true);
}

// The constructor does all the work; the struct holds no data.
struct CGridElementsRegistration {
    CGridElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("GRID", StartGrid);
        CSkinUIElementsHandler::RegisterElement("CURVE_GRID", StartCurveGrid);
        CSkinUIElementsHandler::RegisterElement("RULER", StartRuler);
        CSkinUIElementsHandler::RegisterElement("COLOR_SCALE", StartColorScale);
        CSkinUIElementsHandler::RegisterElement("CURVE_XSCALE", StartCurveXScale);
        CSkinUIElementsHandler::RegisterElement("CURVE_YSCALE", StartCurveYScale);
    }
};
// Nothing reads this object: it exists so that its constructor runs during static initialization,
// and without it the six tags would not be registered.
const CGridElementsRegistration g_gridElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
