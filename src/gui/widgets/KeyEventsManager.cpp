/*
 * Routes key events through a map that holds one provider for each filter pointer. Accepts and
 * Notify both go through Walk, which works on a copy of the entries and leaves the clean-up to
 * Prune at the end of the outermost walk. The counter m_event links GetKeyEvent with Prune, and
 * m_destroyed links the destructor with the walks on the stack.
 */
#include "gui/widgets/KeyEventsManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tovik::GUI {

// A provider that knows whether anyone listens.
class CKeyEventsManager::CProvider : public Core::TArgEventProvider<const IKeyEvent&> {
public:
    using Base = Core::TArgEventProvider<const IKeyEvent&>;

    void AppendListener(Listener* listener) override {
        Base::AppendListener(listener);
        // A null listener is not counted, so it cannot make HasListeners true.
        if (listener)
            m_listeners.push_back(listener);
    }
    void RemoveListener(Listener* listener) override {
        Base::RemoveListener(listener);
        std::erase(m_listeners, listener);
    }
    bool HasListeners() const { return !m_listeners.empty(); }

private:
    std::vector<Listener*> m_listeners;
};

CKeyEventsManager::CKeyEventsManager() {
    m_entries.reserve(16);
    m_entries.max_load_factor(1.0f);
}

CKeyEventsManager::~CKeyEventsManager() {
    // Non-null only during a walk, when it points to a local of the outermost Walk call, which is
    // still on the stack.
    if (m_destroyed)
        *m_destroyed = true;
}

Core::TIArgEventProvider<const IKeyEvent&>*
CKeyEventsManager::GetKeyEvent(const IKeyEventFilter* filter) {
    SEntry& entry = m_entries[filter];
    if (!entry.provider)
        entry.provider = std::make_unique<CProvider>();
    // Handed out inside a walk: it must outlive that key event.
    entry.handedOutDuring = m_walkDepth > 0 ? m_event : 0;
    return entry.provider.get();
}

bool CKeyEventsManager::Accepts(const IKeyEvent& event) {
    return Walk(event, EWalk::FirstAccepting);
}

void CKeyEventsManager::Notify(const IKeyEvent& event) {
    Walk(event, EWalk::Every);
}

bool CKeyEventsManager::Walk(const IKeyEvent& event, EWalk mode) {
    bool destroyedFlag = false;
    const bool outermost = m_walkDepth == 0;
    if (outermost) {
        ++m_event;
        m_destroyed = &destroyedFlag;
    }
    const bool& destroyed = *m_destroyed; // the outermost walk's flag outlives the manager
    ++m_walkDepth;

    std::vector<std::pair<IKeyEventFilter*, CProvider*>> snapshot;
    snapshot.reserve(m_entries.size());
    // Raw provider pointers stay valid even if a callback makes the map rehash, because each
    // provider is a separate heap object. Entries added during the walk are not in the copy and
    // miss this event.
    for (auto& [filter, entry] : m_entries)
        snapshot.emplace_back(const_cast<IKeyEventFilter*>(filter), entry.provider.get());

    bool found = false;
    for (auto& [filter, provider] : snapshot) {
        // Tested at each step rather than when copying, so a provider that an earlier callback
        // left without listeners is skipped and its filter is not called.
        if (!provider->HasListeners())
            continue;
        if (filter != nullptr && !filter->Accepts(event)) {
            // Filters and listeners may destroy the manager, so the flag is read after each call
            // out; from then on only locals may be touched, which is why the depth is not
            // restored.
            if (destroyed)
                return found;
            continue;
        }
        if (destroyed)
            return found;
        found = true;
        if (mode == EWalk::FirstAccepting)
            break;
        provider->Notify(event);
        if (destroyed)
            return found;
    }

    --m_walkDepth;
    // A nested walk must not prune, since the outer snapshots still point to the providers.
    if (outermost) {
        m_destroyed = nullptr;
        Prune();
    }
    return found;
}

void CKeyEventsManager::Prune() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const SEntry& entry = it->second;
        // An entry handed out during event 7 survives the end of event 7 without a listener, but
        // not the end of event 8. One handed out between events holds 0, which never matches
        // because m_event is at least 1 here.
        if (!entry.provider->HasListeners() && entry.handedOutDuring != m_event)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

} // namespace Tovik::GUI
