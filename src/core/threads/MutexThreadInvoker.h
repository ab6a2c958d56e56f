#pragma once

#include "core/CriticalSection.h"
#include "core/threads/ThreadInvoker.h"

namespace Tovik::System {

// An invoker for objects without a thread of their own: it runs every command at once, on the
// calling thread, under its lock, so the commands that go through it never overlap. Both
// invocation forms return after the command ran; every thread counts as the invoker's thread.
//
// Any thread may call it (the lock is re-entrant, so a command may invoke again). It blocks while
// another thread's command runs: not for the audio thread. A handed-over command is deleted after
// the lock is released.
class CMutexThreadInvoker : public virtual IThreadInvoker {
public:
    CMutexThreadInvoker() = default;
    ~CMutexThreadInvoker() override = default;

    CMutexThreadInvoker(const CMutexThreadInvoker&) = delete;
    CMutexThreadInvoker& operator=(const CMutexThreadInvoker&) = delete;

    // False only for a null command.
    bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    bool IsInvokerThread() const override { return true; }

    // The lock under which the commands run, for objects that share it with the invoker (so
    // that their own changes and the invoked commands never overlap).
    Tovik::Core::ILock& GetLock() const { return m_lock; }

private:
    mutable CCriticalSection m_lock;
};

} // namespace Tovik::System
