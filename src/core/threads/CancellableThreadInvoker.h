#pragma once

#include "core/threads/ThreadInvoker.h"

#include <atomic>
#include <list>
#include <memory>

namespace Tovik::System {

// Forwards asynchronous commands to a wrapped invoker while keeping track of those not yet
// delivered, so that their owner can run them at once and cancel their delivery before it goes
// away: SetAccepting(false), then FlushPending, then destroy.
//
// Every command runs exactly once: whichever of the delivery and FlushPending claims it first
// (under the lock) runs it; the other does nothing but free it. Delivered commands run on the
// wrapped invoker's thread without the lock; FlushPending runs them on the calling thread while
// holding it. Any thread may call; not for the audio thread (locks, allocates). Commands still
// pending when the invoker is destroyed are delivered and run as usual.
class CCancellableThreadInvoker : public virtual IThreadInvoker {
public:
    class CCancellableCommand;
    struct CShared;

    explicit CCancellableThreadInvoker(IThreadInvoker* invoker);
    ~CCancellableThreadInvoker() override;

    CCancellableThreadInvoker(const CCancellableThreadInvoker&) = delete;
    CCancellableThreadInvoker& operator=(const CCancellableThreadInvoker&) = delete;

    // Passed straight to the wrapped invoker (not tracked).
    bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    // Tracks and forwards the command. False (neither run nor deleted) when not accepting, for a
    // null command, or when the wrapped invoker refuses it.
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    bool IsInvokerThread() const override;

    void SetAccepting(bool accepting);
    // Runs every command not yet delivered, in order, on the calling thread, and cancels its
    // delivery.
    void FlushPending();
    // Forgets a pending command (its delivery still runs it); nothing for null or unknown ones.
    void RemoveCommand(CCancellableCommand* command);

    // Commands queued and not yet run.
    int GetPendingCount() const;

private:
    IThreadInvoker* m_invoker;
    std::shared_ptr<CShared> m_shared; // the lock, shared with the commands it guards
    std::list<CCancellableCommand*> m_pending;
    std::atomic<bool> m_accepting{true};
};

} // namespace Tovik::System
