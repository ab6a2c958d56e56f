/*
 * Compiles the one shared copy of each wrapper instantiation that the header declares as extern
 * template. Code that includes the header relies on these instead of instantiating its own, so a
 * definition removed here can leave its users with unresolved symbols. The template arguments must
 * match the header's declarations, because an instantiation with other arguments is a different
 * class.
 */
#include "datamodel/wrappers/ModelPropertyWrappers.h"

namespace Tovik::DataModel {

template class TCaptureValueWrapper<Core::IEnable, Objects::IConstParamInfo, Objects::CParamInfo,
                                    bool>;
template class TCaptureValueWrapper<Core::IRefreshTime, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
template class TCaptureValueWrapper<Containers::ICount, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int>;
template class TConstCaptureValueWrapper<Containers::IConstCount, Objects::IConstParamInfo,
                                         Objects::CParamInfo, int>;
template class TConstCaptureValueWrapper<Core::IConstCapture, Objects::IConstParamInfo,
                                         Objects::CParamInfo, bool>;
template class TCaptureValueWrapper<Objects::CParamValueToText, Objects::IConstStringInfo,
                                    Objects::CStringInfo, const char*>;
template class TCaptureValueWrapper<IReverse, Objects::IConstParamInfo, Objects::CParamInfo, bool>;
template class TCaptureValueWrapper<Objects::CCaptureParamLink, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool>;
template class TCaptureValueWrapper<Objects::CCaptureParamConnection, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {

// An explicit instantiation under an unqualified name has to stand in the template's own
// namespace, hence the separate Objects block.
template class TActionWrapper<Core::ICapture>;

} // namespace Tovik::DataModel::Objects
