/*
 * Turns attribute texts into link settings: a response curve found by a table search, and a
 * parameter type code found by direct comparison. Neither reader reports an unknown text; it
 * yields the same result as a missing attribute.
 */
#include "datamodel/capture/links/LinkAttributes.h"

#include "core/text/NamedAttributes.h"

#include <string_view>

namespace Tovik::AppEngine {

namespace {

using DataModel::Objects::EParamValueCurve;

struct CurveName {
    const char* name;
    EParamValueCurve curve;
};

// Linear has no entry because it is the fallback of the search.
constexpr CurveName kCurveNames[] = {
    {"log3", DataModel::Objects::kParamValueCurveLog3},
    {"log2", DataModel::Objects::kParamValueCurveLog2},
    {"log1", DataModel::Objects::kParamValueCurveLog1},
    {"square_root", DataModel::Objects::kParamValueCurveSquareRoot},
    {"log", DataModel::Objects::kParamValueCurveLog},
    {"exp", DataModel::Objects::kParamValueCurveExp},
    {"square", DataModel::Objects::kParamValueCurveSquare},
    {"exp1", DataModel::Objects::kParamValueCurveExp1},
    {"exp2", DataModel::Objects::kParamValueCurveExp2},
    {"exp3", DataModel::Objects::kParamValueCurveExp3},
};

} // namespace

EParamValueCurve GetResponseCurveAttribute(const Containers::IConstNamedAttributes& attributes,
                                           const char* name) {
    const char* text = attributes.GetAttribute(name);
    // The null test must come first, since a string_view cannot be built from a null pointer. The
    // comparison is by content, so "Log3" does not match "log3".
    if (text)
        for (const CurveName& entry : kCurveNames)
            if (std::string_view(text) == entry.name)
                return entry.curve;
    return DataModel::Objects::kParamValueCurveLinear;
}

int GetParamTypeAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                          int defaultType) {
    const char* text = attributes.GetAttribute(name);
    if (!text)
        return defaultType;
    const std::string_view type(text);
    if (type == "boolean")
        return 0;
    if (type == "integer" || type == "enumeration")
        return 1;
    // An unrecognised text such as "Integer" ends here too, so the caller's default decides.
    return defaultType;
}

} // namespace Tovik::AppEngine
