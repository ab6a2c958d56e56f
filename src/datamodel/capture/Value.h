#pragma once

#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/MTEventProvider.h"
#include "core/Ownership.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/ValueEquality.h"
#include "datamodel/capture/ValueInterfaces.h"

#include <atomic>
#include <cassert>
#include <memory>

namespace Tovik::Core {

// What guards the stored text or object of a holder against readers on other threads: nothing
// for single-thread holders, a critical section where the event is thread-safe. The guard is
// held only while the held pointer is replaced and while a reader copies the value, never while
// listeners run, so it nests inside every other lock of a capture object.
struct CNoValueGuard {
    void Lock() {}
    void Unlock() {}
};

template <class TEvent>
struct TValueGuard {
    using Type = CNoValueGuard;
};

template <>
struct TValueGuard<Tovik::System::CMTEventProvider> {
    using Type = Tovik::System::CCriticalSection;
};

template <class TGuard>
class TValueGuardScope {
public:
    explicit TValueGuardScope(TGuard& guard)
        : m_guard(guard) {
        m_guard.Lock();
    }
    ~TValueGuardScope() { m_guard.Unlock(); }
    TValueGuardScope(const TValueGuardScope&) = delete;
    TValueGuardScope& operator=(const TValueGuardScope&) = delete;

private:
    TGuard& m_guard;
};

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
// Writers are not serialised here: one thread writes at a time (the capture object that owns the
// holder serialises them with its lock, if any). Readers on other threads are safe as each form
// says: a scalar is stored atomically; a text or an object held by a thread-safe holder (TEvent
// CMTEventProvider) is read there through GetValueCopy, a snapshot taken under the holder's guard,
// because the pointer that GetValue hands out is freed by the next change. Not for the audio
// thread when T is a text or an object (storing allocates). Never copied.
//
// This primary template serves scalars and enumerations: before the first SetValue it reads as
// a value-initialised T (zero) and the first SetValue always stores and notifies. The value is
// an atomic (plain loads and stores on the usual machines), so any thread may read it while
// another writes.
template <class T, class TEvent = CEventProvider, class TEquals = DefaultEqualFunctor<T>>
class TValue : public virtual TIValue<T> {
public:
    TValue() = default;
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    virtual bool IsEqual(T value) const {
        return TEquals()(m_value.load(std::memory_order_relaxed), value);
    }

    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    T GetValue() const override { return m_value.load(std::memory_order_acquire); }

    void SetValue(T value) override {
        if (m_hasValue && IsEqual(value))
            return;
        m_value.store(value, std::memory_order_release);
        m_hasValue = true;
        m_event.Notify();
    }

    // Announces a change that the owner made itself.
    void NotifyValueChanged() { m_event.Notify(); }

private:
    std::atomic<T> m_value{};
    bool m_hasValue = false; // the writing thread's own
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
        Install(StringUtils::Duplicate(value));
    }

    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    // The held text itself: valid until the next change, so for the writing thread (and its
    // listeners) only.
    const char* GetValue() const override { return m_text; }
    // A copy of the held text that stays the caller's (null for a null value): how other threads
    // read a thread-safe holder.
    std::unique_ptr<char[]> GetValueCopy() const {
        TValueGuardScope scope(m_guard);
        return std::unique_ptr<char[]>(StringUtils::Duplicate(m_text));
    }

    void SetValue(const char* value) override {
        if (IsEqual(value))
            return;
        SetValueWithoutNotification(value);
        m_event.Notify();
    }
    // Takes over a new[] text (null included) instead of copying it; otherwise as SetValue: a
    // text equal to the held one is freed and changes nothing.
    void TakeValue(char* value) {
        if (IsEqual(value)) {
            delete[] value;
            return;
        }
        Install(value);
        m_event.Notify();
    }

    void NotifyValueChanged() { m_event.Notify(); }

private:
    void Install(char* text) {
        char* old = nullptr;
        {
            TValueGuardScope scope(m_guard);
            old = m_owned ? m_text : nullptr;
            m_text = text;
            m_owned = 1;
        }
        delete[] old;
    }
    void Release() {
        if (m_owned)
            delete[] m_text;
        m_text = nullptr;
    }

    char* m_text = nullptr;
    int m_owned = 0;
    mutable TEvent m_event;
    mutable typename TValueGuard<TEvent>::Type m_guard;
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
    // The held object itself: valid until the next change, so for the writing thread (and its
    // listeners) only.
    const V& GetValue() const override {
        assert(m_object.Get() && "an object holder is read before a value was installed");
        return *m_object.Get();
    }
    // A clone of the held object that stays the caller's (null while nothing is held): how other
    // threads read a thread-safe holder.
    std::unique_ptr<V> GetValueCopy() const {
        TValueGuardScope scope(m_guard);
        const V* held = m_object.Get();
        return std::unique_ptr<V>(held ? held->Clone() : nullptr);
    }

    void SetValue(const V& value) override {
        if (IsEqual(value))
            return;
        // Clone before anything is deleted: the value may live inside the held object.
        Install(value.Clone(), true);
        m_event.Notify();
    }

    // Installs the object itself, without cloning. Re-installing the held pointer changes only
    // the ownership flag and fires nothing; null empties the holder.
    void SetValue(const V* value, bool owned) {
        const V* held = m_object.Get();
        const bool changed = value != held && !TEquals()(held, value);
        Install(value, owned);
        if (changed)
            m_event.Notify();
    }

    void NotifyValueChanged() { m_event.Notify(); }

private:
    void Install(const V* value, bool owned) {
        TValueGuardScope scope(m_guard);
        m_object.Set(value, owned);
    }

    TOwnershipWithClone<const V> m_object{nullptr, true};
    mutable TEvent m_event;
    mutable typename TValueGuard<TEvent>::Type m_guard;
};

} // namespace Tovik::Core
