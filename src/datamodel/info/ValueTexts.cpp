#include "datamodel/info/ValueTexts.h"

#include "core/CharString.h"
#include "core/text/StringUtils.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"

namespace Tovik::DataModel {

char* ParamValueToText(double value, const Objects::IConstParamInfo& info) {
    char* number = nullptr;
    info.GetValueToText()->ValueToText(value, number);
    const char* unit = info.GetUnit();
    if (Core::StringUtils::IsEmpty(unit))
        return number;
    Core::CCharString text(number, true);
    text.Append(" ");
    text.Append(unit);
    return text.Detach();
}

char* StringValueToText(const char* value, const Objects::IConstStringInfo&) {
    return Core::StringUtils::Duplicate(value);
}

} // namespace Tovik::DataModel
