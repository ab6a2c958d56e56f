/*
 * Emits the code of the link templates once for each of the five object kinds. The header declares
 * the same instantiations extern, so other sources rely on these definitions; a new kind listed
 * there needs its matching pair of lines here.
 */
#include "datamodel/capture/links/CaptureObjectLink.h"

namespace Tovik::DataModel {

template class TBaseCaptureObjectLink<IConstCaptureParam, ICaptureParam>;
template class TBaseCaptureObjectLink<IConstCaptureString, ICaptureString>;
template class TBaseCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>;
template class TBaseCaptureObjectLink<IConstCaptureSurface, ICaptureSurface>;
template class TBaseCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty>;
template class TCaptureObjectLink<IConstCaptureParam, ICaptureParam>;
template class TCaptureObjectLink<IConstCaptureString, ICaptureString>;
template class TCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>;
template class TCaptureObjectLink<IConstCaptureSurface, ICaptureSurface>;
template class TCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty>;

} // namespace Tovik::DataModel
