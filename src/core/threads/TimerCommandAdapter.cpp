/*
 * Turns bursts of Execute calls into single runs through an atomic flag that a periodic timer on
 * the provider tests and clears.
 */
#include "core/threads/TimerCommandAdapter.h"

namespace Tovik::System {

CTimerCommandAdapter::CTimerCommandAdapter(ITimerProvider* provider, Tovik::Core::ICommand* command,
                                           int owned)
    : m_provider(provider)
    , m_command(command, owned == 1) {
    SetRefreshTime(m_refreshTime);
}

CTimerCommandAdapter::~CTimerCommandAdapter() {
    if (m_provider && m_timerCommand)
        m_provider->RemoveTimer(m_timerCommand, true);
}

void CTimerCommandAdapter::ExecutePending() {
    // Clearing the flag before the run keeps a request made while the command executes; clearing
    // it afterwards would lose that request.
    if (m_enabled && m_pending.exchange(false, std::memory_order_acq_rel) && m_command.Get())
        m_command->Execute();
}

void CTimerCommandAdapter::Execute() {
    m_pending.store(true, std::memory_order_release);
}

void CTimerCommandAdapter::SetRefreshTime(int ms) {
    if (m_provider) {
        if (m_timerCommand)
            m_provider->RemoveTimer(m_timerCommand, true);
        // A new command is needed each time, because removing the old timer also deleted its
        // command.
        m_timerCommand = new Tovik::Core::TCommand<CTimerCommandAdapter>(
            this, &CTimerCommandAdapter::ExecutePending);
        m_provider->AddTimer(ms, m_timerCommand);
    }
    m_refreshTime = ms;
}

} // namespace Tovik::System
