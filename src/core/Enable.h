#pragma once

#include "core/EventProvider.h"

namespace Tovik::Core {

// Read-only view of an on/off state that others can watch. The event fires on the thread that
// changes the state, once per actual change. Which thread may ask depends on the implementation.
class IConstEnable {
public:
    virtual bool IsEnabled() const = 0;
    // Listeners may be added through a read-only view, hence the non-const event.
    virtual IEventProvider& GetEnabledChangedEvent() const = 0;
    virtual ~IConstEnable() = default;
};

// An on/off state that can be switched. Switching to the current value changes nothing and
// fires nothing.
class IEnable : public virtual IConstEnable {
public:
    virtual void SetEnabled(bool enabled) = 0;
};

// An on/off flag with its change event, as a member of objects that can be disabled (controls,
// actions). One thread at a time; listeners run on the switching thread after the flag changed.
class CEnable : public virtual IEnable {
public:
    explicit CEnable(bool enabled = true)
        : m_enabled(enabled) {}

    bool IsEnabled() const override { return m_enabled; }
    IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        m_enabledChanged.Notify();
    }

private:
    bool m_enabled;
    mutable CEventProvider m_enabledChanged;
};

} // namespace Tovik::Core
