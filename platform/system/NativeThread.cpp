#include "system/NativeThread.h"

#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Tovik::System {

struct CNativeThread::CState {
    unsigned id = 0;
    Procedure procedure = nullptr;
    void* argument = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    pid_t kernelId = 0; // known once the thread runs
    bool finished = false;
    std::thread handle; // under the registry's lock; handed to the join when the thread ends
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

// Running threads by id, for waits by id, and the handles of the threads that have left their
// procedure. A thread runs code of this library up to its very end (the handle's own teardown
// included), so before the library may be unloaded each one is joined, not only waited for:
// ended threads are joined by the next start and by the unload.
struct CRegistry {
    std::mutex mutex;
    std::unordered_map<unsigned, StatePtr> threads;
    std::vector<std::thread> ended;
};

CRegistry*& RegistrySlot() {
    static CRegistry* registry = new CRegistry;
    return registry;
}

CRegistry& Registry() {
    CRegistry*& registry = RegistrySlot();
    if (!registry) // a thread started by a static object torn down after the unload join
        registry = new CRegistry;
    return *registry;
}

void JoinEnded(CRegistry& registry) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(registry.mutex);
        ended.swap(registry.ended);
    }
    for (std::thread& thread : ended)
        thread.join();
}

// At unload (or exit): every thread that has left its procedure is joined, those about to leave
// it included (their owner saw them finish); the books are freed unless a thread still runs its
// procedure, which then keeps them (its owner failed to stop it).
struct CUnloadJoin {
    ~CUnloadJoin() {
        CRegistry& registry = Registry();
        bool ending = true;
        bool running = false;
        while (ending) {
            JoinEnded(registry);
            std::lock_guard lock(registry.mutex);
            ending = !registry.ended.empty();
            running = false;
            for (const auto& [id, state] : registry.threads) {
                std::lock_guard stateLock(state->mutex);
                (state->finished ? ending : running) = true;
            }
            if (ending)
                std::this_thread::yield();
        }
        if (!running) {
            delete &registry;
            RegistrySlot() = nullptr;
        }
    }
} g_unloadJoin;

// The thread's last step: it leaves the running threads and hands its handle to the next join.
void Unregister(const StatePtr& state) {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.threads.erase(state->id);
    if (state->handle.joinable())
        registry.ended.push_back(std::move(state->handle));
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
    Unregister(state);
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
    CRegistry& registry = Registry();
    JoinEnded(registry);
    // Published before the thread exists, so the thread sees its own id from its first step.
    m_id.store(state->id, std::memory_order_release);
    {
        // Held until the handle is stored: the thread cannot end (and hand it on) before.
        std::lock_guard lock(registry.mutex);
        try {
            state->handle = std::thread(RunThread, state);
        } catch (const std::system_error&) {
            m_id.store(0, std::memory_order_release);
            return false;
        }
        registry.threads.emplace(state->id, state);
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
