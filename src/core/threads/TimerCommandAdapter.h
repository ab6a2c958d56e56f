#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "core/RefreshTime.h"
#include "core/threads/TimerProvider.h"

#include <atomic>

namespace Tovik::System {

// Coalesces requests to run a command into at most one run per timer period: executing the
// adapter only marks it pending; its own timer on the provider runs the wrapped command on the
// provider's thread when it finds it pending. Requests between two ticks lead to one run; a
// request during a run leads to one more run at the next tick.
//
// Execute may be called from any thread (it only sets an atomic flag, so it is safe on the audio
// thread). Construction, SetRefreshTime and destruction happen on the provider's thread. The
// provider must outlive the adapter; the wrapped command is deleted with the adapter when owned
// (flag 1).
class CTimerCommandAdapter : public virtual Tovik::Core::ICommand,
                             public virtual Tovik::Core::IRefreshTime {
public:
    CTimerCommandAdapter(ITimerProvider* provider, Tovik::Core::ICommand* command, int owned);
    ~CTimerCommandAdapter() override;

    CTimerCommandAdapter(const CTimerCommandAdapter&) = delete;
    CTimerCommandAdapter& operator=(const CTimerCommandAdapter&) = delete;

    // The timer's work: runs the wrapped command when a request is pending.
    virtual void ExecutePending();

    // Requests one run.
    void Execute() override;

    // Registers a new timer with this period (also when unchanged).
    void SetRefreshTime(int ms) override;
    int GetRefreshTime() const override { return m_refreshTime; }

private:
    std::atomic<bool> m_pending{false};
    ITimerProvider* m_provider;
    Tovik::Core::TOwnership<Tovik::Core::ICommand> m_command;
    Tovik::Core::ICommand* m_timerCommand = nullptr; // registered on the provider, deleted by it
    bool m_enabled = true;
    int m_refreshTime = 50;
};

} // namespace Tovik::System
