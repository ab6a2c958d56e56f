#pragma once

#include "datamodel/capture/ValueEquality.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "datamodel/info/ValueTexts.h"

#include <cmath>

// The five kinds of model values, each selected by its description interface: the value type,
// the equality policy that decides what a change is, and the text form of values. The capture
// objects are written once over these.

namespace Tovik::DataModel::Objects {

// The value limited to the parameter's range: raised to the minimum, then lowered to the
// maximum, so that a minimum above the maximum gives the maximum. A NaN gives the maximum.
inline double ClipParamValue(double value, const IConstParamInfo& info) {
    if (std::isnan(value))
        return info.GetMax();
    if (value < info.GetMin())
        value = info.GetMin();
    if (value > info.GetMax())
        value = info.GetMax();
    return value;
}

} // namespace Tovik::DataModel::Objects

namespace Tovik::DataModel {

// Sets a string value through its writable interface: one call and nothing else, the text
// input of the string capture objects.
inline void ForwardSetStringValue(Core::TIValue<const char*>& value, const char* text) {
    value.SetValue(text);
}

template <class TInfo>
struct TCaptureKind;

// Parameters: text through the description's converter; typed text is always limited to the
// range, whatever the object does with values set directly.
template <>
struct TCaptureKind<Objects::IConstParamInfo> {
    using Value = double;
    using Equals = Objects::ParamFloatEquals;

    static char* ValueToText(double value, const Objects::IConstParamInfo& info) {
        return ParamValueToText(value, info);
    }
    // Text that the converter rejects changes nothing.
    template <class TObject>
    static void SetValueFromText(TObject& object, const char* text) {
        const Objects::IConstParamInfo& info = object.GetInfo();
        const Objects::IParamValueToText* converter = info.GetValueToText();
        double value = 0.0;
        if (!converter || !converter->TextToValue(text, value))
            return;
        object.SetValue(Objects::ClipParamValue(value, info));
    }
};

template <>
struct TCaptureKind<Objects::IConstStringInfo> {
    using Value = const char*;
    using Equals = Objects::StringEquals;

    static char* ValueToText(const char* value, const Objects::IConstStringInfo& info) {
        return StringValueToText(value, info);
    }
    template <class TObject>
    static void SetValueFromText(TObject& object, const char* text) {
        ForwardSetStringValue(object, text);
    }
};

// The object kinds have no text form: their text is the description's name, and typed text
// changes nothing.
struct CNoTextInput {
    template <class TObject>
    static void SetValueFromText(TObject&, const char*) {}
};

template <>
struct TCaptureKind<Objects::IConstCurveInfo> : CNoTextInput {
    using Value = const Math::IFunction&;
    using Equals = Objects::MathFunctionEquals;

    static char* ValueToText(const Math::IFunction& value, const Objects::IConstCurveInfo& info) {
        return CurveValueToText(value, info);
    }
};

template <>
struct TCaptureKind<Objects::IConstSurfaceInfo> : CNoTextInput {
    using Value = const Math::IBinaryFunction&;
    using Equals = Objects::MathBinaryFunctionEquals;

    static char* ValueToText(const Math::IBinaryFunction& value,
                             const Objects::IConstSurfaceInfo& info) {
        return SurfaceValueToText(value, info);
    }
};

template <>
struct TCaptureKind<Objects::IConstCustomPropertyInfo> : CNoTextInput {
    using Value = const Objects::IDynamicPropertyValue&;
    using Equals = Objects::DynamicPropertyValueEquals;

    static char* ValueToText(const Objects::IDynamicPropertyValue& value,
                             const Objects::IConstCustomPropertyInfo& info) {
        return CustomPropertyValueToText(value, info);
    }
};

} // namespace Tovik::DataModel
