// The idle policy of a thread that would block, and the dump written when it stalls.
#include "win/Messages.h"
#include "win/impl/DriverState.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Internal.h"
#include "win/impl/Text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Tovik::Platform::Win::Impl {

// Decides what a thread does when it has run out of work. Under a real clock WaitForWork sleeps
// until a wake or the earliest timer or hover deadline. Under a hand-driven clock it tries the
// driver's idle step, then a jump to the next deadline, then a bounded wait, and finally
// StallThread, which dumps the thread's state, marks its queue and reports to the driver or
// aborts. Once a queue is marked stalled, later waits return false at once.
std::optional<long long> NextDeadlineLocked(const CThreadQueue& queue) noexcept {
    std::optional<long long> next;
    for (const STimer& timer : queue.timers) {
        if (!next || timer.dueMs < *next)
            next = timer.dueMs;
    }
    // The hover competes with the timers: timers due at 500 and 300 with a hover at 400 give 300;
    // with no timers the hover alone gives 400.
    if (const std::optional<long long> hover = HoverDeadlineLocked(queue))
        next = next ? std::min(*next, *hover) : *hover;
    return next;
}

long long DefaultIdleBoundMs() noexcept {
    // The environment may shorten the bound for runs that stall on purpose.
    static const long long bound = [] {
        const char* text = std::getenv("TOVIK_WIN_IDLE_BOUND_MS");
        // Unset, non-numeric, zero and negative values all fall back to 10000 ms; "250" gives 250.
        // The result is static, so a later change to the environment has no effect.
        const long long value = text ? std::atoll(text) : 0;
        return value > 0 ? value : 10'000LL;
    }();
    return bound;
}

std::string DumpThread(CThreadQueue& queue) {
    char line[200];
    std::string dump;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    std::snprintf(line, sizeof line, "thread %u, clock at %lld ms\nwindows:\n", queue.id, NowMs());
    dump += line;
    desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
        auto* window = static_cast<CWindowRecord*>(object);
        if (window->thread.get() == &queue)
            dump += "  " + DescribeWindowLocked(*window) + "\n";
    });
    // The desktop mutex is still held here; code that needs both must take them in this same
    // order, or two threads could deadlock.
    std::lock_guard queueLock(queue.mutex);
    auto messages = [&](const char* name, const std::deque<MSG>& list) {
        dump += name;
        for (const MSG& msg : list) {
            std::snprintf(line, sizeof line, "  %p message 0x%04X wParam 0x%llX lParam 0x%llX\n",
                          static_cast<void*>(msg.hwnd), msg.message,
                          static_cast<unsigned long long>(msg.wParam),
                          static_cast<unsigned long long>(msg.lParam));
            dump += line;
        }
    };
    dump += "incoming sends:\n";
    for (const auto& send : queue.incoming) {
        std::snprintf(line, sizeof line, "  %p message 0x%04X from thread %u\n",
                      static_cast<void*>(send->hwnd), send->message,
                      send->sender ? send->sender->id : 0u);
        dump += line;
    }
    messages("posted:\n", queue.posted);
    messages("input:\n", queue.input);
    dump += "timers:\n";
    for (const STimer& timer : queue.timers) {
        std::snprintf(line, sizeof line, "  %p id 0x%llX period %lld ms due at %lld ms\n",
                      static_cast<void*>(timer.hwnd), static_cast<unsigned long long>(timer.id),
                      timer.periodMs, timer.dueMs);
        dump += line;
    }
    dump += queue.quit ? "quit requested\n" : "";
    return dump;
}

// Returns true when the caller should look for work again, false when the thread has stalled.
// seenWakes is the wake count the caller last saw: if the count has moved since, the waits end at
// once, so a wake that came before the sleep is not lost.
bool WaitForWork(CThreadQueue& queue, unsigned long long seenWakes) {
    using std::chrono::milliseconds;
    auto woken = [&] {
        return queue.wakeCount != seenWakes;
    };
    {
        std::unique_lock lock(queue.mutex);
        if (queue.stalled)
            return false;
        if (!HandClockInUse()) {
            // A real message loop: wait for a message or the next timer.
            if (const auto next = NextDeadlineLocked(queue))
                queue.wake.wait_for(lock, milliseconds(std::max(*next - NowMs(), 1LL)), woken);
            else
                queue.wake.wait(lock, woken);
            return true;
        }
    }
    std::shared_ptr<CDriverState> driver;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        driver = desktop.driver;
    }
    // The driver is called with neither mutex held here; the shared_ptr copy keeps it alive even
    // if the desktop drops it meanwhile.
    if (driver && driver->RunIdleStep(queue.id))
        return true;
    if (driver && driver->AutoAdvance()) {
        std::optional<long long> next;
        {
            std::lock_guard lock(queue.mutex);
            next = NextDeadlineLocked(queue);
        }
        if (next && *next > NowMs()) {
            AdvanceHandClockTo(*next);
            return true;
        }
    }
    {
        std::unique_lock lock(queue.mutex);
        if (queue.wake.wait_for(lock, milliseconds(IdleBoundMs(driver)), woken))
            return true;
    }
    StallThread(queue, driver,
                "a GUI thread stalled: nothing can arrive and the clock is driven by hand");
    return false;
}

long long IdleBoundMs(const std::shared_ptr<CDriverState>& driver) {
    return driver ? driver->IdleBoundMs() : DefaultIdleBoundMs();
}

void StallThread(CThreadQueue& queue, const std::shared_ptr<CDriverState>& driver,
                 const char* reason) {
    // DumpThread takes the desktop and queue mutexes itself, so the dump is built before the queue
    // is locked below.
    const std::string dump = std::string(reason) + "\n" + DumpThread(queue);
    {
        std::lock_guard lock(queue.mutex);
        queue.stalled = true;
    }
    if (!driver) {
        std::fprintf(stderr, "%sno test driver is alive: aborting\n", dump.c_str());
        std::abort();
    }
    driver->OnStall(dump);
}

} // namespace Tovik::Platform::Win::Impl
