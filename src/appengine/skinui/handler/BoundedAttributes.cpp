/*
 * Fetches skin numbers and forces them into a given range, with the double and the int reader both
 * reporting a replaced value through one shared warning that a null log silences.
 */
#include "appengine/skinui/handler/BoundedAttributes.h"

#include "core/log/MessageLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovik::AppEngine {

namespace {

constexpr int kWarning = 1;

} // namespace

void WarnReplacedValue(Core::IMessageLog* log, const char* name, double value, double used) {
    if (log == nullptr)
        return;
    char text[160];
    std::snprintf(text, sizeof text, "'%s' %.17g is out of its range: %.17g used instead.", name,
                  value, used);
    log->LogMessage(kWarning, text, 0);
}

double ReadBoundedNumber(Core::IMessageLog* log,
                         const Containers::IConstNamedAttributes& attributes, const char* name,
                         double defaultValue, double low, double high) {
    const double value = attributes.GetDoubleAttribute(name, defaultValue);
    // std::clamp would hand a NaN back unchanged, so the finite test comes first. The default is
    // used as passed, without clamping.
    const double used = std::isfinite(value) ? std::clamp(value, low, high) : defaultValue;
    // NaN equals nothing, not even itself, so it reaches the warning too.
    if (!(used == value))
        WarnReplacedValue(log, name, value, used);
    return used;
}

int ReadBoundedInt(Core::IMessageLog* log, const Containers::IConstNamedAttributes& attributes,
                   const char* name, int defaultValue, int low, int high) {
    const int value = attributes.GetIntAttribute(name, defaultValue);
    if (value > high)
        WarnReplacedValue(log, name, value, high);
    // With 1..100, 250 warns and gives 100, while -5 gives 1 silently.
    return std::clamp(value, low, high);
}

} // namespace Tovik::AppEngine
