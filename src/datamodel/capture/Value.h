#pragma once

#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/ValueEquality.h"
#include "datamodel/capture/ValueInterfaces.h"

#include <cassert>

namespace Tovik::Core {

// A value holder: one value with the event that fires when it changes. It is the innermost part
// of every capture object and the plain observable value of widgets and proxies.
//
// - TEvent is the event source held by value: CEventProvider for single-thread holders,
//   Tovik::System::CMTEventProvider where listeners are added from several threads.
// - TEquals decides whether a new value differs from the held one. SetValue stores and notifies
//   only on a difference; the listeners run on the setting thread, in registration order, after
//   the new value is stored, before SetValue returns. A listener may set the holder again or
//   remove itself (the re-entrancy rules are those of the event provider).
//
// The holder is not synchronised: with CMTEventProvider only the listener list is guarded; the
// value itself is guarded by the lock of the capture object that owns the holder. Not for the
// audio thread when T is a text or an object (storing allocates). Never copied.
//
// This primary template serves scalars and enumerations: before the first SetValue it reads as
// a value-initialised T (zero) and the first SetValue always stores and notifies.
template <class T, class TEvent = CEventProvider, class TEquals = DefaultEqualFunctor<T>>
class TValue : public virtual TIValue<T> {
public:
    TValue() = default;
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    virtual bool IsEqual(T value) const { return TEquals()(m_value, value); }

    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    T GetValue() const override { return m_value; }

    void SetValue(T value) override {
        if (m_hasValue && IsEqual(value))
            return;
        m_value = value;
        m_hasValue = true;
        m_event.Notify();
    }

    // Announces a change that the owner made itself.
    void NotifyValueChanged() { m_event.Notify(); }

private:
    T m_value{};
    bool m_hasValue = false;
    mutable TEvent m_event;
};

// The C-string holder. It always keeps its own array-new copy of the text; GetValue is null
// until a non-null text has been stored, and a null text can be stored again later.
template <class TEvent, class TEquals>
class TValue<const char*, TEvent, TEquals> : public virtual TIValue<const char*> {
public:
    TValue() = default;
    ~TValue() override { Release(); }
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    virtual bool IsEqual(const char* value) const { return TEquals()(m_text, value); }
    // Stores as SetValue does, without telling the listeners: the caller announces the change.
    virtual void SetValueWithoutNotification(const char* value) {
        // The copy is taken first: the new text may be the buffer held.
        char* copy = StringUtils::Duplicate(value);
        Release();
        m_text = copy;
        m_owned = 1;
    }

    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    const char* GetValue() const override { return m_text; }

    void SetValue(const char* value) override {
        if (IsEqual(value))
            return;
        SetValueWithoutNotification(value);
        m_event.Notify();
    }

    void NotifyValueChanged() { m_event.Notify(); }

private:
    void Release() {
        if (m_owned)
            delete[] m_text;
        m_text = nullptr;
    }

    char* m_text = nullptr;
    int m_owned = 0;
    mutable TEvent m_event;
};

// The holder of an object value (a curve, a surface, a property value): the held object is
// reached by reference and set by value, which stores a clone of it. The pointer form of
// SetValue installs an object itself with an ownership flag. An owned object is deleted when it
// is replaced by a different one or the holder goes; a borrowed one never is.
//
// GetValue needs an object held: the capture objects install one when they are built.
template <class V, class TEvent, class TEquals>
class TValue<const V&, TEvent, TEquals> : public virtual TIValue<const V&> {
public:
    TValue() = default;
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    virtual bool IsEqual(const V& value) const { return TEquals()(m_object.Get(), &value); }

    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    const V& GetValue() const override {
        assert(m_object.Get() && "an object holder is read before a value was installed");
        return *m_object.Get();
    }

    void SetValue(const V& value) override {
        if (IsEqual(value))
            return;
        // Clone before anything is deleted: the value may live inside the held object.
        m_object.Set(value.Clone(), true);
        m_event.Notify();
    }

    // Installs the object itself, without cloning. Re-installing the held pointer changes only
    // the ownership flag and fires nothing; null empties the holder.
    void SetValue(const V* value, bool owned) {
        const V* held = m_object.Get();
        const bool changed = value != held && !TEquals()(held, value);
        m_object.Set(value, owned);
        if (changed)
            m_event.Notify();
    }

    void NotifyValueChanged() { m_event.Notify(); }

private:
    TOwnershipWithClone<const V> m_object{nullptr, true};
    mutable TEvent m_event;
};

} // namespace Tovik::Core
