#include "datamodel/controls/SurfaceViewer.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/Function.h"

namespace Tovik::DataModel::Controls {

CSurfaceViewer::CSurfaceViewer(IConstCaptureSurface* surface)
    : m_events(*this) {
    m_events.WatchAxis(m_xConfig);
    m_events.WatchAxis(m_yConfig);
    m_events.WatchAxis(m_zConfig);
    Connect(surface);
}

CSurfaceViewer::~CSurfaceViewer() { Connect(nullptr); }

void CSurfaceViewer::Connect(IConstCaptureSurface* surface) {
    if (m_surface)
        m_events.DetachObject(*m_surface, *m_surface);
    m_surface = surface;
    if (!m_surface) {
        m_xConfig.Disconnect();
        m_yConfig.Disconnect();
        m_zConfig.Disconnect();
        return;
    }
    m_events.AttachObject(*m_surface, *m_surface);
    const Objects::IConstSurfaceInfo& info = m_surface->GetInfo();
    m_xConfig.Connect(&info.GetXAxis());
    m_yConfig.Connect(&info.GetYAxis());
    m_zConfig.Connect(&info.GetZAxis());
}

bool CSurfaceViewer::Update() {
    m_events.NotifyChanged();
    return true;
}

bool CSurfaceViewer::IsCapturing() const { return m_surface && m_surface->IsCapturing(); }

double CSurfaceViewer::EvaluatePosition(double xPosition, double yPosition, bool clip) const {
    if (!m_surface)
        return 0.0;
    const double x = m_xConfig.PositionToValue(xPosition);
    const double y = m_yConfig.PositionToValue(yPosition);
    return m_zConfig.ValueToPosition(m_surface->GetValue().Evaluate(x, y), clip);
}

void CSurfaceViewer::ResetPositionsCounts() {
    m_xConfig.ResetPositionsCount();
    m_yConfig.ResetPositionsCount();
    m_zConfig.ResetPositionsCount();
}

} // namespace Tovik::DataModel::Controls
