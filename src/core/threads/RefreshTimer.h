#pragma once

#include "core/Command.h"
#include "core/threads/TimerProvider.h"

#include <atomic>

namespace Tovik::System {

// The periodic step of an object that shows on a timer provider's thread what another thread
// changes (the timer proxies): the owner's tick method runs every period, 50 ms at first, from
// construction to destruction, unless paused. Periods come from skin documents: a period of 0
// would run on every pass of a message loop, and a negative one must never become a huge unsigned
// period, so both are refused.
//
// Ownership: the provider is borrowed and outlives the timer; the timer's command is the
// provider's to run and the timer's to delete. Threads: the provider's.
template <class T>
class TRefreshTimer {
public:
    using Tick = void (T::*)();
    static constexpr int kDefaultPeriodMs = 50;

    TRefreshTimer(ITimerProvider* timers, T* owner, Tick tick)
        : m_timers(timers)
        , m_owner(owner)
        , m_tick(tick) {
        Add(kDefaultPeriodMs);
    }
    ~TRefreshTimer() { Stop(); }

    TRefreshTimer(const TRefreshTimer&) = delete;
    TRefreshTimer& operator=(const TRefreshTimer&) = delete;

    // Replaces the timer, even with the same period; false when the period is refused (the timer
    // and its period stay).
    bool SetPeriod(int ms) {
        if (ms <= 0 || m_timers == nullptr)
            return false;
        m_timers->RemoveTimer(m_command, true);
        Add(ms);
        return true;
    }
    int GetPeriod() const { return m_periodMs; }

    // The owner's tick asks first: a paused owner delivers nothing on its ticks, and what happened
    // meanwhile comes with the first tick after resuming.
    bool IsPaused() const { return m_paused.load(); }
    // Returns the new running state.
    bool SetPaused(bool paused) {
        m_paused.store(paused);
        return !paused;
    }

    // Takes the timer off the provider for good, before the provider goes: no tick comes any more,
    // and later periods are refused.
    void Stop() {
        if (m_timers != nullptr)
            m_timers->RemoveTimer(m_command, true);
        m_timers = nullptr;
    }

private:
    void Add(int ms) {
        m_command = new Core::TCommand<T>(m_owner, m_tick);
        m_timers->AddTimer(ms, m_command);
        m_periodMs = ms;
    }

    ITimerProvider* m_timers;
    T* m_owner;
    Tick m_tick;
    Core::ICommand* m_command = nullptr;
    int m_periodMs = kDefaultPeriodMs;
    std::atomic<bool> m_paused{false};
};

} // namespace Tovik::System
