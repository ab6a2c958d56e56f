#pragma once

#include "system/Clock.h"

namespace Tovik::System {

// A stopwatch on the performance counter (the process clock, see system/Clock.h), in counter
// ticks. Every reading subtracts the cost of one counter read, measured at construction, so a
// fresh watch reads 0.
//
// No lock: a watch belongs to one thread at a time. Reading it costs one clock read and never
// blocks or allocates, so it is safe on the audio thread. A watch keeps the clock that was in use
// when it was built.
class CPreciseCPUWatch {
public:
    CPreciseCPUWatch() noexcept
        : m_clock(&GetClock())
        , m_frequency(m_clock->GetFrequency())
        , m_frequencyValid(m_frequency > 0 ? 1 : 0) {
        // The cheapest of a few reads: one read that met a preemption would otherwise be taken
        // as the overhead and swallow every short measurement after it.
        for (int i = 0; i < kOverheadSamples; ++i) {
            const long long first = m_clock->GetCounter();
            const long long cost = m_clock->GetCounter() - first;
            if (i == 0 || cost < m_overhead)
                m_overhead = cost;
        }
        m_stop = m_overhead;
    }
    virtual ~CPreciseCPUWatch() = default;

    // Starts from now; starting again restarts, nothing accumulates.
    void Start() noexcept {
        m_running = true;
        m_start = m_clock->GetCounter();
    }

    // Freezes the reading; does nothing when not running.
    void Stop() noexcept {
        if (m_running) {
            m_stop = m_clock->GetCounter();
            m_running = false;
        }
    }

    // Stops and reads 0 from now on, until the next Start.
    void Reset() noexcept {
        m_running = false;
        m_start = m_clock->GetCounter();
        m_stop = m_start + m_overhead;
    }

    bool IsRunning() const noexcept { return m_running; }

    long long GetElapsedTicks() const noexcept {
        const long long end = m_running ? m_clock->GetCounter() : m_stop;
        const long long elapsed = end - m_overhead - m_start;
        return elapsed > 0 ? elapsed : 0;
    }

    double GetElapsedMs() const noexcept {
        if (!m_frequencyValid)
            return 0.0;
        const long long ticks = GetElapsedTicks();
        constexpr long long kExactLimit = 9223372036854775807LL / 1000;
        if (ticks > kExactLimit) // the integer product would overflow
            return static_cast<double>(ticks) * 1000.0 / static_cast<double>(m_frequency);
        return static_cast<double>(ticks * 1000) / static_cast<double>(m_frequency);
    }

    // Counter ticks per second.
    long long GetFrequency() const noexcept { return m_frequency; }

private:
    static constexpr int kOverheadSamples = 16;

    const IClock* m_clock;
    long long m_start = 0;
    long long m_stop = 0;
    bool m_running = false;
    long long m_frequency;
    int m_frequencyValid;
    long long m_overhead = 0;
};

} // namespace Tovik::System
