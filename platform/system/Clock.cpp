#include "system/Clock.h"

#include <atomic>
#include <chrono>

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

} // namespace Tovik::System
