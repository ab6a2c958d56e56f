/*
 * Instantiates the object selector templates for parameters, strings and custom properties, and
 * the value wrapper templates on top of the named selectors. An explicit instantiation compiles
 * the ordinary members of a class template even if nothing calls them, so each member has to be
 * valid for the arguments listed here.
 */
#include "appengine/skin/model/ObjectSelectors.h"

namespace Tovik::DataModel {

template class TConstCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
// The third argument makes this a class distinct from the one above, so both need their own line;
// the string and custom property groups repeat the pattern.
template class TConstCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo,
                                           ICaptureParam>;
template class TCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
template class TConstCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
template class TConstCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo,
                                           ICaptureString>;
template class TCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
template class TConstCaptureObjectSelector<Objects::IConstCustomPropertyInfo,
                                           Objects::CCustomPropertyInfo>;
template class TConstCaptureObjectSelector<Objects::IConstCustomPropertyInfo,
                                           Objects::CCustomPropertyInfo, ICaptureCustomProperty>;
template class TCaptureObjectSelector<Objects::IConstCustomPropertyInfo,
                                      Objects::CCustomPropertyInfo>;

// The writable and const selectors each get a wrapper with an int value, described as a parameter
// whatever the selector selects.
template class TCaptureValueWrapper<CParamSelector, Objects::IConstParamInfo, Objects::CParamInfo,
                                    int>;
template class TCaptureValueWrapper<CStringSelector, Objects::IConstParamInfo, Objects::CParamInfo,
                                    int>;
template class TCaptureValueWrapper<CCustomPropertySelector, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
template class TCaptureValueWrapper<CConstParamSelector, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
template class TCaptureValueWrapper<CConstStringSelector, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
template class TCaptureValueWrapper<CConstCustomPropertySelector, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
// The bool value is instantiated for the const parameter selector alone; another selector would
// need its own line.
template class TConstCaptureValueWrapper<CConstParamSelector, Objects::IConstParamInfo,
                                         Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel
