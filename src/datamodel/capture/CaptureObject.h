#pragma once

#include "core/EventProvider.h"
#include "core/ScopedLock.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Value.h"

namespace Tovik::DataModel {

// A live model value: a value holder, the description of the value, a gesture state and an
// optional lock, answering TICaptureObject of its kind. TInfo is the description interface (it
// fixes the value type and the equality policy, see CaptureKinds.h), TInfoClass the description
// class held by value, TEvent the event source of the value and of both gesture events
// (Tovik::System::CMTEventProvider for the thread-safe objects).
//
// Ownership: the object owns its description, its value (an owned clone for the object kinds)
// and its events; never its listeners (their registrants remove them first) nor its lock.
// Threads: without a lock, one thread at a time. With a lock, SetValue, ForceValue, BeginCapture
// and EndCapture run entirely under it, listeners included; GetValue, IsCapturing, GetInfo and
// the event getters do not take it. Listeners that write back into the object need a re-entrant
// lock. Not for the audio thread unless the lock is never contended and T is a number.
template <class TInfo, class TInfoClass, class TEvent = Core::CEventProvider>
class TCaptureObject : public virtual TICaptureObject<typename TCaptureKind<TInfo>::Value, TInfo> {
public:
    using Kind = TCaptureKind<TInfo>;
    using T = typename Kind::Value;
    using Holder = Core::TValue<T, TEvent, typename Kind::Equals>;

    // Starts at the description's default (a copy for the object kinds), not capturing.
    explicit TCaptureObject(Core::ILock* lock = nullptr)
        : m_lock(lock) {
        m_value.SetValue(m_info.GetDefault());
    }
    ~TCaptureObject() override { m_lock = nullptr; }

    TCaptureObject(const TCaptureObject&) = delete;
    TCaptureObject& operator=(const TCaptureObject&) = delete;

    // Stores the value as given, bypassing the store step (a parameter is not clipped).
    virtual void ForceValue(T value) {
        System::CScopedOptionalLock guard(m_lock);
        m_value.SetValue(value);
    }
    virtual T GetStoredValue() const { return m_value.GetValue(); }

    Core::IEventProvider& GetValueChangedEvent() const override {
        return m_value.GetValueChangedEvent();
    }
    T GetValue() const override { return GetStoredValue(); }
    void SetValue(T value) override {
        System::CScopedOptionalLock guard(m_lock);
        StoreValue(value);
    }

    const TInfo& GetInfo() const override { return m_info; }
    const TInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override { return Kind::ValueToText(GetValue(), m_info); }
    void SetValueFromText(const char* text) override { Kind::SetValueFromText(*this, text); }

    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }
    void BeginCapture() override {
        System::CScopedOptionalLock guard(m_lock);
        m_capture.Begin();
    }
    void EndCapture() override {
        System::CScopedOptionalLock guard(m_lock);
        m_capture.End();
    }

    // The description, configured in place by the object's creator (name, range, unit,
    // converters, default). Changing it never touches the stored value.
    TInfoClass m_info;

protected:
    // The store step of SetValue, run under the lock; concrete classes filter or transform here.
    virtual void StoreValue(T value) { m_value.SetValue(value); }

    // For objects whose value or gesture follows other objects: announce a change made inside
    // the held value, or a gesture of those objects, without storing anything or touching the
    // object's own gesture flag.
    void NotifyValueChanged() { m_value.NotifyValueChanged(); }
    void NotifyBeginCapture() { m_capture.NotifyBegin(); }
    void NotifyEndCapture() { m_capture.NotifyEnd(); }

    Holder m_value;

private:
    Core::TCaptureState<TEvent> m_capture;
    Core::ILock* m_lock;
};

} // namespace Tovik::DataModel
