#include "core/threads/ThreadWaits.h"

#include "core/threads/Thread.h"

#include <mutex>
#include <unordered_map>

namespace Tovik::System {

namespace {

struct CWaits {
    std::mutex lock;
    std::unordered_map<unsigned, unsigned> targets; // waiting thread -> the thread it waits on
};

CWaits& Waits() {
    static CWaits waits;
    return waits;
}

// Whether from waits on thread, following the chain of recorded waits. A chain is never longer
// than the number of waiting threads; a cycle cannot be recorded.
bool WaitsOn(const std::unordered_map<unsigned, unsigned>& targets, unsigned from,
             unsigned thread) {
    for (std::size_t steps = 0; from != 0 && steps <= targets.size(); ++steps) {
        if (from == thread)
            return true;
        auto found = targets.find(from);
        if (found == targets.end())
            return false;
        from = found->second;
    }
    return false;
}

} // namespace

CScopedThreadWait::CScopedThreadWait(unsigned targetThreadId)
    : m_thread(CThread::GetCurrentThreadId())
    , m_previousTarget(0)
    , m_allowed(true) {
    CWaits& waits = Waits();
    std::lock_guard guard(waits.lock);
    if (targetThreadId != 0 && WaitsOn(waits.targets, targetThreadId, m_thread)) {
        m_allowed = false;
        return;
    }
    // A thread waits on one thread at a time; a nested wait (a command run while waiting)
    // restores the outer one when it ends.
    auto [entry, added] = waits.targets.try_emplace(m_thread, targetThreadId);
    if (!added) {
        m_previousTarget = entry->second;
        entry->second = targetThreadId;
    }
}

CScopedThreadWait::~CScopedThreadWait() {
    if (!m_allowed)
        return;
    CWaits& waits = Waits();
    std::lock_guard guard(waits.lock);
    if (m_previousTarget != 0)
        waits.targets[m_thread] = m_previousTarget;
    else
        waits.targets.erase(m_thread);
}

} // namespace Tovik::System
