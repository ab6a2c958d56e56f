/*
 * Caches a parameter's value as a position from 0 to 1. Value changes and configuration changes
 * both end in UpdatePosition, while the parameter's gesture events drive m_paramCapture directly,
 * apart from the control's own m_capture. Connect moves the parameter's listeners and the
 * configuration together.
 */
#include "datamodel/controls/ParamViewer.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <cmath>

namespace Tovik::DataModel::Controls {

CBaseParamViewer::CBaseParamViewer(IConstCaptureParam* param)
    : m_valueListener(this, &CBaseParamViewer::OnValueChanged)
    , m_paramBeginListener(&m_paramCapture, &Core::CCapture::BeginCapture)
    , m_paramEndListener(&m_paramCapture, &Core::CCapture::EndCapture)
    , m_configListener(this, &CBaseParamViewer::UpdatePosition) {
    GetChangedEvent().AddListener(&m_configListener);
    Connect(param);
}

CBaseParamViewer::~CBaseParamViewer() {
    Connect(nullptr);
    // The listener dies with this class's members, before the base that supplies the event.
    GetChangedEvent().RemoveListener(&m_configListener);
}

void CBaseParamViewer::Connect(IConstCaptureParam* param) {
    if (m_param) {
        m_param->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_param->GetBeginCaptureEvent().RemoveListener(&m_paramBeginListener);
        m_param->GetEndCaptureEvent().RemoveListener(&m_paramEndListener);
    }
    m_param = param;
    if (!m_param) {
        CParamViewerConfig::Connect(nullptr);
        return;
    }
    m_param->GetValueChangedEvent().AppendListener(&m_valueListener);
    m_param->GetBeginCaptureEvent().AppendListener(&m_paramBeginListener);
    m_param->GetEndCaptureEvent().AppendListener(&m_paramEndListener);
    CParamViewerConfig::Connect(&m_param->GetInfo());
    // If the configuration has already triggered this update, the repeat finds an equal position
    // and notifies nothing.
    UpdatePosition();
}

void CBaseParamViewer::UpdatePosition() {
    if (!m_param)
        return;
    const double position = ValueToPosition(m_param->GetValue(), true);
    // NaN needs its own test: it never equals the cached position, so it would be stored and
    // notified.
    if (std::isnan(position) || position == m_position)
        return;
    m_position = position;
    m_positionChanged.Notify();
}

bool CBaseParamViewer::Update() {
    UpdatePosition();
    return true;
}

bool CBaseParamViewer::IsValueOutOfRange() const {
    if (!m_param)
        return false;
    const double value = m_param->GetValue();
    const Objects::IConstParamInfo& info = m_param->GetInfo();
    // Both comparisons are false for NaN, hence the separate test. The limits count as inside:
    // with a range of 0 to 10, 10 is in and 10.5 is out.
    return std::isnan(value) || value < info.GetMin() || value > info.GetMax();
}

bool CBaseParamViewer::IsValueInView() const {
    if (!m_param)
        return false;
    // Unclipped on purpose: a value mapping to 1.2 is cached as 1 but must give false here.
    const double position = ValueToPosition(m_param->GetValue(), false);
    return position >= 0.0 && position <= 1.0;
}

} // namespace Tovik::DataModel::Controls
