/*
 * Builds the graph widgets of a skin from element attributes and makes their drawers' settings
 * available as model parameters. A static object registers one start function per element name,
 * and the skin handler calls it when it meets that element. Within a start function the order
 * matters: the style is pushed before colours are read, and attributes are applied before
 * publishing, because the published defaults are read back from the drawer. A failed step is
 * remembered in the result but does not stop the later ones, so the widget is still inserted. The
 * attribute readers at the end also serve other elements through the support header.
 */
#include "appengine/skinui/elements/GraphElementSupport.h"
#include "appengine/skinui/handler/BoundedAttributes.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/guiwidgets/GUICurveOverTimeColorMap.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUISurfaceColorMap.h"
#include "datamodel/guiwidgets/SampleRate.h"
#include "datamodel/guiwidgets/XYCurvesViewer.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

// The elements that draw model data as graphs: CURVE_GRAPH (a curve), XY_CURVES_GRAPH (two
// curves against each other), SURFACE_COLORMAP_2DPLOT (a surface as a colour map) and
// CURVE_OVER_TIME_COLOR_MAP (a curve's history as a scrolling colour map). Each begin builds the
// widget, queues its connection to the model object (made at the link step), sets its drawer
// from the attributes, publishes what the skin refers to and inserts the widget; the common end
// closes the element.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;
using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;

namespace {

using Attributes = ElementAttributes;

// Returns the one-based position of the attribute's text in the list, or 0 when it is missing or
// unknown. The order of the list is therefore the encoding: with "dash", "dot", "dash_dot", the
// text "dash_dot" fails twice while value grows from 1 to 3 and gives 3. A word inserted in the
// middle would renumber those after it.
int ParseKeyword(const Attributes& attributes, const char* name,
                 std::initializer_list<const char*> words) {
    const char* text = attributes.GetAttribute(name);
    if (!text)
        return 0;
    int value = 1;
    for (const char* word : words) {
        if (std::strcmp(text, word) == 0)
            return value;
        ++value;
    }
    return 0;
}

// The positions count of an XY graph, written by the skin or through its property: never
// negative.
class CXYPositionsCountProperty {
public:
    // Refers to the drawer without owning it, so the drawer must outlive each use of the property.
    explicit CXYPositionsCountProperty(CXYCurvesGraphics& graphics)
        : m_graphics(graphics) {}
    int Get() const { return m_graphics.GetPositionsCount(); }
    // A written count of -5 is stored as 0, the same limit that the attribute gets when the
    // element is read.
    void Set(int count) { m_graphics.SetPositionsCount(std::max(count, 0)); }

private:
    CXYCurvesGraphics& m_graphics;
};

// "<id>.<suffix>" when referred: a boolean over the object, completed from the attributes that
// begin with the suffix (no range), with the two texts.
template <class TSource>
bool PublishFlag(CPropertyPublisher& publisher, TSource& source, const char* suffix,
                 const char* texts, bool (TSource::*getter)() const, void (TSource::*setter)(bool),
                 Core::IEventProvider* changed) {
    // Null means that the skin does not refer to this property, which counts as success.
    const char* exposed = publisher.GetExposedName(suffix);
    if (!exposed)
        return true;
    // Copied so that the name no longer depends on the publisher's pointer during the calls below.
    const std::string name = exposed;
    const double current = (source.*getter)() ? 1 : 0;
    CParamInfo info(0, 0, 1, current, name.c_str());
    // Runs before the setters below on purpose: whatever the skin's attributes did to range,
    // default or type is then overwritten, so the flag keeps the range 0 to 1 and its current
    // state as default.
    bool result = publisher.ApplyInfoAttributes(info, suffix);
    info.SetMin(0);
    info.SetMax(1);
    info.SetDefault(current);
    info.SetType(0);
    info.SetValueToText(new CEnumToText(texts, 0), true);
    // Stands to the left of the && so that the parameter is added even if applying the attributes
    // failed; the failure still shows in the returned value.
    return publisher.AddParam(name.c_str(), NewCaptureValueWrapper<bool>(&source, info, getter,
                                                                         setter, changed)) &&
           result;
}

// The colour maps' low and high colours (black to white by default), smoothing and orientation.
template <class TDrawer>
void ApplyColorMapAttributes(TDrawer& drawer, const Attributes& attributes) {
    drawer.SetLowColor(attributes.GetColorAttribute("low_color", Core::CColor(0, 0, 0)));
    drawer.SetHighColor(attributes.GetColorAttribute("high_color", Core::CColor(255, 255, 255)));
    // Smoothing is on unless the attribute is explicitly false, so a missing attribute leaves it
    // on.
    drawer.SetAntiAlias(!attributes.IsAttributeFalse("anti_alias"));
    // Any other text, or none, leaves the orientation that the drawer was built with.
    if (attributes.HasAttributeValue("orientation", "vertical"))
        drawer.SetOrientation(1);
}

// What both line plots publish: the extra pixels and "<id>.anti_alias".
template <class TDrawer>
bool PublishPlotProperties(CPropertyPublisher& publisher, TDrawer& drawer) {
    // Kept in a variable so that a failure here does not prevent the anti_alias flag from being
    // published.
    const bool extra = PublishExtraPixels(publisher, drawer);
    // The base class is named explicitly because the two member pointers belong to it; deducing
    // the type from both the drawer and the pointers would conflict.
    return PublishFlag<CPlotGraphicsBase>(publisher, drawer, "anti_alias", "Off;On",
                                          &CPlotGraphicsBase::IsAntiAlias,
                                          &CPlotGraphicsBase::SetAntiAlias, nullptr) &&
           extra;
}

// The end of every graph's begin: the insertion, not mouse sensitive by default, the cell's
// size taken from the widget unless the skin gives it.
bool InsertGraph(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                 const Attributes& attributes) {
    return handler.InsertWidget(widget, attributes, false, true, true, true, true);
}

bool StartCurveGraph(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // Must come before ApplyPlotLineAttributes, whose default line colour is the text colour of
    // the current style.
    handler.PushElementStyle(attributes, false);
    auto* graph = new CGUICurveViewer();
    handler.ConnectCurveViewer("curve_id", graph->GetCurveViewer(), attributes, nullptr);
    bool result = handler.ApplyCurveViewerAttributes(graph->GetCurveViewer(), attributes, nullptr);
    // A reference into the widget; the published properties work on this same drawer, so later
    // writes to them act on the graph itself.
    CCurveGraphics& drawer = graph->GetCurveGraphics();
    ApplyPlotLineAttributes(handler, drawer, attributes);
    drawer.SetGraphStyle(ParseGraphStyle(attributes, "graph_style"));
    drawer.SetSampleRate(ReadSampleRate(handler, attributes));
    // The call comes before the && result, so the size is applied even when an earlier step
    // failed. The same pattern is used in the steps below.
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    // Without an id there is no name to publish under, so the whole block is skipped.
    if (publisher.GetId()) {
        result = PublishPlotProperties(publisher, drawer) && result;
    }
    return InsertGraph(handler, graph, attributes) && result;
}

bool StartXYCurvesGraph(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* graph = new CXYCurvesViewer();
    // Both curves use the suffix "curve_id" and differ by prefix. The viewer settings further down
    // use other prefixes, "x_curve." and "y_curve.".
    handler.ConnectCurveViewer("curve_id", graph->GetXCurveViewer(), attributes, "x_");
    handler.ConnectCurveViewer("curve_id", graph->GetYCurveViewer(), attributes, "y_");
    const bool x =
        handler.ApplyCurveViewerAttributes(graph->GetXCurveViewer(), attributes, "x_curve.");
    const bool y =
        handler.ApplyCurveViewerAttributes(graph->GetYCurveViewer(), attributes, "y_curve.");
    // Both results were computed beforehand, so a failure on the x curve does not leave the y
    // curve without its settings.
    bool result = x && y;
    CXYCurvesGraphics& drawer = graph->GetXYGraphics();
    ApplyPlotLineAttributes(handler, drawer, attributes);
    // Reads its own keyword instead of using ParseGraphStyle: exactly "curve" selects the curve,
    // and everything else, including no attribute, gives dots.
    drawer.SetGraphStyle(attributes.HasAttributeValue("graph_style", "curve")
                             ? CXYCurvesGraphics::kCurve
                             : CXYCurvesGraphics::kDots);
    // A missing attribute gives 1024 and a negative one gives 0.
    drawer.SetPositionsCount(std::max(attributes.GetIntAttribute("positions_count", 1024), 0));
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (publisher.GetId()) {
        result = PublishPlotProperties(publisher, drawer) && result;
        if (const char* exposed = publisher.GetExposedName("graph_style")) {
            const std::string name = exposed;
            // The drawer already has the style from the attributes, so the default published here
            // is what the skin asked for.
            CParamInfo info(1, 0, 1, drawer.GetGraphStyle(), name.c_str());
            result = publisher.ApplyInfoAttributes(info, "graph_style") && result;
            // Range, default, type and texts are set again after the skin's attributes, because
            // the setter knows just the two styles 0 and 1.
            info.SetMin(0);
            info.SetMax(1);
            info.SetDefault(drawer.GetGraphStyle());
            info.SetType(1);
            info.SetValueToText(new CEnumToText("Dots;Curve", 0), true);
            result = publisher.AddParam(name.c_str(),
                                        NewCaptureValueWrapper<int>(
                                            &drawer, info, &CXYCurvesGraphics::GetGraphStyle,
                                            &CXYCurvesGraphics::SetGraphStyle)) &&
                     result;
        }
        if (const char* exposed = publisher.GetExposedName("positions_count")) {
            const std::string name = exposed;
            CParamInfo info(1, 0, INT_MAX, drawer.GetPositionsCount(), name.c_str());
            // Unlike for the graph style, the range given by the skin is kept here, apart from a
            // negative minimum: -10 is raised to 0, while 16 stays 16.
            result = publisher.ApplyParamInfoAttributes(info, "positions_count") && result;
            // The published range cannot promise counts the setter refuses.
            info.SetMin(std::max(info.GetMin(), 0.0));
            info.SetType(1);
            // The wrapper made below points to this adapter rather than to the drawer, so the
            // adapter has to live on after this function; it is handed to the model before the
            // parameter is added.
            auto* property = new CXYPositionsCountProperty(drawer);
            HandOverObject(publisher.GetModel(), property);
            result = publisher.AddParam(name.c_str(),
                                        NewCaptureValueWrapper<int>(
                                            property, info, &CXYPositionsCountProperty::Get,
                                            &CXYPositionsCountProperty::Set)) &&
                     result;
        }
    }
    // The insertion comes last, once the drawer has its size, and takes place whatever the result
    // so far.
    return InsertGraph(handler, graph, attributes) && result;
}

bool StartSurfaceColorMap(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* map = new CGUISurfaceColorMap();
    handler.ConnectSurfaceViewer("surface_id", map->GetSurfaceViewer(), attributes, nullptr);
    bool result = handler.ApplyXYZViewerConfigs(map->GetSurfaceViewer(), attributes, nullptr);
    CGUISurfaceColorMapDrawer& drawer = map->GetDrawer();
    ApplyColorMapAttributes(drawer, attributes);
    drawer.SetSampleRate(ReadSampleRate(handler, attributes));
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    // Naming the base class lets both colour map elements share one instantiation of the template.
    if (publisher.GetId())
        result = PublishExtraPixels<CColorMapGraphicsBase>(publisher, drawer) && result;
    return InsertGraph(handler, map, attributes) && result;
}

bool StartCurveOverTimeColorMap(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    // This map also needs the skin's timers, because its picture moves on with time and not just
    // with the data.
    auto* map = new CGUICurveOverTimeColorMap(GetSkinTimers(handler));
    handler.ConnectCurveViewer("curve_id", map->GetCurveViewer(), attributes, nullptr);
    // The map's y axis runs along the curve's arguments and its z axis (the colour) along the
    // curve's values.
    const bool y =
        handler.ApplyParamViewerConfig(map->GetCurveViewer().GetXConfig(), attributes, "y_", 0);
    const bool z =
        handler.ApplyParamViewerConfig(map->GetCurveViewer().GetYConfig(), attributes, "z_", 0);
    bool result = y && z;
    CGUICurveOverTimeColorMapDrawer& drawer = map->GetDrawer();
    ApplyColorMapAttributes(drawer, attributes);
    // A span of no time would render nothing: such a value keeps the default.
    const int duration = attributes.GetIntAttribute("duration_ms", 5000);
    // A duration of 0 or -200 becomes 5000, the same as a missing attribute, while 1 is accepted.
    drawer.SetDuration(duration > 0 ? duration : 5000);
    // Set before publishing, so that the "paused" property takes this state as its default.
    drawer.SetPaused(attributes.IsAttributeTrue("paused"));
    drawer.SetSampleRate(ReadSampleRate(handler, attributes));
    result = handler.ApplyGraphicsSize(drawer, attributes) && result;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (publisher.GetId()) {
        result = PublishExtraPixels<CColorMapGraphicsBase>(publisher, drawer) && result;
        result = PublishFlag<CGUICurveOverTimeColorMapDrawer>(
                     publisher, drawer, "paused", "running;paused",
                     &CGUICurveOverTimeColorMapDrawer::IsPaused,
                     &CGUICurveOverTimeColorMapDrawer::SetPaused, nullptr) &&
                 result;
    }
    return InsertGraph(handler, map, attributes) && result;
}

// The constructor runs during static initialisation, so RegisterElement has to work at that stage,
// whatever other static objects have been set up by then.
struct CGraphElementsRegistration {
    CGraphElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("CURVE_GRAPH", StartCurveGraph);
        CSkinUIElementsHandler::RegisterElement("XY_CURVES_GRAPH", StartXYCurvesGraph);
        CSkinUIElementsHandler::RegisterElement("SURFACE_COLORMAP_2DPLOT", StartSurfaceColorMap);
        CSkinUIElementsHandler::RegisterElement("CURVE_OVER_TIME_COLOR_MAP",
                                                StartCurveOverTimeColorMap);
    }
};
// Exists for the effect of its constructor; nothing reads it, but without it the four element
// names would be unknown to the handler.
const CGraphElementsRegistration g_graphElementsRegistration;

} // namespace

int ParseGraphStyle(const ElementAttributes& attributes, const char* name) {
    return ParseKeyword(attributes, name, {"bargraph", "filled"});
}

int ParsePenStyle(const ElementAttributes& attributes, const char* name) {
    return ParseKeyword(attributes, name, {"dash", "dot", "dash_dot", "dash_dot_dot"});
}

Core::CColor GetCurrentTextColor(const CSkinUIElementsHandler& handler) {
    const CSkinUIElementsHandler::Color color = handler.GetCurrentColor();
    // The lowest byte becomes the first component and bits above the 24th are dropped: 0x00332211
    // gives 0x11, 0x22, 0x33.
    return Core::CColor(static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                        static_cast<std::uint8_t>(color >> 16));
}

float ReadSampleRate(CSkinUIElementsHandler& handler, const ElementAttributes& attributes) {
    // This first read sorts out zero and negative rates, which return 1 without a warning. NaN
    // fails the comparison with 0 and so goes on to the bounded read, which reports it.
    const double rate = attributes.GetDoubleAttribute("sample_rate", 1.0);
    // Zero and negative rates are the ordinary "none given" of the attribute.
    if (rate <= 0)
        return 1.0f;
    const double used = ReadBoundedNumber(handler.GetMessageLog(), attributes, "sample_rate", 1.0,
                                          0.0, kMaxSampleRate);
    // Bounded once more after the conversion, since a rate such as 1e-60 is above 0 as a double
    // but becomes 0 as a float, and the drawers divide by it.
    return BoundSampleRate(static_cast<float>(used), 1.0f);
}

double ReadLineWidth(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                     const char* name, double defaultWidth) {
    // The result is still in skin units; scaling to pixels is left to the caller.
    return ReadBoundedNumber(handler.GetMessageLog(), attributes, name, defaultWidth, 0.0,
                             kMaxSkinLength);
}

void ApplyPlotLineAttributes(CSkinUIElementsHandler& handler, CPlotGraphicsBase& plot,
                             const ElementAttributes& attributes) {
    // The fallback is the colour of the style in force now, so the caller must have pushed the
    // element's style already.
    plot.SetColor(attributes.GetColorAttribute("color", GetCurrentTextColor(handler)));
    plot.SetPenStyle(ParsePenStyle(attributes, "pen_style"));
    plot.SetAntiAlias(!attributes.IsAttributeFalse("anti_alias"));
    plot.SetAntiAliasMode(attributes.HasAttributeValue("anti_alias_mode", "fast") ? 4 : 6);
    // The limit applies before scaling: a width of 2 at a scale of 1.5 is checked as 2 and drawn
    // as 3 pixels.
    plot.SetLineWidth(ReadLineWidth(handler, attributes, "line_width", 1.0) * handler.GetScale());
}

} // namespace Tovik::AppEngine
