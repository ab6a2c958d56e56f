#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

// Display texts of model values, as hosts, widgets and capture objects show them. Each returns a
// new[] text that the caller frees with delete[]. Reentrant; they allocate, so not for the audio
// thread.

namespace Tovik::DataModel {

// The converter's text of the value followed by the unit (see UnitSeparatorLength).
char* ParamValueToText(double value, const Objects::IConstParamInfo& info);

// The length of the separator that goes between a converter's text and a unit: none when the unit
// is empty or the text already ends in a blank ("20.0 " + "Hz" reads "20.0 Hz", not "20.0  Hz");
// one blank otherwise ("2.20 k" + "Hz" reads "2.20 k Hz").
int UnitSeparatorLength(const char* text, const char* unit);

// A copy of the string; null for a null string.
char* StringValueToText(const char* value, const Objects::IConstStringInfo& info);

// Curves, surfaces and custom properties have no text form: a copy of the description's name.
char* CurveValueToText(const Math::IFunction& value, const Objects::IConstCurveInfo& info);
char* SurfaceValueToText(const Math::IBinaryFunction& value,
                         const Objects::IConstSurfaceInfo& info);
char* CustomPropertyValueToText(const Objects::IDynamicPropertyValue& value,
                                const Objects::IConstCustomPropertyInfo& info);

} // namespace Tovik::DataModel
