#pragma once

#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/text/Color.h"
#include "datamodel/info/ParamInfo.h"

#include <climits>
#include <string>

namespace Tovik::DataModel::GUIWidgets {
class CPlotGraphicsBase;
} // namespace Tovik::DataModel::GUIWidgets

// What the graph, grid and scale elements read alike. Pure readers of the element's attributes.
// GUI thread of the skin.
namespace Tovik::AppEngine {

// "bargraph" 1, "filled" 2; anything else (and no attribute) 0, a line. Exact comparison.
int ParseGraphStyle(const ElementAttributes& attributes, const char* name);
// "dash" 1, "dot" 2, "dash_dot" 3, "dash_dot_dot" 4; anything else (and no attribute) 0, solid.
int ParsePenStyle(const ElementAttributes& attributes, const char* name);

// The element style's text colour as a colour.
Core::CColor GetCurrentTextColor(const CSkinUIElementsHandler& handler);

// A drawing sample rate: "sample_rate", 1 when missing, not a number, or not above 0 (a drawer
// divides by it); an infinite one gives 1 and one above the drawers' bound the bound, each with
// a warning.
float ReadSampleRate(CSkinUIElementsHandler& handler, const ElementAttributes& attributes);
// A line width in skin units: within 0 and the skin-length bound, NaN or infinity giving the
// default (each with a warning), so that the width that reaches cairo is one it can draw.
double ReadLineWidth(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                     const char* name, double defaultWidth);

// The line settings of a plot: "color" (the text colour by default), "pen_style", "anti_alias"
// (on unless "false" or "0"), "anti_alias_mode" ("fast" 4, else 6) and "line_width" in pixels.
void ApplyPlotLineAttributes(CSkinUIElementsHandler& handler,
                             DataModel::GUIWidgets::CPlotGraphicsBase& plot,
                             const ElementAttributes& attributes);

// "<id>.x_extra_pixels" and "<id>.y_extra_pixels" when referred: read-only, over the drawer.
template <class TDrawer>
bool PublishExtraPixels(CPropertyPublisher& publisher, TDrawer& drawer) {
    bool result = true;
    const struct {
        const char* suffix;
        double (TDrawer::*getter)() const;
    } axes[] = {{"x_extra_pixels", &TDrawer::GetXExtraPixels},
                {"y_extra_pixels", &TDrawer::GetYExtraPixels}};
    for (const auto& axis : axes) {
        if (const char* exposed = publisher.GetExposedName(axis.suffix)) {
            const std::string name = exposed;
            DataModel::Objects::CParamInfo info(1, 0, INT_MAX, (drawer.*axis.getter)(),
                                                name.c_str());
            result =
                publisher.AddConstParam(name.c_str(), NewConstCaptureValueWrapper<double>(
                                                          &drawer, info, axis.getter,
                                                          &drawer.GetExtraPixelsChangedEvent())) &&
                result;
        }
    }
    return result;
}

} // namespace Tovik::AppEngine
