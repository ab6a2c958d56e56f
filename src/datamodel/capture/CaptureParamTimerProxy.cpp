#include "datamodel/capture/CaptureParamTimerProxy.h"

#include "core/Command.h"
#include "core/ScopedLock.h"
#include "datamodel/capture/ValueEquality.h"

#include <utility>

namespace Tovik::DataModel::Objects {

CConstCaptureParamTimerProxy::CConstCaptureParamTimerProxy(const IConstCaptureParam* source,
                                                           System::ITimerProvider* timers)
    : m_source(source)
    , m_timer(timers, this, &CConstCaptureParamTimerProxy::OnTimer) {
    using Command = Core::TCommand<CConstCaptureParamTimerProxy>;
    m_beginListener = new Command(this, &CConstCaptureParamTimerProxy::OnSourceBeginCapture);
    m_endListener = new Command(this, &CConstCaptureParamTimerProxy::OnSourceEndCapture);
    m_valueListener = new Command(this, &CConstCaptureParamTimerProxy::OnSourceValueChanged);
    // Listening first and reading afterwards: a change made in between is announced.
    m_source->GetBeginCaptureEvent().AppendListener(m_beginListener);
    m_source->GetEndCaptureEvent().AppendListener(m_endListener);
    m_source->GetValueChangedEvent().AppendListener(m_valueListener);
    m_value.store(m_source->GetValue());
    const bool capturing = m_source->IsCapturing();
    m_sourceCapturing.store(capturing);
    m_capturing.store(capturing);
}

CConstCaptureParamTimerProxy::~CConstCaptureParamTimerProxy() {
    DisconnectSource();
}

void CConstCaptureParamTimerProxy::DisconnectSource() {
    if (std::exchange(m_sourceGone, true))
        return;
    m_timer.Stop();
    m_source->GetBeginCaptureEvent().DetachListener(m_beginListener, true);
    m_source->GetEndCaptureEvent().DetachListener(m_endListener, true);
    m_source->GetValueChangedEvent().DetachListener(m_valueListener, true);
    m_sourceChanged.store(false);
    m_polling.store(false);
}

void CConstCaptureParamTimerProxy::OnTimer() {
    if (!m_timer.IsPaused())
        UpdateValue();
}

bool CConstCaptureParamTimerProxy::CopySource() {
    if (m_sourceGone)
        return false;
    const double value = m_source->GetValue();
    // A NaN against anything is no change.
    return !ParamFloatEquals()(m_value.exchange(value), value);
}

void CConstCaptureParamTimerProxy::UpdateValue() {
    bool begin = false;
    bool value = false;
    bool end = false;
    {
        System::CScopedLock lock(m_lock);
        if (!m_updatesEnabled.load())
            return;
        const bool capturing = m_sourceCapturing.load(std::memory_order_acquire);
        const bool captureChanged = m_capturing.exchange(capturing) != capturing;
        begin = captureChanged && capturing;
        end = captureChanged && !capturing;
        const bool polling = m_polling.load();
        // The flag is cleared before the source is read, so a change made meanwhile stays
        // announced for the next update.
        if (m_sourceChanged.exchange(false, std::memory_order_acq_rel) || polling)
            value = CopySource() || !polling;
    }
    // Outside the lock: a listener may change the skin model, whose proxy list lock a switch of
    // the proxies (SetUpdateEnabled, from a state-loading thread) holds while it takes this one.
    if (begin)
        m_beginCapture.Notify();
    if (value)
        m_valueChanged.Notify();
    if (end)
        m_endCapture.Notify();
}

void CConstCaptureParamTimerProxy::SetUpdateEnabled(bool enabled) {
    System::CScopedLock lock(m_lock);
    m_updatesEnabled.store(enabled);
}

CCaptureParamTimerProxy::CCaptureParamTimerProxy(ICaptureParam* source,
                                                 System::ITimerProvider* timers)
    : CConstCaptureParamTimerProxy(source, timers)
    , m_writable(source) {}

void CCaptureParamTimerProxy::SetValue(double value) {
    if (m_sourceGone)
        return;
    const double before = m_value.load();
    const bool unreported = m_sourceChanged.exchange(false, std::memory_order_acq_rel);
    m_value.store(value);
    m_writable->SetValue(value);
    // The source's echo is dropped and the copy takes what the source stored: a change that
    // another thread made in the meantime is read here, and one made after the read stays
    // announced.
    m_sourceChanged.store(false, std::memory_order_release);
    const double stored = m_source->GetValue();
    m_value.store(stored);
    if (!ParamFloatEquals()(stored, before) || unreported)
        m_valueChanged.Notify();
}

void CCaptureParamTimerProxy::BeginCapture() {
    if (m_sourceGone)
        return;
    const bool before = m_capturing.exchange(true);
    m_writable->BeginCapture();
    if (!before)
        m_beginCapture.Notify();
}

void CCaptureParamTimerProxy::EndCapture() {
    if (m_sourceGone)
        return;
    const bool before = m_capturing.exchange(false);
    m_writable->EndCapture();
    if (before)
        m_endCapture.Notify();
}

void CCaptureParamTimerProxy::SetValueFromText(const char* text) {
    if (m_sourceGone)
        return;
    m_writable->SetValueFromText(text);
    OnTimer();
}

} // namespace Tovik::DataModel::Objects
