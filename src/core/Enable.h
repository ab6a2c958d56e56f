#pragma once

namespace Tovik::Core {

class IEventProvider;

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

} // namespace Tovik::Core
