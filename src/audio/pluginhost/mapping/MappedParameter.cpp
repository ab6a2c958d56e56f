#include "audio/pluginhost/mapping/MappedParameter.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/PositionMapper.h"

#include <algorithm>

namespace Tovik::Audio::PluginHost {

CMappedParameter::CMappedParameter(System::IThreadInvoker* invoker,
                                   DataModel::ICaptureParam* hosted,
                                   DataModel::ICaptureParam* control, double min, double max)
    : CParameterListener(invoker, hosted)
    , m_control(control)
    , m_min(min)
    , m_max(max) {
    if (hosted && hosted->IsCapturing()) {
        m_capturing = true;
        if (m_control)
            m_control->BeginCapture();
    }
}

void CMappedParameter::Disconnect() {
    CParameterListener::Disconnect();
    if (m_control && m_control->IsCapturing())
        OnEndCapture();
    m_control = nullptr;
}

void CMappedParameter::OnBeginCapture() {
    m_capturing = true;
    if (m_control)
        m_control->BeginCapture();
}

void CMappedParameter::OnValueChanged() {
    DataModel::ICaptureParam* hosted = GetParameter();
    if (!hosted || !m_control || !m_capturing)
        return;
    const double position = MapPosition(PositionOf(*hosted), m_min, m_max);
    m_control->SetValue(ValueAt(*m_control, position));
}

void CMappedParameter::OnEndCapture() {
    if (m_control)
        m_control->EndCapture();
    m_capturing = false;
}

double CMappedParameter::MapPosition(double hostedPosition, double min, double max) {
    // Written so that an unordered (NaN) bound also takes the min branch.
    const double q = (max < min || max > min) ? (hostedPosition - min) / (max - min) : min;
    return std::max(std::min(q, 1.0), 0.0);
}

double CMappedParameter::PositionOf(const DataModel::ICaptureParam& parameter) {
    const auto* mapper = parameter.GetInfo().GetPositionMapper();
    const double value = parameter.GetValue();
    return mapper ? mapper->ValueToPosition(value) : value;
}

double CMappedParameter::ValueAt(const DataModel::ICaptureParam& parameter, double position) {
    const auto* mapper = parameter.GetInfo().GetPositionMapper();
    return mapper ? mapper->PositionToValue(position) : position;
}

void CMappedParameter::RecordUnposted(EEvent event) {
    switch (event) {
    case EEvent::kBeginCapture:
        m_unpostedBegins.fetch_add(1);
        break;
    case EEvent::kValueChanged:
        m_unpostedChange.store(true);
        break;
    case EEvent::kEndCapture:
        m_unpostedEnds.fetch_add(1);
        break;
    }
}

void CMappedParameter::DeliverRecorded() {
    const int begins = m_unpostedBegins.exchange(0);
    const bool changed = m_unpostedChange.exchange(false);
    const int ends = m_unpostedEnds.exchange(0);
    if (!IsEnabled() || !GetParameter())
        return;
    OnEvents({begins > 0, changed, ends > 0});
}

void CMappedParameter::OnEvents(const SEvents& events) {
    if (!GetParameter())
        return;
    if (events.began && !m_capturing)
        OnBeginCapture();
    if (events.changed)
        OnValueChanged();
    // A gesture that ended and began again since the last delivery stays open as one.
    if (events.ended && m_capturing && !GetParameter()->IsCapturing()) {
        // A gesture that began in these events has ended by now as well, and its changes may be
        // merged into the next delivery, after the control's gesture ended, where they would be
        // taken for automation: the control ends at the value the hosted gesture left.
        if (events.began)
            OnValueChanged();
        OnEndCapture();
    }
}

} // namespace Tovik::Audio::PluginHost
