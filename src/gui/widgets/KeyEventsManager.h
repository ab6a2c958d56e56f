#pragma once

#include "core/EventProvider.h"
#include "gui/input/Events.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Tovik::GUI {

// Chooses the key events that one listener wants.
class IKeyEventFilter {
public:
    virtual bool Accepts(const IKeyEvent& event) = 0;
    virtual ~IKeyEventFilter() = default;
};

// The per-key dispatcher behind a widget's key-pressed and key-released events: listeners ask for
// the key events that pass one filter (GetKeyEvent) and receive only those. Every listener of
// the same filter object shares one provider; a null filter passes every key.
//
// Ownership: the manager owns the providers, never the filters, which belong to whoever
// registered them and must outlive their entries.
//
// A provider that has no listener when a key event arrives is discarded after that event, so a
// caller attaches its listener before the next key event; a provider handed out while a key event
// is being delivered survives that event. Accepts and Notify walk a snapshot of the entries, so
// listeners and filters may ask for new providers, add or remove listeners, or notify again,
// during the walk; nothing is freed until the outermost walk has ended. Destroying the manager
// from a listener stops the walk.
//
// GUI thread only; nothing is locked.
class CKeyEventsManager : public virtual IKeyEventFilter,
                          public virtual Core::TIArgNotify<const IKeyEvent&> {
public:
    CKeyEventsManager();
    ~CKeyEventsManager() override;
    CKeyEventsManager(const CKeyEventsManager&) = delete;
    CKeyEventsManager& operator=(const CKeyEventsManager&) = delete;

    // Whether any listener would receive the event.
    bool Accepts(const IKeyEvent& event) override;
    // Delivers the event to the listeners whose filter accepts it.
    void Notify(const IKeyEvent& event) override;
    // The provider for the filter (identity of the pointer; null allowed), made on first request.
    virtual Core::TIArgEventProvider<const IKeyEvent&>* GetKeyEvent(const IKeyEventFilter* filter);
    // How many filters hold a provider.
    int GetProviderCount() const { return static_cast<int>(m_entries.size()); }

private:
    class CProvider;
    struct SEntry {
        std::unique_ptr<CProvider> provider;
        std::uint64_t handedOutDuring = 0; // the key event during which it was last handed out
    };
    enum class EWalk { FirstAccepting, Every };

    // Walks a snapshot; true when an accepting entry with listeners was found (and, for
    // FirstAccepting, the walk stopped there).
    bool Walk(const IKeyEvent& event, EWalk mode);
    void Prune();

    std::unordered_map<const IKeyEventFilter*, SEntry> m_entries;
    std::uint64_t m_event = 0; // numbers the outermost walks
    int m_walkDepth = 0;
    bool* m_destroyed = nullptr; // set by the destructor while a walk runs
};

} // namespace Tovik::GUI
