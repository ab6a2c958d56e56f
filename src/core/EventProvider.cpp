#include "core/EventProvider.h"

#include <unordered_map>
#include <utility>

namespace Tovik::Core {

struct CListenerList::Entry {
    void* listener;
    Entry* previous;
    Entry* next;
    bool running;
    bool removed; // removed while running: the walk that runs it frees it afterwards
    // The entries of the same listener, in list order; kept while the list has an index.
    Entry* previousSame = nullptr;
    Entry* nextSame = nullptr;
};

namespace {

// Below it a walk of the list costs less than the index.
constexpr std::size_t kIndexFrom = 32;

} // namespace

// The first and the last entry of each listener: entries are only ever appended, so a listener's
// entries chained in append order are in list order.
struct CListenerList::Index {
    std::unordered_map<const void*, std::pair<Entry*, Entry*>> ends;
};

// The running notifications, innermost first. It lives apart from the list because a listener
// may destroy the list while walks are still on the stack: they then unregister here, and the
// last of them frees it.
struct CListenerList::WalkStack {
    Walk* innermost = nullptr;
    bool listGone = false;
};

// One running notification, kept on the notifying stack frame. Its destructor also finishes the
// running entry when a listener throws, so that the entry is not left marked as running.
struct CListenerList::Walk {
    explicit Walk(CListenerList& list)
        : list(list)
        , stack(*list.m_walkStack)
        , outer(stack.innermost) {
        stack.innermost = this;
    }

    ~Walk() {
        if (!stack.listGone && current)
            list.Finish(current);
        stack.innermost = outer;
        if (stack.listGone && !outer)
            delete &stack;
    }

    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // The list was destroyed by a listener: nothing of it may be touched any more.
    bool ListGone() const { return stack.listGone; }

    CListenerList& list;
    WalkStack& stack;
    Walk* outer;
    Entry* current = nullptr;
};

CListenerList::CListenerList()
    : m_walkStack(new WalkStack) {}

CListenerList::~CListenerList() {
    if (m_walkStack->innermost)
        m_walkStack->listGone = true; // the outermost walk frees it
    else
        delete m_walkStack;
    for (Entry* entry = m_first; entry;) {
        Entry* next = entry->next;
        delete entry;
        entry = next;
    }
}

void CListenerList::Append(void* listener) {
    auto* entry = new Entry{listener, m_last, nullptr, false, false};
    if (m_last)
        m_last->next = entry;
    else
        m_first = entry;
    m_last = entry;
    ++m_count;
    if (m_index) {
        AddToIndex(entry);
    } else if (m_count > kIndexFrom) {
        m_index = std::make_unique<Index>();
        for (Entry* indexed = m_first; indexed; indexed = indexed->next)
            AddToIndex(indexed);
    }
}

void CListenerList::AddToIndex(Entry* entry) {
    auto [found, added] = m_index->ends.try_emplace(entry->listener, entry, entry);
    if (added)
        return;
    Entry*& last = found->second.second;
    last->nextSame = entry;
    entry->previousSame = last;
    last = entry;
}

void CListenerList::RemoveFromIndex(Entry* entry) {
    if (entry->previousSame)
        entry->previousSame->nextSame = entry->nextSame;
    if (entry->nextSame)
        entry->nextSame->previousSame = entry->previousSame;
    const auto found = m_index->ends.find(entry->listener);
    if (found == m_index->ends.end())
        return;
    auto& [first, last] = found->second;
    if (first == entry)
        first = entry->nextSame;
    if (last == entry)
        last = entry->previousSame;
    if (!first)
        m_index->ends.erase(found);
}

CListenerList::Entry* CListenerList::FindFirst(const void* listener) const {
    if (m_index) {
        const auto found = m_index->ends.find(listener);
        return found == m_index->ends.end() ? nullptr : found->second.first;
    }
    for (Entry* entry = m_first; entry; entry = entry->next)
        if (entry->listener == listener)
            return entry;
    return nullptr;
}

// Walks the listener's entries only: through the index's chain when there is one, else along the
// list from the first.
bool CListenerList::RemoveFirst(const void* listener) {
    for (Entry* entry = FindFirst(listener); entry;) {
        Entry* next = m_index ? entry->nextSame : entry->next;
        if (!entry->removed && entry->listener == listener) {
            Remove(entry);
            return true;
        }
        entry = next;
    }
    return false;
}

bool CListenerList::RemoveAll(const void* listener) {
    bool found = false;
    for (Entry* entry = FindFirst(listener); entry;) {
        Entry* next = m_index ? entry->nextSame : entry->next; // taken first: Remove may free it
        if (!entry->removed && entry->listener == listener) {
            Remove(entry);
            found = true;
        }
        entry = next;
    }
    return found;
}

void CListenerList::Remove(Entry* entry) {
    if (entry->running)
        entry->removed = true;
    else
        Unlink(entry);
}

void CListenerList::Unlink(Entry* entry) {
    if (m_cursor == entry)
        m_cursor = entry->next;
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        m_first = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        m_last = entry->previous;
    if (m_index)
        RemoveFromIndex(entry);
    --m_count;
    delete entry;
}

void CListenerList::Finish(Entry* entry) {
    entry->running = false;
    if (entry->removed)
        Unlink(entry);
}

void CListenerList::NotifyShared(Runner run, void* context) {
    Walk walk(*this);
    m_cursor = m_first;
    while (m_cursor) {
        Entry* entry = m_cursor;
        m_cursor = entry->next; // moved before anything runs
        if (entry->running || entry->removed)
            continue;
        entry->running = true;
        walk.current = entry;
        run(entry->listener, context);
        if (walk.ListGone())
            return;
        walk.current = nullptr;
        Finish(entry);
    }
}

void CListenerList::NotifyOwn(Runner run, void* context) {
    Walk walk(*this);
    for (Entry* entry = m_first; entry;) {
        if (entry->running || entry->removed) {
            entry = entry->next;
            continue;
        }
        entry->running = true;
        walk.current = entry;
        run(entry->listener, context);
        if (walk.ListGone())
            return;
        walk.current = nullptr;
        Entry* next = entry->next; // the running entry is still linked, even if removed
        Finish(entry);
        entry = next;
    }
}

void CEventProvider::AddListener(ICommand* listener) {
    AppendListener(listener);
}

void CEventProvider::AppendListener(ICommand* listener) {
    if (listener)
        m_listeners.Append(listener);
}

void CEventProvider::RemoveListener(ICommand* listener) {
    ICommand* copy = listener;
    DetachListener(copy, false);
}

void CEventProvider::DetachListener(ICommand*& listener, bool deleteListener) {
    if (!listener)
        return;
    if (!deleteListener) {
        m_listeners.RemoveFirst(listener);
        return;
    }
    m_listeners.RemoveAll(listener);
    delete listener;
    listener = nullptr;
}

void CEventProvider::Notify() {
    if (!m_enabled)
        return;
    m_listeners.NotifyShared(
        [](void* listener, void*) { static_cast<ICommand*>(listener)->Execute(); }, nullptr);
}

CEventProviderWrapper::CEventProviderWrapper()
    : m_forward(this, &CEventProviderWrapper::Notify) {}

CEventProviderWrapper::~CEventProviderWrapper() {
    SetSource(nullptr);
}

void CEventProviderWrapper::SetSource(IEventProvider* source) {
    if (m_source)
        m_source->RemoveListener(&m_forward);
    m_source = source;
    if (m_source)
        m_source->AddListener(&m_forward);
}

} // namespace Tovik::Core
