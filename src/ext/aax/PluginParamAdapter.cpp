#include "ext/aax/PluginParamAdapter.h"

#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/info/ValueTexts.h"
#include "ext/aax/PluginAlgo.h"
#include "ext/aax/PluginParameter.h"

#include <cmath>

namespace TovikExt::AAXPlugin {

using Tovik::DataModel::Objects::IConstParamInfo;

CAAXPluginParamAdapter::CAAXPluginParamAdapter()
    : m_info(2) {
    m_value = m_info.GetDefault();
}

CAAXPluginParamAdapter::~CAAXPluginParamAdapter() {
    if (m_parameter)
        m_parameter->DetachAdapter();
}

void CAAXPluginParamAdapter::Init(const IConstParamInfo& parameter, const char* prefix) {
    m_info.CopyParamProperties(parameter);
    // The factory belongs to the framework parameter, which outlives the adapter.
    m_info.AttachObjectsFactory(parameter.GetObjectsFactory(), false);
    m_value = m_info.GetDefault();
    m_identifier = prefix;
    m_identifier.Append(m_info.GetName());
}

std::int64_t CAAXPluginParamAdapter::IntegerImage(double normalized) {
    const double clamped = normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
    return static_cast<std::int64_t>(std::floor(clamped * 4294967295.0 - 2147483648.0 + 0.5));
}

void CAAXPluginParamAdapter::OnHostValue(double normalized) {
    if (!m_parameter || std::isnan(normalized))
        return;
    const AAX_ITaperDelegate<double>& taper = m_parameter->TaperDelegate();
    const double current = taper.RealToNormalized(m_value.load());
    if (normalized == current || IntegerImage(normalized) == IntegerImage(current))
        return;
    const double value = taper.NormalizedToReal(normalized);
    if (value == m_value)
        return;
    m_value = value;
    m_valueChanged.Notify();
}

void CAAXPluginParamAdapter::SetValue(double value) {
    if (value == m_value || std::isnan(value) || !m_parameter)
        return;
    m_value = value;
    if (CAAXPluginAlgo::IsRenderThread())
        m_hostPending.store(true, std::memory_order_release);
    else
        m_parameter->SetValue(value);
    m_valueChanged.Notify();
}

void CAAXPluginParamAdapter::PostPendingHostValue() {
    if (!m_parameter)
        return;
    if (m_hostPending.exchange(false, std::memory_order_acq_rel))
        m_parameter->SetValue(m_value.load());
    // While a gesture runs, the release stays pending: that gesture took over the touch.
    if (!m_capturing && m_releasePending.exchange(false, std::memory_order_acq_rel) &&
        m_touched.exchange(false))
        m_parameter->Release();
}

void CAAXPluginParamAdapter::SetOutputValue(double value) {
    if (value == m_value || std::isnan(value) || !m_parameter)
        return;
    m_value = value;
    m_parameter->SetNormalizedValueSilently(m_parameter->TaperDelegate().RealToNormalized(value));
    m_valueChanged.Notify();
}

char* CAAXPluginParamAdapter::GetValueAsText() const {
    return Tovik::DataModel::ParamValueToText(m_value.load(), m_info);
}

void CAAXPluginParamAdapter::SetValueFromText(const char* text) {
    Tovik::DataModel::TCaptureKind<IConstParamInfo>::SetValueFromText(*this, text);
}

void CAAXPluginParamAdapter::BeginCapture() {
    if (m_capturing)
        return;
    m_capturing = true;
    // The deferred value of a render call's gesture touches and releases by itself.
    if (m_parameter && !CAAXPluginAlgo::IsRenderThread()) {
        // The host still holds the touch of a gesture that a render call ended (its release waits
        // for the main thread's turn): this gesture continues it, so touches and releases pair.
        if (!m_releasePending.exchange(false, std::memory_order_acq_rel))
            m_parameter->Touch();
        m_touched = true;
    }
    m_beginCapture.Notify();
}

void CAAXPluginParamAdapter::EndCapture() {
    if (!m_capturing)
        return;
    if (m_parameter && m_touched) {
        if (!CAAXPluginAlgo::IsRenderThread()) {
            m_parameter->Release();
            m_touched = false;
        } else {
            // Before the gesture ends: a gesture the main thread begins once it has ended finds
            // the release waiting.
            m_releasePending.store(true, std::memory_order_release);
        }
    }
    m_capturing = false;
    m_endCapture.Notify();
}

} // namespace TovikExt::AAXPlugin
