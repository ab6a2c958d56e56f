/*
 * Keeps a timer registered with its provider exactly while it is enabled, has a period above 0 and
 * still has a provider; setters change the state, then call Register or Unregister, which
 * m_registered makes harmless to repeat.
 */
#include "appengine/skin/model/AppEngineTimer.h"

#include "core/threads/TimerProvider.h"

#include <algorithm>

namespace Tovik::AppEngine {

CAppEngineTimer::CAppEngineTimer(System::ITimerProvider* timers)
    : m_timers(timers) {}

CAppEngineTimer::~CAppEngineTimer() {
    m_enabledChanged.EnableNotifications(false);
    m_enabled = false;
    Unregister();
}

void CAppEngineTimer::Register() {
    if (m_timers && m_enabled && m_refreshTime > 0 && !m_registered) {
        m_timers->AddTimer(static_cast<int>(m_refreshTime), this);
        m_registered = true;
    }
}

void CAppEngineTimer::Unregister() {
    if (m_registered) {
        m_timers->RemoveTimer(this, false);
        m_registered = false;
    }
}

void CAppEngineTimer::ReleaseProvider() {
    Unregister();
    m_timers = nullptr;
}

void CAppEngineTimer::SetRefreshTime(int ms) {
    // A period of -5 becomes 0 and one of 2000000 becomes 1000000.
    const auto period = static_cast<unsigned int>(std::clamp(ms, 0, kMaxRefreshTime));
    if (period == m_refreshTime)
        return;
    m_refreshTime = period;
    // Register does nothing while m_registered is set, so the old registration has to go first.
    Unregister();
    Register();
}

void CAppEngineTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        Register();
    else
        Unregister();
    m_enabledChanged.Notify();
}

} // namespace Tovik::AppEngine
