#pragma once

#include "core/Enable.h"
#include "core/MTEventProvider.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/TimerWithThreadSynchronization.h"

#include <atomic>

namespace Tovik::System {

// A timer provider with its own message-loop thread for precise ticks, whose commands run on the
// thread of a given invoker (typically the GUI thread), without piling up invocations while that
// thread is busy. Enabled, its loop thread runs; disabled, no thread runs and the timers wait,
// still registered, to tick again when it is enabled.
//
// AddTimer, RemoveTimer, SetEnabled and destruction happen on the invoker's thread; the enabled
// state may be read and the event watched from any thread. Destruction stops the loop thread
// before the timers go.
class CThreadedTimer : public virtual ITimerProvider, public virtual Tovik::Core::IEnable {
public:
    CThreadedTimer(IThreadInvoker* invoker, bool enabled);
    ~CThreadedTimer() override;

    CThreadedTimer(const CThreadedTimer&) = delete;
    CThreadedTimer& operator=(const CThreadedTimer&) = delete;

    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override;
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override;

    bool IsEnabled() const override { return m_enabled.load(std::memory_order_acquire); }
    Tovik::Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enabledChanged;
    }
    // Starts or stops the loop thread, then fires the enabled-changed event; nothing when
    // unchanged.
    void SetEnabled(bool enabled) override;

private:
    CMessageLoop m_loop;
    CTimerWithThreadSynchronization m_timers;
    std::atomic<bool> m_enabled;
    mutable CMTEventProvider m_enabledChanged;
};

} // namespace Tovik::System
