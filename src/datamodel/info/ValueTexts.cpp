/*
 * Builds the display texts of model values. Only a parameter's text is composed, from the
 * converter's number, an optional blank and the unit; a string is copied, and the remaining kinds
 * show the name from their description.
 */
#include "datamodel/info/ValueTexts.h"

#include "core/CharString.h"
#include "core/text/StringUtils.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/SurfaceInfo.h"

#include <string_view>

namespace Tovik::DataModel {

char* ParamValueToText(double value, const Objects::IConstParamInfo& info) {
    char* number = nullptr;
    info.GetValueToText()->ValueToText(value, number);
    const char* unit = info.GetUnit();
    // Without a unit the converter's own text goes to the caller, with no further copy.
    if (Core::StringUtils::IsEmpty(unit))
        return number;
    Core::CCharString text(number, true);
    // The separator is judged on the number alone, before anything is appended to it.
    if (UnitSeparatorLength(number, unit) > 0)
        text.Append(" ");
    text.Append(unit);
    return text.Detach();
}

int UnitSeparatorLength(const char* text, const char* unit) {
    // The empty text must be caught here because back() on an empty view is undefined; the unit
    // then stands alone, without a leading blank.
    if (Core::StringUtils::IsEmpty(unit) || Core::StringUtils::IsEmpty(text))
        return 0;
    // A converter that adds a blank after the value already separates it from the unit.
    return std::string_view(text).back() == ' ' ? 0 : 1;
}

char* StringValueToText(const char* value, const Objects::IConstStringInfo&) {
    return Core::StringUtils::Duplicate(value);
}

char* CurveValueToText(const Math::IFunction&, const Objects::IConstCurveInfo& info) {
    return Core::StringUtils::Duplicate(info.GetName());
}

char* SurfaceValueToText(const Math::IBinaryFunction&, const Objects::IConstSurfaceInfo& info) {
    return Core::StringUtils::Duplicate(info.GetName());
}

char* CustomPropertyValueToText(const Objects::IDynamicPropertyValue&,
                                const Objects::IConstCustomPropertyInfo& info) {
    return Core::StringUtils::Duplicate(info.GetName());
}

} // namespace Tovik::DataModel
