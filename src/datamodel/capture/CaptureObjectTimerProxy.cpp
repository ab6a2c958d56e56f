/*
 * Shows a capture object that other threads may change to the thread of a timer. The source's
 * listeners only raise atomic flags; each tick compares or clears these flags and notifies the
 * proxy's own listeners, and the value is fetched when somebody reads it after a change. Writes
 * and gestures of the writable form go straight to the source and notify at once, leaving the
 * flags so that the next tick does not report them again. Once the source is disconnected, writes
 * and gestures do nothing and reads stay with the held copy.
 */
#include "datamodel/capture/CaptureObjectTimerProxy.h"

#include "core/Command.h"
#include "core/ScopedLock.h"

#include <utility>

namespace Tovik::DataModel {

template <class T, class TInfo>
TConstCaptureObjectTimerProxy<T, TInfo>::TConstCaptureObjectTimerProxy(
    const Source* source, System::ITimerProvider* timers)
    : m_source(source)
    , m_timer(timers, this, &TConstCaptureObjectTimerProxy::OnTimer) {
    using Command = Core::TCommand<TConstCaptureObjectTimerProxy>;
    // The three commands are kept in members because DisconnectSource has to detach these same
    // pointers.
    m_beginListener = new Command(this, &TConstCaptureObjectTimerProxy::OnSourceBeginCapture);
    m_endListener = new Command(this, &TConstCaptureObjectTimerProxy::OnSourceEndCapture);
    m_valueListener = new Command(this, &TConstCaptureObjectTimerProxy::OnSourceValueChanged);
    m_source->GetBeginCaptureEvent().AppendListener(m_beginListener);
    m_source->GetEndCaptureEvent().AppendListener(m_endListener);
    m_source->GetValueChangedEvent().AppendListener(m_valueListener);
    // Read after listening: a gesture that ends meanwhile is still announced by its listener.
    const bool capturing = m_source->IsCapturing();
    m_sourceCapturing.store(capturing);
    // Both flags start equal, so the first tick reports a gesture change only if the source has
    // announced one since.
    m_capturing.store(capturing);
}

template <class T, class TInfo>
TConstCaptureObjectTimerProxy<T, TInfo>::~TConstCaptureObjectTimerProxy() {
    // Nothing of the source or the provider may reach the proxy once its members start going.
    DisconnectSource();
}

template <class T, class TInfo>
void TConstCaptureObjectTimerProxy<T, TInfo>::DisconnectSource() {
    // Runs once: the destructor calls this again after an explicit disconnect, when the source may
    // already be gone. The flag is a plain bool, so call this on the timer's thread only.
    if (std::exchange(m_sourceGone, true))
        return;
    m_timer.Stop();
    m_source->GetBeginCaptureEvent().DetachListener(m_beginListener, true);
    m_source->GetEndCaptureEvent().DetachListener(m_endListener, true);
    m_source->GetValueChangedEvent().DetachListener(m_valueListener, true);
    // Cleared after the listeners are detached, so that they cannot raise it again. A later
    // UpdateValue then keeps the held copy, which could no longer be fetched anew.
    m_pending.store(false);
}

template <class T, class TInfo>
void TConstCaptureObjectTimerProxy<T, TInfo>::OnTimer() {
    // Returns before any flag is consumed, so the source's announcements wait for the first tick
    // after resuming.
    if (m_timer.IsPaused())
        return;
    const bool now = m_sourceCapturing.load(std::memory_order_acquire);
    // The exchange publishes the new state before anyone is notified, so a listener that asks
    // IsCapturing gets the state it is being told about.
    const bool changed = m_capturing.exchange(now) != now;
    if (changed && now)
        m_beginCapture.Notify();
    // The value goes out after a begin and before an end, so listeners see it within the gesture.
    // With m_capturing true, the source's flag false and a change pending, the tick notifies the
    // value, then the end.
    UpdateValue();
    if (changed && !m_capturing.load())
        m_endCapture.Notify();
}

template <class T, class TInfo>
T TConstCaptureObjectTimerProxy<T, TInfo>::GetValue() const {
    // At most one fetch per change: later reads return the held copy until UpdateValue drops it.
    if (m_copy.IsEmpty() && !m_sourceGone)
        m_copy.Take(m_source->GetValue(), m_source->GetInfo());
    return m_copy.Get();
}

template <class T, class TInfo>
void TConstCaptureObjectTimerProxy<T, TInfo>::UpdateValue() {
    {
        System::CScopedLock lock(m_lock);
        // The order of the tests matters: while updates are off the exchange is not reached and
        // the change stays pending. Three source changes before a tick leave one raised flag, so
        // the tick notifies once and the next one finds nothing.
        if (!m_updatesEnabled.load() || !m_pending.exchange(false, std::memory_order_acq_rel))
            return;
        m_copy.Drop();
    }
    // Outside the lock: a listener may change the skin model, whose proxy list lock a switch of
    // the proxies holds while it takes this one.
    m_valueChanged.Notify();
}

template <class T, class TInfo>
void TConstCaptureObjectTimerProxy<T, TInfo>::SetUpdateEnabled(bool enabled) {
    // The same lock as in UpdateValue, so the switch never falls between its test of the setting
    // and the dropping of the copy.
    System::CScopedLock lock(m_lock);
    m_updatesEnabled.store(enabled);
}

template <class T, class TInfo>
void TConstCaptureObjectTimerProxy<T, TInfo>::RefreshAfterWrite() {
    // Cleared before the source is read: a change that another thread makes during the read
    // stays announced for the next tick instead of being lost.
    m_pending.store(false, std::memory_order_release);
    m_copy.Take(m_source->GetValue(), m_source->GetInfo());
    // Notifies even if the source kept its old value, and without asking whether updates are
    // enabled.
    m_valueChanged.Notify();
}

template <class T, class TInfo>
TCaptureObjectTimerProxy<T, TInfo>::TCaptureObjectTimerProxy(Source* source,
                                                             System::ITimerProvider* timers)
    : TConstCaptureObjectTimerProxy<T, TInfo>(source, timers)
    , m_writable(source) {}

template <class T, class TInfo>
void TCaptureObjectTimerProxy<T, TInfo>::SetValue(T value) {
    if (this->m_sourceGone)
        return;
    m_writable->SetValue(value);
    // Must follow the write: the source's announcement has raised m_pending by then if it came
    // during the call, and the refresh clears it.
    this->RefreshAfterWrite();
}

template <class T, class TInfo>
void TCaptureObjectTimerProxy<T, TInfo>::SetValueFromText(const char* text) {
    if (this->m_sourceGone)
        return;
    m_writable->SetValueText(text);
    this->RefreshAfterWrite();
}

template <class T, class TInfo>
void TCaptureObjectTimerProxy<T, TInfo>::BeginCapture() {
    if (this->m_sourceGone)
        return;
    // Set before the source is called, so that code the source runs during the call already finds
    // the proxy capturing.
    const bool before = this->m_capturing.exchange(true);
    m_writable->BeginCapture();
    // A repeated begin still reaches the source, but the proxy's listeners hear only the first.
    if (!before)
        this->m_beginCapture.Notify();
}

template <class T, class TInfo>
void TCaptureObjectTimerProxy<T, TInfo>::EndCapture() {
    if (this->m_sourceGone)
        return;
    const bool before = this->m_capturing.exchange(false);
    m_writable->EndCapture();
    // Without a gesture in progress the source still gets the call, but no end is notified here.
    if (before)
        this->m_endCapture.Notify();
}

// The member definitions above are visible only in this file, so another kind needs its read-only
// and writable instantiation here, matching the header's extern declarations.
template class TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
template class TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
template class TConstCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
template class TCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
template class TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&,
                                             Objects::IConstSurfaceInfo>;
template class TCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
template class TConstCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                             Objects::IConstCustomPropertyInfo>;
template class TCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                        Objects::IConstCustomPropertyInfo>;

} // namespace Tovik::DataModel
