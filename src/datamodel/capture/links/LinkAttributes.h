#pragma once

#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

// Readers of the skin model loader for the attributes that configure links: each reads one
// attribute of an element and turns its text into a setting. Texts compare exactly
// (case-sensitive). Pure; any thread that may read the attributes.
namespace Tovik::AppEngine {

// "log3", "log2", "log1", "square_root", "log", "exp", "square", "exp1", "exp2" and "exp3"; a
// missing attribute or any other text gives the linear curve.
DataModel::Objects::EParamValueCurve
GetResponseCurveAttribute(const Containers::IConstNamedAttributes& attributes, const char* name);

// "boolean" gives 0, "integer" and "enumeration" give 1 (the parameter type codes); a missing
// attribute or any other text gives defaultType.
int GetParamTypeAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                          int defaultType);

} // namespace Tovik::AppEngine
