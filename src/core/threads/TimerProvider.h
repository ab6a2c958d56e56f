#pragma once

namespace Tovik::Core {
class ICommand;
}

namespace Tovik::System {

// Periodic timers keyed by their command: from AddTimer on, the command runs every period on the
// provider's thread until RemoveTimer. The provider never owns a command unless RemoveTimer is
// asked to delete it. Which threads may call depends on the implementation.
class ITimerProvider {
public:
    virtual void AddTimer(int periodMs, Tovik::Core::ICommand* command) = 0;
    virtual void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) = 0;
    virtual ~ITimerProvider() = default;
};

// Periodic timers with a fractional period in milliseconds.
class IPreciseTimerProvider {
public:
    virtual bool AddPreciseTimer(double periodMs, Tovik::Core::ICommand* command) = 0;
    virtual void RemovePreciseTimer(Tovik::Core::ICommand* command, bool deleteCommand) = 0;
    virtual ~IPreciseTimerProvider() = default;
};

} // namespace Tovik::System
