#pragma once

namespace Tovik::Core {

class IEventProvider;

// Something whose value others can watch. The event fires after a change has been stored, on the
// thread that made the change; listeners are commands that their registrant owns and removes.
// Listeners may be added through a read-only view, hence the non-const event of a const call.
class IValueChangedEventProvider {
public:
    virtual IEventProvider& GetValueChangedEvent() const = 0;
    virtual ~IValueChangedEventProvider() = default;
};

// Read-only view of an observable value of type T. Which threads may read depends on the
// implementation.
template <class T>
class TIConstValue : public virtual IValueChangedEventProvider {
public:
    virtual T GetValue() const = 0;
};

// An observable value that can be written. Implementations decide what counts as a change; the
// value-changed event fires only for those.
template <class T>
class TIValue : public virtual TIConstValue<T> {
public:
    virtual void SetValue(T value) = 0;
};

} // namespace Tovik::Core
