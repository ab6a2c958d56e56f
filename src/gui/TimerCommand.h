#pragma once

#include "core/Command.h"
#include "core/threads/TimerProvider.h"

namespace Tovik::GUI {

// Runs a member function of a widget control every periodMs on the provider's thread, for
// delays such as ending a mouse-wheel gesture once the wheel has stopped.
//
// Returns the registered command, or null (and registers nothing) when there is no provider,
// object or member function. The caller owns the command and ends the timer with
// RemoveTimer(command, true), which also deletes it; the object must outlive the timer.
// Call it on the thread that may add timers to the provider.
template <class C>
Core::ICommand* AddTimerCommand(System::ITimerProvider* provider, int periodMs, C* object,
                                void (C::*method)()) {
    if (!provider || !object || !method)
        return nullptr;
    Core::ICommand* command = new Core::TCommand<C>(object, method);
    provider->AddTimer(periodMs, command);
    return command;
}

} // namespace Tovik::GUI
