#pragma once

#include <condition_variable>
#include <mutex>

namespace Tovik::System {

// A manual-reset wait event: once set, it lets every waiter through until it is reset.
//
// All operations are thread-safe. Wait blocks, so it is not for the audio thread; Set and Reset
// only take the event's own mutex for a moment. Every wait re-tests the flag after waking, so
// callers never see a spurious wake-up.
class CEvent {
public:
    explicit CEvent(bool signalled);
    virtual ~CEvent();

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool Set();   // signals and wakes all waiters; true
    bool Reset(); // clears the signal; true

    // Waits until signalled, at most ms milliseconds (negative: without limit); returns whether
    // the event is signalled. The signal is left as it is.
    bool Wait(int ms);

private:
    std::condition_variable m_condition;
    std::mutex m_mutex;
    bool m_signalled;
};

// An automatic-reset wait event: a signal lets exactly one wait through and is consumed by it.
// The signal is a flag, not a count: setting it twice before any wait still releases one waiter.
//
// Thread safety as for CEvent.
class CWaitableEvent {
public:
    explicit CWaitableEvent(bool signalled);
    virtual ~CWaitableEvent();

    CWaitableEvent(const CWaitableEvent&) = delete;
    CWaitableEvent& operator=(const CWaitableEvent&) = delete;

    bool Set(); // signals and wakes one waiter; true

    // Waits until signalled, at most ms milliseconds (negative: without limit). True when the
    // wait consumed the signal, false on time-out.
    bool Wait(int ms);
    // The same with a fractional time-out, kept to the nanosecond.
    bool Wait(double ms);

    // How a fractional time-out is waited: rounded to whole nanoseconds when they fit in 64 bits,
    // else to whole milliseconds; time-outs beyond that, and negative ones, wait without limit.
    // A NaN time-out does not wait.
    enum class ETimeoutUnit { Nanoseconds, Milliseconds, Unlimited };
    static ETimeoutUnit RoundTimeout(double ms, long long& count) noexcept;

private:
    bool WaitFor(long long count, ETimeoutUnit unit);

    std::condition_variable m_condition;
    std::mutex m_mutex;
    bool m_signalled;
};

} // namespace Tovik::System
