/*
 * Turns attribute texts into alignments, layout types, lengths, percentages and opacities.
 * Keywords are compared one after the other, with the last return as the default, and lengths all
 * pass through one limiting function. The number readers check a text before they use its value,
 * so an unusable one falls back to a default or leaves the output untouched.
 */
#include "appengine/skinui/handler/AttributeRules.h"

#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "core/text/StringUtils.h"
#include "graphics/drawing/Align.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tovik::AppEngine {

int ReadHAlign(const Containers::IConstNamedAttributes& attributes, const char* name) {
    if (attributes.HasAttributeValue(name, "left"))
        return Core::Align::kLeft;
    if (attributes.HasAttributeValue(name, "right"))
        return Core::Align::kRight;
    return Core::Align::kHCenter;
}

int ReadVAlign(const Containers::IConstNamedAttributes& attributes, const char* name) {
    if (attributes.HasAttributeValue(name, "top"))
        return Core::Align::kTop;
    if (attributes.HasAttributeValue(name, "bottom"))
        return Core::Align::kBottom;
    return Core::Align::kVCenter;
}

int ReadLayoutType(const Containers::IConstNamedAttributes& attributes) {
    if (attributes.HasAttributeValue("layout_type", "row"))
        return 0;
    if (attributes.HasAttributeValue("layout_type", "layer_stack"))
        return 2;
    return 1;
}

int ReadSkinLength(const Containers::IConstNamedAttributes& attributes, const char* name,
                   int defaultValue) {
    return ScaleSkinLength(attributes.GetIntAttribute(name, defaultValue), 1.0);
}

SMargins ReadMargins(const Containers::IConstNamedAttributes& attributes) {
    // The general margin is read first because it serves as the default of both directions:
    // "margin" 5 with "v_margin" 2 gives h 5, v 2 and spacing 0.
    const int margin = ReadSkinLength(attributes, "margin", 0);
    return {ReadSkinLength(attributes, "h_margin", margin),
            ReadSkinLength(attributes, "v_margin", margin),
            ReadSkinLength(attributes, "spacing", 0)};
}

int ReadLeadingInt(const char* text, int defaultValue) {
    int value = 0;
    // The parsed value counts only when ToInt returns more than zero; null is ruled out before the
    // call.
    return text && Core::StringUtils::ToInt(text, value, 10) > 0 ? value : defaultValue;
}

bool ReadPercentage(const char* text, double& ratio) {
    // The percent sign must be the very last character, so "50% " with a trailing blank is
    // refused.
    if (!text || !*text || text[std::strlen(text) - 1] != '%')
        return false;
    double number = 0.0;
    if (Core::StringUtils::ToDouble(text, number) == 0 || !std::isfinite(number))
        return false;
    // Written only after all checks and not limited to 1: "250%" gives 2.5.
    ratio = number * 0.01;
    return true;
}

bool ReadOpacity(const Containers::IConstNamedAttributes& attributes, double& opacity) {
    const char* text = attributes.GetAttribute("opacity");
    if (!text || !*text)
        return false;
    // A percent sign anywhere selects the percentage reading: "40%" gives 0.4, whereas a plain
    // "40" is limited to 1 below.
    const double value = std::strchr(text, '%')
                             ? attributes.GetDoubleAttribute("opacity", 100.0) * 0.01
                             : attributes.GetDoubleAttribute("opacity", 1.0);
    opacity = value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0); // NaN gives 0
    return true;
}

} // namespace Tovik::AppEngine
