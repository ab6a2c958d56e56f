#pragma once

namespace Tovik::Core {
class ICommand;
}

namespace Tovik::System {

// Runs commands on one particular thread (a message loop, a window's thread). Implementations say
// which threads may call them; most accept calls from any thread.
//
// deleteAfter hands the command over: the invoker deletes it once it has run. Unless the
// implementation says otherwise, a refused call (false) has neither run nor deleted the command,
// which then still belongs to the caller.
class IThreadInvoker {
public:
    // Runs the command on the invoker's thread and returns after it has run (at once when called
    // on that thread).
    virtual bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) = 0;
    // Queues the command for the invoker's thread and returns at once. Commands queued from one
    // thread run in the order queued; the same command may be queued again while pending when
    // it is not handed over.
    virtual bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) = 0;
    // True when the calling thread is the invoker's thread.
    virtual bool IsInvokerThread() const = 0;
    virtual ~IThreadInvoker() = default;
};

} // namespace Tovik::System
