#pragma once

#include "core/Command.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "core/RefreshTime.h"

namespace Tovik::System {
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::AppEngine {

// A skin's TIMER: while enabled, its tick event fires every refresh time (milliseconds) on the
// timer provider's thread. A period of 0 keeps an enabled timer idle (nothing is registered) and
// a new period takes effect at once. Periods are clamped to 0..kMaxRefreshTime, so a negative
// or non-finite value written through a link or a script never turns into a huge unsigned
// period.
//
// Ownership: the provider is borrowed and must outlive the timer; destroying a running timer
// unregisters it without announcing the stop. Threads: the provider's thread only.
class CAppEngineTimer : public virtual Core::IRefreshTime,
                        public virtual Core::IEnable,
                        public virtual Core::ICommand {
public:
    static constexpr int kMaxRefreshTime = 1000000;

    explicit CAppEngineTimer(System::ITimerProvider* timers);
    ~CAppEngineTimer() override;

    CAppEngineTimer(const CAppEngineTimer&) = delete;
    CAppEngineTimer& operator=(const CAppEngineTimer&) = delete;

    virtual Core::IEventProvider& GetTickEvent() { return m_tick; }

    void SetRefreshTime(int ms) override;
    int GetRefreshTime() const override { return static_cast<int>(m_refreshTime); }
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;
    // One period elapsed: notifies the tick event.
    void Execute() override { m_tick.Notify(); }
    // Unregisters without announcing the stop and never registers again: the timer of a skin
    // unloaded during one of its own script runs lives on until the run has returned, possibly
    // longer than its provider (the skin widget that owned it destroyed meanwhile).
    void ReleaseProvider();

private:
    void Register();
    void Unregister();

    mutable Core::CEventProvider m_enabledChanged;
    Core::CEventProvider m_tick;
    System::ITimerProvider* m_timers;
    unsigned int m_refreshTime = 0;
    bool m_enabled = false;
    bool m_registered = false;
};

} // namespace Tovik::AppEngine
