#include "scripting/engine/CollectorGate.h"

#include "scripting/engine/QuietRuns.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace Tovik::AngelScriptEngine {

namespace {

// The gate whose share the calling script thread holds (null: none).
thread_local CCollectorGate* t_shareHeld = nullptr;

} // namespace

CCollectorGate::CShare::CShare(CCollectorGate* gate) {
    if (!gate || t_shareHeld)
        return;
    gate->Enter();
    m_gate = gate;
    t_shareHeld = gate;
}

CCollectorGate::CShare::~CShare() {
    if (!m_gate)
        return;
    t_shareHeld = nullptr;
    m_gate->Leave();
}

CCollectorGate::CStepOut::CStepOut()
    : m_gate(t_shareHeld) {
    if (m_gate)
        m_gate->Leave();
}

CCollectorGate::CStepOut::~CStepOut() {
    if (m_gate)
        m_gate->Enter();
}

void CCollectorGate::PauseHere() {
    CCollectorGate* gate = t_shareHeld;
    if (!gate || !gate->m_wanted.load(std::memory_order_relaxed))
        return;
    gate->Leave();
    gate->Enter();
}

CCollectorGate::CClosed::CClosed(CCollectorGate& gate, std::chrono::milliseconds wait)
    : m_gate(gate)
    , m_closed(gate.Close(wait)) {}

CCollectorGate::CClosed::~CClosed() {
    if (m_closed)
        m_gate.Open();
}

void CCollectorGate::Enter() {
    std::unique_lock lock(m_mutex);
    // A waiting collection goes first: threads that keep taking shares never keep it out.
    m_changed.wait(lock, [&] { return m_closedDepth == 0 && m_waitingClosers == 0; });
    ++m_shares;
}

void CCollectorGate::Leave() {
    {
        const std::lock_guard lock(m_mutex);
        --m_shares;
    }
    m_changed.notify_all();
}

bool CCollectorGate::Close(std::chrono::milliseconds wait) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_closedDepth > 0 && m_closer == self) {
        ++m_closedDepth;
        return true;
    }
    // A script thread would wait for its own share.
    if (t_shareHeld == this)
        return false;
    // Script threads that run without their guard's callback pause at their next look.
    if (m_shares > 0 && wait.count() > 0) {
        lock.unlock();
        CQuietRuns::HurryAll();
        lock.lock();
    }
    ++m_waitingClosers;
    m_wanted.store(true, std::memory_order_relaxed);
    const bool closed =
        m_changed.wait_for(lock, wait, [&] { return m_shares == 0 && m_closedDepth == 0; });
    --m_waitingClosers;
    m_wanted.store(m_waitingClosers > 0, std::memory_order_relaxed);
    if (closed) {
        m_closedDepth = 1;
        m_closer = self;
    }
    lock.unlock();
    // Threads held back by this wait go on when it gave up.
    if (!closed)
        m_changed.notify_all();
    return closed;
}

void CCollectorGate::Open() {
    {
        const std::lock_guard lock(m_mutex);
        if (--m_closedDepth > 0)
            return;
        m_closer = std::thread::id();
    }
    m_changed.notify_all();
}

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
