#include "scripting/engine/QuietRuns.h"

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Tovik::AngelScriptEngine {

using AngelScript::asIScriptContext;

namespace {

using Clock = std::chrono::steady_clock;

// How soon after a wake the guard has looked, unless its context's thread is in a long native
// call or a nested run's set-up turned the callback off again as it was turned on.
constexpr auto kWakeSeenWithin = std::chrono::milliseconds(20);
// How long a callback taken off again after an unseen wake stays off before it is put back: far
// longer than the few instructions in which the library reads a callback that it found on.
constexpr auto kOffBeforeRetry = std::chrono::milliseconds(2);

enum class EPhase {
    // The callback is off until the entry is due.
    Quiet,
    // The callback was turned on; the guard looks at its next stop.
    Woken,
};

struct SEntry {
    asIScriptContext* context;
    CQuietRuns::SState* state;
    CQuietRuns::Restore restore;
    void* parameter;
    Clock::time_point due;
    EPhase phase;
    unsigned looksAtWake;
};

// Set once the watch is gone (the library unloaded, or the process ending): runs keep their
// callbacks from then on.
std::atomic<bool> g_watchGone{false};

// The contexts whose callbacks are off, and the thread that puts them back. The thread ends with
// the watch, which goes as the library does: a host unloads this library, and a thread left
// behind would run on in code that is no longer there.
class CWatch {
public:
    // The watch, or null once it is gone.
    static CWatch* Get() {
        static CWatch watch;
        return g_watchGone.load(std::memory_order_acquire) ? nullptr : &watch;
    }

    ~CWatch() {
        {
            const std::lock_guard lock(mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        g_watchGone.store(true, std::memory_order_release);
    }

    std::mutex mutex;
    std::vector<SEntry> entries;

    // Under the lock: the watch thread runs (started at the first call); false when no thread
    // could be made or the watch is ending, and a run then keeps its callback.
    bool StartLocked() {
        if (m_ending)
            return false;
        if (m_thread.joinable())
            return true;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // Under the lock: the watch thread learns of an entry due at `due`.
    void Due(Clock::time_point due) {
        if (due < m_waitingUntil)
            m_changed.notify_one();
    }

    std::vector<SEntry>::iterator Find(const CQuietRuns::SState& state) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const SEntry& entry) { return entry.state == &state; });
    }

private:
    CWatch() = default;

    void Run() {
        std::unique_lock lock(mutex);
        while (!m_ending) {
            Clock::time_point earliest = Clock::time_point::max();
            for (const SEntry& entry : entries)
                earliest = std::min(earliest, entry.due);
            const Clock::time_point now = Clock::now();
            if (earliest > now) {
                m_waitingUntil = earliest;
                if (earliest == Clock::time_point::max())
                    m_changed.wait(lock);
                else
                    m_changed.wait_until(lock, earliest);
                m_waitingUntil = Clock::time_point::min();
                continue;
            }
            for (auto it = entries.begin(); it != entries.end();) {
                if (it->due > now) {
                    ++it;
                    continue;
                }
                if (it->phase == EPhase::Quiet) {
                    it->restore(*it->context, it->parameter);
                    it->state->quiet.store(false, std::memory_order_release);
                    it->phase = EPhase::Woken;
                    it->looksAtWake = it->state->looks.load(std::memory_order_relaxed);
                    it->due = now + kWakeSeenWithin;
                    ++it;
                } else if (it->state->looks.load(std::memory_order_relaxed) != it->looksAtWake) {
                    it->state->watched.store(false, std::memory_order_release);
                    it = entries.erase(it);
                } else {
                    it->context->ClearLineCallback();
                    it->state->quiet.store(true, std::memory_order_release);
                    it->phase = EPhase::Quiet;
                    it->due = now + kOffBeforeRetry;
                    ++it;
                }
            }
        }
    }

    bool m_ending = false;
    std::thread m_thread;
    std::condition_variable m_changed;
    // When the watch thread wakes next (min while it is awake).
    Clock::time_point m_waitingUntil = Clock::time_point::min();
};

} // namespace

void CQuietRuns::Quiet(asIScriptContext& context, SState& state, Restore restore, void* parameter,
                       long long wakeInNs) {
    CWatch* const found = CWatch::Get();
    if (!found)
        return;
    CWatch& watch = *found;
    const std::lock_guard lock(watch.mutex);
    if (!watch.StartLocked())
        return;
    const Clock::time_point due = Clock::now() + std::chrono::nanoseconds(std::max(wakeInNs, 0ll));
    auto entry = watch.Find(state);
    if (entry == watch.entries.end()) {
        watch.entries.push_back({&context, &state, restore, parameter, due, EPhase::Quiet, 0});
        state.watched.store(true, std::memory_order_release);
    } else {
        *entry = {&context, &state, restore, parameter, due, EPhase::Quiet, 0};
    }
    context.ClearLineCallback();
    state.quiet.store(true, std::memory_order_release);
    watch.Due(due);
}

void CQuietRuns::WakeWatched(asIScriptContext& context, SState& state) {
    CWatch* const found = CWatch::Get();
    if (!found)
        return;
    CWatch& watch = *found;
    const std::lock_guard lock(watch.mutex);
    const auto entry = watch.Find(state);
    if (entry == watch.entries.end())
        return;
    if (state.quiet.load(std::memory_order_relaxed))
        entry->restore(context, entry->parameter);
    state.quiet.store(false, std::memory_order_release);
    state.watched.store(false, std::memory_order_release);
    watch.entries.erase(entry);
}

void CQuietRuns::HurryAll() {
    CWatch* const found = CWatch::Get();
    if (!found)
        return;
    CWatch& watch = *found;
    const std::lock_guard lock(watch.mutex);
    const Clock::time_point now = Clock::now();
    bool any = false;
    for (SEntry& entry : watch.entries)
        if (entry.phase == EPhase::Quiet && entry.due > now) {
            entry.due = now;
            any = true;
        }
    if (any)
        watch.Due(now);
}

void CQuietRuns::Forget(SState& state) {
    if (!state.watched.load(std::memory_order_acquire))
        return;
    CWatch* const found = CWatch::Get();
    if (!found)
        return;
    CWatch& watch = *found;
    const std::lock_guard lock(watch.mutex);
    if (const auto entry = watch.Find(state); entry != watch.entries.end())
        watch.entries.erase(entry);
    state.watched.store(false, std::memory_order_release);
}

} // namespace Tovik::AngelScriptEngine
