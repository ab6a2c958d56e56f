#pragma once

namespace Tovik::System {

// The framework's performance counter: a monotonic tick count and its rate. Stopwatches, timer
// periods and loop waits are all measured on it, so a test can put a hand-driven clock in its
// place and make timing deterministic.
//
// Implementations are read from any thread at any time and must be thread-safe; the count never
// decreases and the frequency never changes while the clock is in use.
class IClock {
public:
    virtual long long GetCounter() const noexcept = 0;   // current tick count
    virtual long long GetFrequency() const noexcept = 0; // ticks per second, above 0
    virtual ~IClock() = default;
};

// The operating system's monotonic clock, counting nanoseconds.
IClock& GetSteadyClock() noexcept;

// The clock in use by the process: the steady clock unless a test replaced it.
IClock& GetClock() noexcept;

// Puts a clock in place of the current one (null restores the steady clock) and returns the one
// it replaced. Objects that read the clock at construction (stopwatches, message-loop timers) keep
// the clock they were built with, so replace it before building them. The clock must outlive
// every object built while it was in use.
IClock* SetClock(IClock* clock) noexcept;

// How long the calling thread has waited, since it started, for a processor while it was ready to
// run (nanoseconds on the steady clock's scale): the time a loaded machine took from it. -1 where
// the system does not tell.
long long GetThreadQueuedNanoseconds() noexcept;

} // namespace Tovik::System
