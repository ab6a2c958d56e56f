/*
 * Compiles the members of the wrapper types named in the header once for the whole program, and
 * counts the bytes behind the length value. The header's extern declarations make other files link
 * to the instantiations here, so both lists must name the same specializations.
 */
#include "appengine/skin/model/SubObjectWrappers.h"

#include <cstring>

namespace Tovik::AppEngine {

// Counts afresh on each call, so the result follows the string's current value: "abc" gives 3, and
// a null string object gives 0 just as an empty text does.
int CStringLength::GetLength() const {
    const char* value = m_string ? m_string->GetValue() : nullptr;
    return value ? static_cast<int>(std::strlen(value)) : 0;
}

} // namespace Tovik::AppEngine

namespace Tovik::DataModel {

// An explicit instantiation compiles every non-template member, used or not, so each must be valid
// for these arguments.
template class TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstParamInfo,
                                         Objects::CParamInfo, double>;
template class TCaptureValueWrapper<Objects::IParamInfo, Objects::IConstParamInfo,
                                    Objects::CParamInfo, double, double>;
template class TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstStringInfo,
                                         Objects::CStringInfo, const char*>;
template class TCaptureValueWrapper<Objects::IParamInfo, Objects::IConstStringInfo,
                                    Objects::CStringInfo, const char*, const char*>;
template class TConstCaptureValueWrapper<IConstObjectInfo, Objects::IConstStringInfo,
                                         Objects::CStringInfo, const char*>;
template class TCaptureValueWrapper<IObjectInfo, Objects::IConstStringInfo, Objects::CStringInfo,
                                    const char*, const char*>;
template class TConstCaptureValueWrapper<Objects::IConstStringInfo, Objects::IConstStringInfo,
                                         Objects::CStringInfo, const char*>;
template class TConstCaptureValueWrapper<AppEngine::CStringLength, Objects::IConstParamInfo,
                                         Objects::CParamInfo, int>;
template class TConstCaptureValueWrapper<Objects::IConstAction, Objects::IConstParamInfo,
                                         Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel
