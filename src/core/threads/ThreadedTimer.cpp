/*
 * Feeds a timer layer that hands commands to another thread from a message loop: timers are
 * registered through the layer, and the enabled state starts or stops the loop beneath it.
 */
#include "core/threads/ThreadedTimer.h"

namespace Tovik::System {

CThreadedTimer::CThreadedTimer(IThreadInvoker* invoker, bool enabled)
    : m_timers(static_cast<ITimerProvider*>(&m_loop), invoker)
    , m_enabled(enabled) {
    if (enabled)
        m_loop.Start(-1.0f);
}

CThreadedTimer::~CThreadedTimer() {
    // No tick may reach the timer adapters once they are freed (before the loop itself goes).
    m_loop.Stop();
}

void CThreadedTimer::AddTimer(int periodMs, Tovik::Core::ICommand* command) {
    m_timers.AddTimer(periodMs, command);
}

void CThreadedTimer::RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) {
    m_timers.RemoveTimer(command, deleteCommand);
}

void CThreadedTimer::SetEnabled(bool enabled) {
    if (m_enabled.load(std::memory_order_acquire) == enabled)
        return;
    // The flag changes before the loop does and the event fires last, so a listener reading the
    // state finds the new value.
    m_enabled.store(enabled, std::memory_order_release);
    if (!enabled)
        m_loop.Stop();
    else if (!m_loop.IsRunning())
        m_loop.Start(-1.0f);
    m_enabledChanged.Notify();
}

} // namespace Tovik::System
