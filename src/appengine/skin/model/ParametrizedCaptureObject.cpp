/*
 * Defines the walk that tells whether one formula object reads another, and compiles the param,
 * curve and surface forms of the formula object once, to match the header's extern templates.
 */
#include "appengine/skin/model/ParametrizedCaptureObject.h"

#include "appengine/skin/model/ObjectGraph.h"

namespace Tovik::DataModel::Objects {

bool IFormulaSources::Reads(const IFormulaSources* source, const IFormulaSources* target) {
    // The lambda hands the walk each node's direct sources; ForEachFormulaSource goes through
    // params, curves and surfaces alike.
    return AppEngine::Reaches(source, target, [](const IFormulaSources& node, auto add) {
        node.ForEachFormulaSource(add);
    });
}

template class TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                                          TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
template class TParametrizedCaptureObject<
    Math::IFunction, CCaptureCurve,
    TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
template class TParametrizedCaptureObject<
    Math::IBinaryFunction, CCaptureSurface,
    TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

} // namespace Tovik::DataModel::Objects
