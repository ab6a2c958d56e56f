/*
 * Emits the machine code of the cross-thread proxies for the five capture kinds, a read-only and a
 * writable class for each. The template bodies are in the header, whose extern template
 * declarations stop other includers from instantiating the classes implicitly.
 */
#include "datamodel/capture/CaptureObjectMTProxy.h"

namespace Tovik::DataModel {

// Each line here pairs with an extern declaration in the header; a kind declared there but not
// instantiated here can fail to link.
template class TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
template class TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;
template class TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCurve, Objects::CCurveInfo>;
template class TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCustomProperty,
                                          Objects::CCustomPropertyInfo>;
template class TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty,
                                     Objects::CCustomPropertyInfo>;

} // namespace Tovik::DataModel
