#pragma once

#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/threads/RefreshTimer.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectFactory.h"
#include "datamodel/capture/CaptureObjectProxyInterfaces.h"
#include "datamodel/capture/Value.h"

#include <atomic>

namespace Tovik::DataModel {

// The copy a timer proxy hands to its readers, by value kind: empty until someone reads after a
// change, then the source's own copy taken over. Dropping a held copy tells the holder's
// listeners; taking one compares it with what is held (the kind's equality) and tells them of a
// difference. GUI thread only.
template <class T, class TInfo>
class TTimerProxyCopy;

// Curves, surfaces and property values: an object owned by the holder. A source that holds no
// value hands out null; the copy then shows the description's default (borrowed, so that a
// reader always has an object).
template <class V, class TInfo>
class TTimerProxyCopy<const V&, TInfo> {
public:
    using Owned = V*;

    bool IsEmpty() const { return !m_held; }
    const V& Get() const { return m_holder.GetValue(); }
    void Take(Owned copy, const TInfo& info) {
        if (copy)
            m_holder.SetValue(copy, true);
        else
            m_holder.SetValue(&info.GetDefault(), false);
        m_held = true;
    }
    void Drop() {
        if (!m_held)
            return;
        m_held = false;
        m_holder.SetValue(nullptr, true);
    }

private:
    Core::TValue<const V&, Core::CEventProvider, typename TCaptureKind<TInfo>::Equals> m_holder;
    bool m_held = false;
};

// Strings: a new[] text, where null is a value of its own (null and "" differ).
template <class TInfo>
class TTimerProxyCopy<const char*, TInfo> {
public:
    using Owned = char*;

    bool IsEmpty() const { return !m_held; }
    const char* Get() const { return m_holder.GetValue(); }
    void Take(Owned copy, const TInfo&) {
        m_holder.TakeValue(copy);
        m_held = true;
    }
    void Drop() {
        if (!m_held)
            return;
        m_held = false;
        m_holder.SetValueWithoutNotification(nullptr);
        m_holder.NotifyValueChanged();
    }

private:
    Core::TValue<const char*, Core::CEventProvider, Objects::StringEquals> m_holder;
    bool m_held = false;
};

// A string, curve, surface or custom property that another thread owns and changes (a plug-in
// output, typically, changed by the audio thread) shown on the thread of a timer provider (the
// editor's GUI thread) as an ordinary capture object. The source's listeners only set flags;
// every refresh period (50 ms at first) a tick delivers, in order, the begin of a gesture, one
// value change for however many the source announced, and the end of a gesture. Nothing is
// compared on a tick and no value is copied there: the value is copied from the source when a
// reader asks for it after a change, once per change. A gesture that began and ended between
// two ticks is not reported; its value change is.
//
// Ownership: the source and the timer provider are borrowed and outlive the proxy. A reference
// that GetValue hands out is valid until the next tick that delivers a change.
// Threads: construct, destroy, read, write and tick on the timer provider's thread. The source
// may notify on any thread, a real-time one included: its listeners store one atomic flag each,
// without lock or allocation. Listeners of the proxy's value event run after its lock is released
// (the lock only decides what to deliver), so they may read the proxy, switch its updates or
// change the skin model whose proxy list lock a switch of the proxies holds while taking it.
template <class T, class TInfo>
class TConstCaptureObjectTimerProxy
    : public virtual TIConstCaptureObjectTimerProxy<TIConstCaptureObject<T, TInfo>> {
public:
    using Source = TIConstCaptureObjectFactory<T, TInfo>;

    // Reports the source's gesture state at once (a gesture in progress announces no begin) and
    // notifies nothing until the first tick.
    TConstCaptureObjectTimerProxy(const Source* source, System::ITimerProvider* timers);
    ~TConstCaptureObjectTimerProxy() override;

    TConstCaptureObjectTimerProxy(const TConstCaptureObjectTimerProxy&) = delete;
    TConstCaptureObjectTimerProxy& operator=(const TConstCaptureObjectTimerProxy&) = delete;

    // The timer's step; does nothing while paused.
    virtual void OnTimer();

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    // The copy, taken from the source first when there is none since the last change.
    T GetValue() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override { return m_capturing.load(); }
    const TInfo& GetInfo() const override { return m_source->GetInfo(); }
    const TInfo& GetInfo() override { return m_source->GetInfo(); }
    // The source's text of the proxy's copy.
    char* GetValueAsText() const override { return m_source->GetValueText(GetValue()); }

    // Drops the copy and notifies when the source announced a change (and updates are on).
    void UpdateValue() override;
    // While off, changes stay pending for the first update after switching on; gestures are
    // still delivered.
    void SetUpdateEnabled(bool enabled) override;
    // Stops the timer and detaches from the source; a proxy whose copy was never taken is not
    // to be read afterwards.
    void DisconnectSource() override;

    // Replaces the timer, even with the same period. A period of 0 or below is refused: the
    // proxy keeps its timer and period.
    void SetRefreshTime(int ms) override { m_timer.SetPeriod(ms); }
    int GetRefreshTime() const override { return m_timer.GetPeriod(); }

    // A paused proxy delivers nothing on its ticks; what happened meanwhile comes with the first
    // tick after resuming.
    bool IsPaused() const { return m_timer.IsPaused(); }
    // Returns the new running state.
    bool SetPaused(bool paused) { return m_timer.SetPaused(paused); }

protected:
    using Copy = TTimerProxyCopy<T, TInfo>;

    // Takes a new copy from the source after a write of this thread, dropping the announcement
    // of that write first (a change of another thread made meanwhile stays announced), then
    // notifies the proxy's listeners.
    void RefreshAfterWrite();

    mutable Core::CEventProvider m_valueChanged;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_sourceCapturing{false};
    mutable Copy m_copy;
    const Source* m_source;
    // Set by DisconnectSource: the source is not reached any more.
    bool m_sourceGone = false;

private:
    // The source's listeners, on its notifying thread.
    void OnSourceValueChanged() { m_pending.store(true, std::memory_order_release); }
    void OnSourceBeginCapture() { m_sourceCapturing.store(true, std::memory_order_release); }
    void OnSourceEndCapture() { m_sourceCapturing.store(false, std::memory_order_release); }

    Core::ICommand* m_valueListener = nullptr;
    Core::ICommand* m_beginListener = nullptr;
    Core::ICommand* m_endListener = nullptr;
    System::CCriticalSection m_lock;
    std::atomic<bool> m_updatesEnabled{true};
    // Last: the first member to go, so no tick reaches the others while they do.
    System::TRefreshTimer<TConstCaptureObjectTimerProxy> m_timer;
};

// The writable form (a plug-in input): writes and gestures go to the source at once on the
// calling thread, and the proxy's listeners hear of them at once; the source's echo of a write
// is not delivered again by the next tick.
template <class T, class TInfo>
class TCaptureObjectTimerProxy
    : public TConstCaptureObjectTimerProxy<T, TInfo>,
      public virtual TICaptureObjectTimerProxy<TIConstCaptureObject<T, TInfo>,
                                               TICaptureObject<T, TInfo>> {
public:
    using Source = TICaptureObjectFactory<T, TInfo>;

    TCaptureObjectTimerProxy(Source* source, System::ITimerProvider* timers);

    T GetValue() const override { return TConstCaptureObjectTimerProxy<T, TInfo>::GetValue(); }
    // The copy then holds what the source stored.
    void SetValue(T value) override;
    void BeginCapture() override;
    void EndCapture() override;
    // The source reads the text (the object kinds ignore it); notifies as SetValue does.
    void SetValueFromText(const char* text) override;

private:
    Source* m_writable;
};

// The four kinds, compiled once.
using CConstCaptureStringTimerProxy =
    TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
using CCaptureStringTimerProxy = TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
using CConstCaptureCurveTimerProxy =
    TConstCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
using CCaptureCurveTimerProxy =
    TCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
using CConstCaptureSurfaceTimerProxy =
    TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using CCaptureSurfaceTimerProxy =
    TCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using CConstCaptureCustomPropertyTimerProxy =
    TConstCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                  Objects::IConstCustomPropertyInfo>;
using CCaptureCustomPropertyTimerProxy =
    TCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                             Objects::IConstCustomPropertyInfo>;

extern template class TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
extern template class TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
extern template class TConstCaptureObjectTimerProxy<const Math::IFunction&,
                                                    Objects::IConstCurveInfo>;
extern template class TCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
extern template class TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&,
                                                    Objects::IConstSurfaceInfo>;
extern template class TCaptureObjectTimerProxy<const Math::IBinaryFunction&,
                                               Objects::IConstSurfaceInfo>;
extern template class TConstCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                                    Objects::IConstCustomPropertyInfo>;
extern template class TCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                               Objects::IConstCustomPropertyInfo>;

} // namespace Tovik::DataModel
