#include "scripting/engine/QuietRuns.h"

#include <angelscript.h>
#include <pthread.h>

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
        // The library's one thread of its own, told apart from a skin's script threads.
        pthread_setname_np(m_thread.native_handle(), CQuietRuns::kWatchThreadName);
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

// The operations that can add to a count the guard bounds: calls of anything but script functions
// known here (any native function may copy handles or make objects), handle copies and casts,
// object copies and allocations.
bool MayGrowACount(AngelScript::asEBCInstr instruction) {
    using namespace AngelScript;
    switch (instruction) {
    case asBC_COPY:
    case asBC_CALLSYS:
    case asBC_CALLBND:
    case asBC_ALLOC:
    case asBC_REFCPY:
    case asBC_CALLINTF:
    case asBC_Cast:
    case asBC_CallPtr:
    case asBC_FuncPtr:
    case asBC_RefCpyV:
    case asBC_AllocMem:
    case asBC_Thiscall1:
        return true;
    default:
        return instruction >= asBC_MAXBYTECODE;
    }
}

// How deep the calls of a function are followed, and how many functions are read for one
// answer: past them a run keeps its guard.
constexpr int kCallsFollowed = 8;
constexpr std::size_t kFunctionsRead = 32;

// Whether the script function, and every script function it calls, only computes: a run in it
// grows no count, wherever it returns to within the same.
bool OnlyComputes(const AngelScript::asIScriptFunction* function, int depth,
                  std::vector<const AngelScript::asIScriptFunction*>& read) {
    using namespace AngelScript;
    if (!function || function->GetFuncType() != asFUNC_SCRIPT)
        return false;
    if (std::find(read.begin(), read.end(), function) != read.end())
        return true;
    if (depth > kCallsFollowed || read.size() >= kFunctionsRead)
        return false;
    read.push_back(function);
    asUINT length = 0;
    asDWORD* code = const_cast<asIScriptFunction*>(function)->GetByteCode(&length);
    if (!code)
        return false;
    for (asUINT at = 0; at < length;) {
        asDWORD* operation = code + at;
        const auto instruction = static_cast<asEBCInstr>(*reinterpret_cast<asBYTE*>(operation));
        if (MayGrowACount(instruction))
            return false;
        if (instruction == asBC_CALL &&
            !OnlyComputes(function->GetEngine()->GetFunctionById(asBC_INTARG(operation)), depth + 1,
                          read))
            return false;
        const int size = asBCTypeSize[asBCInfo[instruction].type];
        if (size <= 0)
            return false;
        at += static_cast<asUINT>(size);
    }
    return true;
}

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

bool CQuietRuns::MayRunQuietly(asIScriptContext& context) {
    const AngelScript::asUINT frames = context.GetCallstackSize();
    if (frames == 0)
        return false;
    std::vector<const AngelScript::asIScriptFunction*> read;
    read.reserve(kFunctionsRead);
    for (AngelScript::asUINT frame = 0; frame < frames; ++frame)
        if (!OnlyComputes(context.GetFunction(frame), 0, read))
            return false;
    return true;
}

} // namespace Tovik::AngelScriptEngine
