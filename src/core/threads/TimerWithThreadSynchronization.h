#pragma once

#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"

#include <atomic>
#include <memory>
#include <unordered_map>

namespace Tovik::System {

// A timer provider whose timers tick on one provider's thread while their commands run on another
// thread, through an invoker. A tick posts one invocation of the command; while that invocation
// is outstanding (the target thread is busy), further ticks are dropped, up to 16 in a row: the
// 17th posts another invocation regardless.
//
// AddTimer, RemoveTimer and destruction happen on the invoker's thread; ticks happen on the
// provider's thread and touch only their own timer, under its lock. An invocation delivered after
// its timer was removed, or after this object was destroyed, does nothing. The destructor frees
// the timers without unregistering them from the provider: the owner makes sure the provider does
// not tick them afterwards (for instance by stopping it first).
class CTimerWithThreadSynchronization : public virtual ITimerProvider {
public:
    CTimerWithThreadSynchronization(ITimerProvider* provider, IThreadInvoker* invoker);
    ~CTimerWithThreadSynchronization() override;

    CTimerWithThreadSynchronization(const CTimerWithThreadSynchronization&) = delete;
    CTimerWithThreadSynchronization& operator=(const CTimerWithThreadSynchronization&) = delete;

    // Adding a command again changes its period on the provider.
    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override;
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override;

    // One delivered invocation, on the invoker's thread: runs the command unless its timer is gone.
    void OnTimer(Tovik::Core::ICommand* command);

    class CThreadSyncCommandAdapter;
    // Shared with the posted invocations, which must not reach a destroyed object.
    using SelfRef = std::shared_ptr<std::atomic<CTimerWithThreadSynchronization*>>;

private:
    ITimerProvider* m_provider;
    IThreadInvoker* m_invoker;
    std::unordered_map<Tovik::Core::ICommand*, CThreadSyncCommandAdapter*> m_adapters;
    SelfRef m_self;
};

} // namespace Tovik::System
