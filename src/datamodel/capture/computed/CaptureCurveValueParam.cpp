/*
 * Evaluates a curve or a surface at the current values of other parameters on every read, so no
 * result is kept. Each setter stores the typed pointer for GetValue and passes the same object to
 * the base class, which listens to its events. The function setters also have the base class
 * follow the function's description, and that calls back CopyOutputAxis.
 */
#include "datamodel/capture/computed/CaptureCurveValueParam.h"

#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/Function.h"

namespace Tovik::DataModel::Objects {

CCaptureCurveValueParam::CCaptureCurveValueParam(const IConstCaptureCurve* curve,
                                                 const IConstCaptureParam* xParam) {
    SetCurve(curve);
    SetXParam(xParam);
}

void CCaptureCurveValueParam::SetCurve(const IConstCaptureCurve* curve) {
    // Stored first, because AttachFunctionInfo calls CopyOutputAxis at once and that reads
    // m_curve; in the other order the axis would come from the previous curve.
    m_curve = curve;
    AttachInput(kFunctionSlot, curve);
    AttachFunctionInfo(curve ? &curve->GetInfo() : nullptr);
}

void CCaptureCurveValueParam::SetXParam(const IConstCaptureParam* xParam) {
    m_xParam = xParam;
    AttachInput(1, xParam);
}

double CCaptureCurveValueParam::GetValue() const {
    if (m_curve && m_xParam)
        return m_curve->GetValue().Evaluate(m_xParam->GetValue());
    // After a disconnect this is the default of the last axis copied, since a null function leaves
    // m_info as it was.
    return m_info.GetDefault();
}

void CCaptureCurveValueParam::Disconnect() {
    SetCurve(nullptr);
    SetXParam(nullptr);
}

void CCaptureCurveValueParam::CopyOutputAxis() {
    if (m_curve)
        m_info.Set(m_curve->GetInfo().GetYAxis());
}

CCaptureSurfaceValueParam::CCaptureSurfaceValueParam(const IConstCaptureSurface* surface,
                                                     const IConstCaptureParam* xParam,
                                                     const IConstCaptureParam* yParam) {
    SetSurface(surface);
    SetXParam(xParam);
    SetYParam(yParam);
}

void CCaptureSurfaceValueParam::SetSurface(const IConstCaptureSurface* surface) {
    m_surface = surface;
    AttachInput(kFunctionSlot, surface);
    AttachFunctionInfo(surface ? &surface->GetInfo() : nullptr);
}

void CCaptureSurfaceValueParam::SetXParam(const IConstCaptureParam* xParam) {
    m_xParam = xParam;
    AttachInput(1, xParam);
}

void CCaptureSurfaceValueParam::SetYParam(const IConstCaptureParam* yParam) {
    m_yParam = yParam;
    AttachInput(2, yParam);
}

double CCaptureSurfaceValueParam::GetValue() const {
    if (m_surface && m_xParam && m_yParam)
        return m_surface->GetValue().Evaluate(m_xParam->GetValue(), m_yParam->GetValue());
    return m_info.GetDefault();
}

// When several inputs are in a gesture, the end of this object's gesture is notified only as the
// last of them is released.
void CCaptureSurfaceValueParam::Disconnect() {
    SetSurface(nullptr);
    SetXParam(nullptr);
    SetYParam(nullptr);
}

void CCaptureSurfaceValueParam::CopyOutputAxis() {
    if (m_surface)
        m_info.Set(m_surface->GetInfo().GetZAxis());
}

} // namespace Tovik::DataModel::Objects
