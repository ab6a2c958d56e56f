#include "core/threads/Event.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace Tovik::System {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kMaxCount = std::numeric_limits<long long>::max();

// The moment count units from now, or false when it lies beyond what the clock can represent
// (the wait is then unlimited in practice).
template <class Duration>
bool DeadlineAfter(long long count, Clock::time_point& deadline) {
    const auto now = Clock::now();
    const long long nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    constexpr long long perUnit =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Duration(1)).count();
    if (count > (kMaxCount - nowNs) / perUnit)
        return false;
    deadline = now + std::chrono::duration_cast<Clock::duration>(Duration(count));
    return true;
}

// Waits on condition until flag is set or the deadline passes; returns the flag.
bool WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
               const bool& flag, const Clock::time_point& deadline) {
    return condition.wait_until(lock, deadline, [&] { return flag; });
}

} // namespace

// ---------------------------------------------------------------------------------------------

CEvent::CEvent(bool signalled)
    : m_signalled(signalled) {}

CEvent::~CEvent() = default;

bool CEvent::Set() {
    // Waking while the mutex is held: a waiter that owns the event on its stack can only return
    // (and destroy it) after this call has let go of it.
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_condition.notify_all();
    return true;
}

bool CEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
    return true;
}

bool CEvent::Wait(int ms) {
    std::unique_lock lock(m_mutex);
    if (m_signalled)
        return true;
    if (ms < 0) {
        m_condition.wait(lock, [&] { return m_signalled; });
        return true;
    }
    Clock::time_point deadline;
    if (!DeadlineAfter<std::chrono::milliseconds>(ms, deadline)) {
        m_condition.wait(lock, [&] { return m_signalled; });
        return true;
    }
    return WaitUntil(m_condition, lock, m_signalled, deadline);
}

// ---------------------------------------------------------------------------------------------

CWaitableEvent::CWaitableEvent(bool signalled)
    : m_signalled(signalled) {}

CWaitableEvent::~CWaitableEvent() = default;

bool CWaitableEvent::Set() {
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_condition.notify_one();
    return true;
}

bool CWaitableEvent::Wait(int ms) {
    return ms < 0 ? WaitFor(0, ETimeoutUnit::Unlimited) : WaitFor(ms, ETimeoutUnit::Milliseconds);
}

bool CWaitableEvent::Wait(double ms) {
    long long count = 0;
    ETimeoutUnit unit = RoundTimeout(ms, count);
    return WaitFor(count, unit);
}

CWaitableEvent::ETimeoutUnit CWaitableEvent::RoundTimeout(double ms, long long& count) noexcept {
    count = 0;
    if (std::isnan(ms))
        return ETimeoutUnit::Nanoseconds;
    if (ms < 0)
        return ETimeoutUnit::Unlimited;
    // 2^63 as a double; anything at or above it does not fit in a signed 64-bit count.
    constexpr double kLimit = 9223372036854775808.0;
    const double ns = ms * 1e6 + 0.5;
    if (ns < kLimit) {
        count = static_cast<long long>(ns);
        return ETimeoutUnit::Nanoseconds;
    }
    const double wholeMs = ms + 0.5;
    if (wholeMs < kLimit) {
        count = static_cast<long long>(wholeMs);
        return ETimeoutUnit::Milliseconds;
    }
    return ETimeoutUnit::Unlimited;
}

bool CWaitableEvent::WaitFor(long long count, ETimeoutUnit unit) {
    std::unique_lock lock(m_mutex);
    if (!m_signalled) {
        Clock::time_point deadline;
        bool limited = false;
        if (unit == ETimeoutUnit::Nanoseconds)
            limited = DeadlineAfter<std::chrono::nanoseconds>(count, deadline);
        else if (unit == ETimeoutUnit::Milliseconds)
            limited = DeadlineAfter<std::chrono::milliseconds>(count, deadline);
        if (limited) {
            if (!WaitUntil(m_condition, lock, m_signalled, deadline))
                return false;
        } else {
            m_condition.wait(lock, [&] { return m_signalled; });
        }
    }
    m_signalled = false;
    return true;
}

} // namespace Tovik::System
