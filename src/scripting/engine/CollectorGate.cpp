#include "scripting/engine/GarbageChains.h"

#include "scripting/engine/QuietRuns.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace Tovik::AngelScriptEngine {

CCollectorGate::CWaiting::CWaiting(CCollectorGate* gate) {
    if (!gate)
        return;
    m_depth = gate->OpenForWait();
    if (m_depth > 0)
        m_opened = gate;
}

CCollectorGate::CWaiting::~CWaiting() {
    if (m_opened)
        m_opened->CloseAfterWait(m_depth);
}

int CCollectorGate::OpenForWait() {
    int depth = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closedDepth == 0 || m_closer != std::this_thread::get_id())
            return 0;
        depth = std::exchange(m_closedDepth, 0);
        m_closer = std::thread::id();
    }
    m_changed.notify_all();
    return depth;
}

void CCollectorGate::CloseAfterWait(int depth) {
    std::unique_lock lock(m_mutex);
    ++m_waitingClosers;
    m_wanted.store(true, std::memory_order_relaxed);
    // The collection cannot go on before every thread let in has paused: it waits as long as
    // that takes. Threads that run without their guard's callback pause at their next look.
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(10),
                               [&] { return m_shares == 0 && m_closedDepth == 0; })) {
        lock.unlock();
        CQuietRuns::HurryAll();
        lock.lock();
    }
    --m_waitingClosers;
    m_wanted.store(m_waitingClosers > 0, std::memory_order_relaxed);
    m_closedDepth = depth;
    m_closer = std::this_thread::get_id();
}

} // namespace Tovik::AngelScriptEngine
