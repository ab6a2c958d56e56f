#include "datamodel/controls/CurveViewer.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/CurveInfo.h"
#include "math/functions/Function.h"

namespace Tovik::DataModel::Controls {

CCurveViewer::CCurveViewer(IConstCaptureCurve* curve)
    : m_events(*this) {
    m_events.WatchAxis(m_xConfig);
    m_events.WatchAxis(m_yConfig);
    Connect(curve);
}

CCurveViewer::~CCurveViewer() { Connect(nullptr); }

void CCurveViewer::Connect(IConstCaptureCurve* curve) {
    if (m_curve)
        m_events.DetachObject(*m_curve, *m_curve);
    m_curve = curve;
    if (!m_curve) {
        m_xConfig.Disconnect();
        m_yConfig.Disconnect();
        return;
    }
    m_events.AttachObject(*m_curve, *m_curve);
    const Objects::IConstCurveInfo& info = m_curve->GetInfo();
    m_xConfig.Connect(&info.GetXAxis());
    m_yConfig.Connect(&info.GetYAxis());
    m_events.NotifyChanged();
}

bool CCurveViewer::Update() {
    m_events.NotifyChanged();
    return true;
}

bool CCurveViewer::IsCapturing() const { return m_curve && m_curve->IsCapturing(); }

void CCurveViewer::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_events.NotifyDisplayChanged();
}

double CCurveViewer::EvaluatePosition(double xPosition, bool clip) const {
    const double x = m_xConfig.PositionToValue(xPosition);
    if (!m_curve)
        return m_yConfig.GetDefaultPosition(true);
    return m_yConfig.ValueToPosition(m_curve->GetValue().Evaluate(x), clip);
}

void CCurveViewer::ResetPositionsCounts() {
    m_xConfig.ResetPositionsCount();
    m_yConfig.ResetPositionsCount();
}

} // namespace Tovik::DataModel::Controls
