#include "system/NativeThread.h"

#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace Tovik::System {

struct CNativeThread::CState {
    unsigned id = 0;
    Procedure procedure = nullptr;
    void* argument = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    pid_t kernelId = 0; // known once the thread runs
    bool finished = false;
};

namespace {

using StatePtr = std::shared_ptr<CNativeThread::CState>;

std::atomic<unsigned> g_nextId{1};
thread_local unsigned t_id = 0;

unsigned AllocateId() noexcept {
    unsigned id;
    do {
        id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0); // 0 means "no thread"; skip it when the counter wraps
    return id;
}

// Running threads by id, for waits by id. Never destroyed: detached threads may still remove
// themselves while the process runs its static destructors.
struct CRegistry {
    std::mutex mutex;
    std::unordered_map<unsigned, StatePtr> threads;
};

CRegistry& Registry() {
    static CRegistry* registry = new CRegistry;
    return *registry;
}

void Unregister(unsigned id) {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.threads.erase(id);
}

void RunThread(StatePtr state) {
    t_id = state->id;
    {
        std::lock_guard lock(state->mutex);
        state->kernelId = gettid();
    }
    state->changed.notify_all();

    state->procedure(state->argument);

    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
    }
    state->changed.notify_all();
    Unregister(state->id);
}

bool WaitFinished(CNativeThread::CState& state, int ms) {
    std::unique_lock lock(state.mutex);
    if (ms < 0) {
        state.changed.wait(lock, [&] { return state.finished; });
        return true;
    }
    return state.changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return state.finished; });
}

int NiceValue(ENativeThreadPriority priority) {
    switch (priority) {
    case ENativeThreadPriority::Idle:
        return 19;
    case ENativeThreadPriority::Lowest:
        return 10;
    case ENativeThreadPriority::BelowNormal:
        return 5;
    case ENativeThreadPriority::Normal:
        return 0;
    case ENativeThreadPriority::AboveNormal:
        return -5;
    case ENativeThreadPriority::Highest:
        return -10;
    case ENativeThreadPriority::TimeCritical:
        return -20;
    }
    return 0;
}

} // namespace

CNativeThread::CNativeThread() noexcept = default;

CNativeThread::~CNativeThread() = default;

bool CNativeThread::Start(Procedure procedure, void* argument) {
    m_state.reset();
    m_id.store(0, std::memory_order_release);

    auto state = std::make_shared<CState>();
    state->id = AllocateId();
    state->procedure = procedure;
    state->argument = argument;
    {
        CRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        registry.threads.emplace(state->id, state);
    }
    // Published before the thread exists, so the thread sees its own id from its first step.
    m_id.store(state->id, std::memory_order_release);
    try {
        std::thread(RunThread, state).detach();
    } catch (const std::system_error&) {
        m_id.store(0, std::memory_order_release);
        Unregister(state->id);
        return false;
    }
    m_state = std::move(state);
    return true;
}

bool CNativeThread::Wait(int ms) const {
    return m_state && WaitFinished(*m_state, ms);
}

bool CNativeThread::SetPriority(ENativeThreadPriority priority) const {
    if (!m_state)
        return false;
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return m_state->kernelId != 0; });
    if (m_state->finished)
        return false;
    // The lock is held while setting: the thread cannot finish, so its kernel id cannot be
    // reused by another thread meanwhile.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(m_state->kernelId), NiceValue(priority)) ==
           0;
}

unsigned GetCurrentNativeThreadId() noexcept {
    if (t_id == 0)
        t_id = AllocateId();
    return t_id;
}

void WaitForNativeThread(unsigned id) {
    if (id == 0 || id == GetCurrentNativeThreadId())
        return;
    StatePtr state;
    {
        CRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.threads.find(id);
        if (it == registry.threads.end())
            return;
        state = it->second;
    }
    WaitFinished(*state, -1);
}

unsigned GetNativeProcessorsCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

} // namespace Tovik::System
