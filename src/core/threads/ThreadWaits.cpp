#include "core/threads/ThreadWaits.h"

#include "core/threads/Thread.h"

#include <mutex>
#include <unordered_map>

namespace Tovik::System {

namespace {

struct SWait {
    unsigned target = 0;
    bool servesSends = false;
};

struct CWaits {
    std::mutex lock;
    std::unordered_map<unsigned, SWait> targets; // waiting thread -> its wait
};

CWaits& Waits() {
    static CWaits waits;
    return waits;
}

// Whether from waits on thread, following the chain of recorded waits. A chain is never longer
// than the number of waiting threads that it visits (sends waiting on each other may close a
// cycle).
bool WaitsOn(const std::unordered_map<unsigned, SWait>& targets, unsigned from, unsigned thread) {
    for (std::size_t steps = 0; from != 0 && steps <= targets.size(); ++steps) {
        if (from == thread)
            return true;
        auto found = targets.find(from);
        if (found == targets.end())
            return false;
        from = found->second.target;
    }
    return false;
}

} // namespace

CScopedThreadWait::CScopedThreadWait(unsigned targetThreadId, EWaitKind kind)
    : m_thread(CThread::GetCurrentThreadId())
    , m_previousTarget(0)
    , m_previousKind(EWaitKind::Blocking)
    , m_allowed(true) {
    CWaits& waits = Waits();
    std::lock_guard guard(waits.lock);
    if (targetThreadId != 0 && WaitsOn(waits.targets, targetThreadId, m_thread)) {
        // A window send still reaches a target that itself waits in a send: it serves sends.
        const auto target = waits.targets.find(targetThreadId);
        const bool served = kind == EWaitKind::WindowSend && target != waits.targets.end() &&
                            target->second.servesSends;
        if (!served) {
            m_allowed = false;
            return;
        }
    }
    // A thread waits on one thread at a time; a nested wait (a command run while waiting)
    // restores the outer one when it ends.
    const SWait wait{targetThreadId, kind == EWaitKind::WindowSend};
    auto [entry, added] = waits.targets.try_emplace(m_thread, wait);
    if (!added) {
        m_previousTarget = entry->second.target;
        m_previousKind = entry->second.servesSends ? EWaitKind::WindowSend : EWaitKind::Blocking;
        entry->second = wait;
    }
}

CScopedThreadWait::~CScopedThreadWait() {
    if (!m_allowed)
        return;
    CWaits& waits = Waits();
    std::lock_guard guard(waits.lock);
    if (m_previousTarget != 0)
        waits.targets[m_thread] = {m_previousTarget, m_previousKind == EWaitKind::WindowSend};
    else
        waits.targets.erase(m_thread);
}

} // namespace Tovik::System
