#include "system/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace Tovik::System {

namespace {

class CSteadyClock final : public IClock {
public:
    long long GetCounter() const noexcept override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    long long GetFrequency() const noexcept override { return 1'000'000'000LL; }
};

CSteadyClock g_steadyClock;
std::atomic<IClock*> g_clock{&g_steadyClock};

} // namespace

IClock& GetSteadyClock() noexcept {
    return g_steadyClock;
}

IClock& GetClock() noexcept {
    return *g_clock.load(std::memory_order_acquire);
}

IClock* SetClock(IClock* clock) noexcept {
    return g_clock.exchange(clock ? clock : &g_steadyClock, std::memory_order_acq_rel);
}

long long GetThreadQueuedNanoseconds() noexcept {
    // The scheduler's own count: time on the processor, time waiting in the run queue, slices.
    const int file = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char text[96];
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    if (end == text)
        return -1;
    const char* queued = end;
    const long long nanoseconds = std::strtoll(queued, &end, 10);
    return end == queued || nanoseconds < 0 ? -1 : nanoseconds;
}

} // namespace Tovik::System
