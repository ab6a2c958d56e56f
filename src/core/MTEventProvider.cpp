#include "core/MTEventProvider.h"

#include "core/ScopedLock.h"

#include <algorithm>

namespace Tovik::System {

// One listener's place in the lists. An entry is shared by every list that holds it and freed
// with the last of them.
struct CMTEventProvider::CEntry {
    Tovik::Core::ICommand* listener;
    std::atomic<bool> removed{false};
    bool running = false; // under the notify lock
    int lists = 0;        // under the change lock
};

struct CMTEventProvider::CSnapshot {
    std::vector<CEntry*> entries;
    std::uint64_t retiredAt = 0;
};

// One running notification: marks the provider while it walks and unmarks it however it ends.
class CMTEventProvider::CWalk {
public:
    explicit CWalk(CMTEventProvider& provider)
        : m_provider(provider)
        , m_outer(provider.m_depth++ == 0) {
        if (m_outer) {
            // Marked before the list is read, so that a retiring thread that misses the mark
            // also finds this walk reading the newer list.
            m_provider.m_outerWalk.store(++m_provider.m_tickets);
            m_provider.m_notifier.store(std::this_thread::get_id());
        }
        m_serial = ++m_provider.m_walkSerial;
    }
    ~CWalk() {
        if (m_running)
            m_running->running = false;
        if (--m_provider.m_depth == 0) {
            m_provider.m_notifier.store(std::thread::id());
            m_provider.m_outerWalk.store(0);
        }
    }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

    // False once a nested notification has run every listener again.
    bool Run(CEntry* entry) {
        if (entry->running || entry->removed.load())
            return true;
        entry->running = true;
        m_running = entry;
        entry->listener->Execute();
        entry->running = false;
        m_running = nullptr;
        return m_provider.m_walkSerial == m_serial;
    }

private:
    CMTEventProvider& m_provider;
    bool m_outer;
    std::uint64_t m_serial;
    CEntry* m_running = nullptr;
};

CMTEventProvider::CMTEventProvider()
    : m_current(new CSnapshot) {}

CMTEventProvider::~CMTEventProvider() {
    for (CSnapshot* snapshot : m_retired)
        Release(snapshot);
    Release(m_current.load());
}

void CMTEventProvider::Release(CSnapshot* snapshot) {
    for (CEntry* entry : snapshot->entries)
        if (--entry->lists == 0)
            delete entry;
    delete snapshot;
}

namespace {
thread_local bool t_neverWait = false;
}

CMTEventProvider::CNeverWaitScope::CNeverWaitScope()
    : m_previous(t_neverWait) {
    t_neverWait = true;
}

CMTEventProvider::CNeverWaitScope::~CNeverWaitScope() {
    t_neverWait = m_previous;
}

void CMTEventProvider::Notify() {
    if (!m_enabled.load())
        return;
    if (t_neverWait) {
        // The flag is raised before the lock is tried and read again by the holder after it
        // releases the lock, so one of the two threads always walks for this notification.
        m_pending.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_notifyLock.TryLock())
            return;
    } else {
        m_notifyLock.Lock();
        Walk();
    }
    for (;;) {
        while (m_pending.exchange(false))
            Walk();
        m_notifyLock.Unlock();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_pending.load() || !m_notifyLock.TryLock())
            return;
    }
}

void CMTEventProvider::Walk() {
    CWalk walk(*this);
    const CSnapshot* snapshot = m_current.load();
    for (CEntry* entry : snapshot->entries)
        if (!walk.Run(entry))
            break;
}

std::uint64_t CMTEventProvider::Publish(CSnapshot* next) {
    for (CEntry* entry : next->entries)
        ++entry->lists;
    CSnapshot* previous = m_current.exchange(next);
    previous->retiredAt = m_tickets.load();
    m_retired.push_back(previous);
    return previous->retiredAt;
}

bool CMTEventProvider::HasWalksUpTo(std::uint64_t ticket) const {
    const std::uint64_t walk = m_outerWalk.load();
    return walk != 0 && walk <= ticket;
}

void CMTEventProvider::WaitForWalks(std::uint64_t ticket) const {
    if (m_notifier.load() == std::this_thread::get_id())
        return; // the walk is this thread's own, further up the stack
    while (HasWalksUpTo(ticket))
        std::this_thread::yield();
}

void CMTEventProvider::Reclaim() {
    auto done = std::stable_partition(m_retired.begin(), m_retired.end(),
                                      [this](CSnapshot* s) { return HasWalksUpTo(s->retiredAt); });
    std::for_each(done, m_retired.end(), &CMTEventProvider::Release);
    m_retired.erase(done, m_retired.end());
}

void CMTEventProvider::AddListener(Tovik::Core::ICommand* listener) {
    AppendListener(listener);
}

void CMTEventProvider::AppendListener(Tovik::Core::ICommand* listener) {
    if (!listener)
        return;
    CScopedLock lock(m_changeLock);
    auto* next = new CSnapshot{m_current.load()->entries};
    next->entries.push_back(new CEntry{listener});
    Publish(next);
    Reclaim();
}

void CMTEventProvider::RemoveListener(Tovik::Core::ICommand* listener) {
    Tovik::Core::ICommand* copy = listener;
    DetachListener(copy, false);
}

void CMTEventProvider::DetachListener(Tovik::Core::ICommand*& listener, bool deleteListener) {
    if (!listener)
        return;
    std::uint64_t ticket = 0;
    {
        CScopedLock lock(m_changeLock);
        const std::vector<CEntry*>& entries = m_current.load()->entries;
        auto* next = new CSnapshot;
        bool removing = true;
        for (CEntry* entry : entries) {
            if (removing && entry->listener == listener && !entry->removed.load()) {
                entry->removed.store(true);
                removing = deleteListener; // deleting removes every entry of the command
            } else {
                next->entries.push_back(entry);
            }
        }
        ticket = Publish(next);
        Reclaim();
    }
    WaitForWalks(ticket);
    if (deleteListener) {
        delete listener;
        listener = nullptr;
    }
}

void CMTEventProvider::EnableNotifications(bool enabled) {
    m_enabled.store(enabled);
}

} // namespace Tovik::System
