#include "appengine/skin/model/ParametrizedCaptureObject.h"

namespace Tovik::DataModel::Objects {

template class TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                                          TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
template class TParametrizedCaptureObject<
    Math::IFunction, CCaptureCurve,
    TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
template class TParametrizedCaptureObject<
    Math::IBinaryFunction, CCaptureSurface,
    TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

} // namespace Tovik::DataModel::Objects
