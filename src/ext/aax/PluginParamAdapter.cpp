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
    const unsigned before = ChangeGesture([](unsigned& state) {
        if ((state & kCapturing) != 0 || (state & kReleasePending) == 0)
            return false;
        state &= ~(kReleasePending | kTouched);
        return true;
    });
    if ((before & kCapturing) == 0 && (before & kReleasePending) != 0 && (before & kTouched) != 0)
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

template <class Change>
unsigned CAAXPluginParamAdapter::ChangeGesture(Change&& change) {
    unsigned before = m_gesture.load(std::memory_order_acquire);
    for (;;) {
        unsigned after = before;
        if (!change(after) ||
            m_gesture.compare_exchange_weak(before, after, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            return before;
    }
}

void CAAXPluginParamAdapter::BeginCapture() {
    // The deferred value of a render call's gesture touches and releases by itself.
    const bool touching = m_parameter && !CAAXPluginAlgo::IsRenderThread();
    const unsigned before = ChangeGesture([touching](unsigned& state) {
        if ((state & kCapturing) != 0)
            return false;
        state |= kCapturing;
        // The host still holds the touch of a gesture that a render call ended (its release
        // waits for the main thread's turn): this gesture continues it, so touches and releases
        // pair.
        if (touching)
            state = (state & ~kReleasePending) | kTouched;
        return true;
    });
    if ((before & kCapturing) != 0)
        return;
    // The touch is marked before the host hears of it: a render call that ends the gesture
    // meanwhile leaves its release pending for this thread, which releases only after touching.
    if (touching && (before & kReleasePending) == 0)
        m_parameter->Touch();
    m_beginCapture.Notify();
}

void CAAXPluginParamAdapter::EndCapture() {
    const bool rendering = CAAXPluginAlgo::IsRenderThread();
    const bool releasing = m_parameter && !rendering;
    const unsigned before = ChangeGesture([releasing, rendering](unsigned& state) {
        if ((state & kCapturing) == 0)
            return false;
        state &= ~kCapturing;
        if ((state & kTouched) != 0) {
            if (releasing)
                state &= ~kTouched;
            else if (rendering)
                state |= kReleasePending; // a gesture the main thread begins next finds it
        }
        return true;
    });
    if ((before & kCapturing) == 0)
        return;
    if (releasing && (before & kTouched) != 0)
        m_parameter->Release();
    m_endCapture.Notify();
}

} // namespace TovikExt::AAXPlugin
