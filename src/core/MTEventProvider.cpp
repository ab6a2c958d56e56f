#include "core/MTEventProvider.h"

#include "core/ScopedLock.h"

#include <algorithm>
#include <memory>
#include <new>

namespace Tovik::System {

// One listener's place in the lists. An entry is shared by every list that holds it and freed
// with the last of them. Notifications only read it; the count of lists, which every change of
// the list writes, sits on a line of its own.
struct CMTEventProvider::CEntry {
    Tovik::Core::ICommand* listener;
    std::atomic<bool> removed{false};
    alignas(kCacheLine) int lists = 0; // under the change lock
};

// A list of entries in one block, so that a notification reaches the entries of a list it has
// not seen yet through one line fewer. Never changed once published.
struct CMTEventProvider::CSnapshot {
    std::size_t count = 0;

    static CSnapshot* Create(std::size_t capacity) {
        void* memory = ::operator new(sizeof(CSnapshot) + capacity * sizeof(CEntry*));
        return new (memory) CSnapshot;
    }
    static void Destroy(CSnapshot* snapshot) noexcept {
        snapshot->~CSnapshot();
        ::operator delete(snapshot);
    }
    void Add(CEntry* entry) noexcept { begin()[count++] = entry; }
    CEntry** begin() noexcept { return reinterpret_cast<CEntry**>(this + 1); }
    CEntry** end() noexcept { return begin() + count; }
    CEntry* const* begin() const noexcept { return reinterpret_cast<CEntry* const*>(this + 1); }
    CEntry* const* end() const noexcept { return begin() + count; }
};

// A replaced list and the ticket of the last notification that may still walk it.
struct CMTEventProvider::CRetired {
    CSnapshot* snapshot;
    std::uint64_t ticket;
};

// One running notification: marks the provider while it walks and unmarks it however it ends.
// The running notifications of a provider form a chain on the notifying thread's stack, which
// tells which listeners are running without writing to the shared entries.
class CMTEventProvider::CWalk {
public:
    explicit CWalk(CMTEventProvider& provider)
        : m_provider(provider)
        , m_enclosing(provider.m_innermost) {
        if (m_provider.m_depth++ == 0) {
            // Only this thread compares the notifier with itself, so the order of this store
            // does not matter.
            m_provider.m_notifier.store(std::this_thread::get_id(), std::memory_order_relaxed);
            // Marked (with a full fence) before the list is read, so that a thread that retires
            // the list after this walk read it finds the mark.
            m_provider.m_outerWalk.store(++m_provider.m_lastTicket);
        }
        m_serial = ++m_provider.m_walkSerial;
        m_provider.m_innermost = this;
    }
    ~CWalk() {
        m_provider.m_innermost = m_enclosing;
        if (--m_provider.m_depth == 0) {
            m_provider.m_notifier.store(std::thread::id(), std::memory_order_relaxed);
            // The walk's reads of the list happen before a retiring thread sees it unmarked.
            m_provider.m_outerWalk.store(0, std::memory_order_release);
        }
    }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

    // False once a nested notification has run every listener again.
    bool Run(CEntry* entry) {
        if (entry->removed.load() || IsRunning(entry))
            return true;
        m_running = entry;
        entry->listener->Execute();
        m_running = nullptr;
        return m_provider.m_walkSerial == m_serial;
    }

private:
    bool IsRunning(const CEntry* entry) const {
        for (const CWalk* walk = m_provider.m_innermost; walk; walk = walk->m_enclosing)
            if (walk->m_running == entry)
                return true;
        return false;
    }

    CMTEventProvider& m_provider;
    CWalk* m_enclosing;
    std::uint64_t m_serial = 0;
    CEntry* m_running = nullptr;
};

CMTEventProvider::CMTEventProvider()
    : m_current(CSnapshot::Create(0)) {}

CMTEventProvider::~CMTEventProvider() {
    for (const CRetired& retired : m_retired)
        Release(retired.snapshot);
    Release(m_current.load());
}

void CMTEventProvider::Release(CSnapshot* snapshot) {
    for (CEntry* entry : *snapshot)
        if (--entry->lists == 0)
            delete entry;
    CSnapshot::Destroy(snapshot);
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

bool CMTEventProvider::CNeverWaitScope::IsActive() noexcept {
    return t_neverWait;
}

void CMTEventProvider::Notify() {
    if (!m_enabled.load())
        return;
    if (t_neverWait) {
        // The flag is raised before the lock is tried and read again by the holder after it
        // releases the lock, so one of the two threads always walks for this notification. Both
        // sides touch the flag with read-modify-writes, which are totally ordered: either the
        // holder's check sees the raised flag, or this thread sees the lock released.
        m_pending.exchange(true);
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
        bool none = false;
        if (m_pending.compare_exchange_strong(none, false) || !m_notifyLock.TryLock())
            return;
    }
}

void CMTEventProvider::Walk() {
    CWalk walk(*this);
    const CSnapshot* snapshot = m_current.load();
    for (CEntry* entry : *snapshot)
        if (!walk.Run(entry))
            break;
}

std::uint64_t CMTEventProvider::Publish(CSnapshot* next) {
    m_retired.reserve(m_retired.size() + 1); // nothing can fail once the list is exchanged
    for (CEntry* entry : *next)
        ++entry->lists;
    CSnapshot* previous = m_current.exchange(next);
    // A notification that read the previous list marked itself before, so its ticket (or that
    // of a later notification) is seen here unless it has ended; 0 when none can be walking it.
    const std::uint64_t ticket = m_outerWalk.load();
    m_retired.push_back({previous, ticket});
    return ticket;
}

bool CMTEventProvider::HasWalksUpTo(std::uint64_t ticket) const {
    const std::uint64_t walk = m_outerWalk.load();
    return walk != 0 && walk <= ticket;
}

void CMTEventProvider::WaitForWalks(std::uint64_t ticket) const {
    if (m_notifier.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return; // the walk is this thread's own, further up the stack
    while (HasWalksUpTo(ticket))
        std::this_thread::yield();
}

void CMTEventProvider::Reclaim() {
    auto done = std::stable_partition(m_retired.begin(), m_retired.end(),
                                      [this](const CRetired& r) { return HasWalksUpTo(r.ticket); });
    std::for_each(done, m_retired.end(), [](const CRetired& r) { Release(r.snapshot); });
    m_retired.erase(done, m_retired.end());
}

void CMTEventProvider::AddListener(Tovik::Core::ICommand* listener) {
    AppendListener(listener);
}

void CMTEventProvider::AppendListener(Tovik::Core::ICommand* listener) {
    if (!listener)
        return;
    std::unique_ptr<CEntry> entry(new CEntry{listener});
    CScopedLock lock(m_changeLock);
    const CSnapshot& current = *m_current.load();
    CSnapshot* next = CSnapshot::Create(current.count + 1);
    for (CEntry* kept : current)
        next->Add(kept);
    next->Add(entry.release());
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
        const CSnapshot& current = *m_current.load();
        CSnapshot* next = CSnapshot::Create(current.count);
        bool removing = true;
        for (CEntry* entry : current) {
            if (removing && entry->listener == listener && !entry->removed.load()) {
                entry->removed.store(true);
                removing = deleteListener; // deleting removes every entry of the command
            } else {
                next->Add(entry);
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
