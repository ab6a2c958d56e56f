#pragma once

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skin/reader/SkinParser.h"
#include "core/Command.h"
#include "core/Ownership.h"

#include <memory>
#include <utility>
#include <vector>

// The small adapters through which the model loader joins objects: handing a helper object to
// the skin model for destruction, commands bound to a member and a stored argument, element
// handlers registered with the skin reader, and the owned command lists of a build.

namespace Tovik::AppEngine {

// Hands object to the model, which deletes it (through T's destructor) when it is cleared or
// destroyed, after every object it received later. A null object is allowed.
template <class T>
void AddOwnedObject(ISkinModel& model, T* object) {
    model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<T>(object));
}

// A new command (the caller owns it) that calls target's member with the stored argument; with
// argumentOwned 1 a pointer argument is deleted with the command.
template <class C, class A>
Core::ICommand* CreateArgCommandWrapper(C* target, void (C::*method)(A), A argument,
                                        int argumentOwned) {
    return new Core::TArgCommandWrapper<Core::TArgCommand<C, A>>(target, method, argument,
                                                                 argumentOwned);
}

// A new command (the caller owns it) that calls target's member.
template <class C>
Core::ICommand* CreateMemberCommand(C* target, void (C::*method)()) {
    return new Core::TCommand<C>(target, method);
}

// Registers factory's member as the begin (or end) handler of the tag; the reader owns the
// command and replaces any handler registered for the tag before.
template <class C>
void RegisterTagHandler(CSkinParser& reader, const char* tag, C* factory,
                        bool (C::*method)(const Containers::IConstNamedAttributes&)) {
    reader.RegisterBeginElementHandler(
        tag, new Core::TArgReturnCommand<C, bool, const Containers::IConstNamedAttributes&>(
                 factory, method));
}

template <class C>
void RegisterTagHandler(CSkinParser& reader, const char* tag, C* factory, bool (C::*method)()) {
    reader.RegisterEndElementHandler(tag, new Core::TReturnCommand<C, bool>(factory, method));
}

// An owned list of deferred commands.
template <class TCommand>
using TCommandList = std::vector<std::unique_ptr<TCommand>>;

// Deletes every command in list order and empties the list. The list is emptied first, so a
// destructor that reaches the loader again finds no half-deleted list.
template <class TCommand>
void ClearCommands(TCommandList<TCommand>& list) {
    TCommandList<TCommand> taken = std::exchange(list, {});
    for (auto& command : taken)
        command.reset();
}

// Runs every command of the list once, in list order, then deletes them all: a failing command
// does not stop the others. The list is taken before the first command runs, so a command that
// re-enters the loader finds the list empty (commands queued meanwhile wait for the next run).
// Returns whether every command succeeded. An alive flag (may be null) that falls during a
// command stops the run there (what the others would reach went with it): they are deleted
// unrun, and the result is false.
inline bool RunCommands(TCommandList<Core::TIReturnCommand<bool>>& list,
                        const bool* alive = nullptr) {
    TCommandList<Core::TIReturnCommand<bool>> taken = std::exchange(list, {});
    bool result = true;
    for (auto& command : taken) {
        if (alive && !*alive)
            break;
        result = command->Execute() && result;
    }
    for (auto& command : taken)
        command.reset();
    return result && (!alive || *alive);
}

inline void RunCommands(TCommandList<Core::ICommand>& list, const bool* alive = nullptr) {
    TCommandList<Core::ICommand> taken = std::exchange(list, {});
    for (auto& command : taken) {
        if (alive && !*alive)
            break;
        command->Execute();
    }
    for (auto& command : taken)
        command.reset();
}

} // namespace Tovik::AppEngine
