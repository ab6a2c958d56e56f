#pragma once

#include <string>

#include "core/CharString.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Collection.h"

#include <climits>
#include <memory>

namespace Tovik::Containers {
class CNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

class ISkinCollectionItemFactory;

// A skin model object holding a variable number of copies of recorded content (a COLLECTION or
// FOREACH element): it decides how many items exist, which item variables each receives
// ("<item>_index", "<item>_id" = "<id>[<index>]") and when items are created, disconnected and
// deleted; an item factory attached at the element's end tag builds them. Growing appends items,
// shrinking removes them from the end, disconnecting all of them before deleting the first; the
// count-changing event (with the new count) comes before, the changed event after.
//
// Every count lies between 0 and kMaxItems, whatever the range, a ".count" write or a source
// says; a count cut down to kMaxItems is logged to the parent model's log. The prototype item
// (PreCompile) is built once, before any real item, and discarded by the build sequence.
//
// Owns its item factory and, through it, the items. A change made from inside an update (a
// listener or an item setting the count again) is applied once the running update ends. The
// thread of the skin model; no lock; never on the audio thread.
class CSkinCollectionBase : public virtual DataModel::IConstCollection {
public:
    // Each item is a complete parse and build: a few thousand is more than a skin shows, and
    // keeps one count write from holding the GUI thread for long.
    static constexpr int kMaxItems = 4096;
    // The warning given when a count asked for a collection is cut down to kMaxItems.
    static std::string CeilingMessage(const char* id, long long count);

    explicit CSkinCollectionBase(const char* id);
    // Count 0 (every item disconnected and deleted, both events notified), then the factory.
    ~CSkinCollectionBase() override;

    CSkinCollectionBase(const CSkinCollectionBase&) = delete;
    CSkinCollectionBase& operator=(const CSkinCollectionBase&) = delete;

    const char* GetId() const { return m_id; }
    const char* GetItemName() const { return m_itemName; }
    void SetItemName(const char* name) { m_itemName = name ? name : ""; }
    // A negative bound is no bound; the count is not clamped again here.
    void SetCountRange(int minimum, int maximum);
    int GetMinCount() const { return m_minCount; }
    int GetMaxCount() const { return m_maxCount; }
    // Takes the factory (null: none) and updates the items at once; the items of a factory it
    // replaces are deleted first.
    void SetItemFactory(ISkinCollectionItemFactory* factory);
    ISkinCollectionItemFactory* GetItemFactory() const { return m_factory.get(); }
    // The parameter published over the count (not owned); forgotten by Disconnect.
    void SetCountParam(DataModel::ICaptureParam* param) { m_countParam = param; }

    // After every collection of a build was pre-compiled: the prototype is disconnected, then
    // (once all are disconnected) deleted and its slot removed.
    void DisconnectPrototype();
    void DiscardPrototype();

    // IConstCount
    int GetCount() const override { return m_count; }
    // IDisconnect: disconnects every item (they stay until the count drops); an update under way
    // (whose item build disconnected the collection) builds no further item.
    void Disconnect() override;
    // IConstCollection
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override {
        return m_countChanging;
    }
    Core::IEventProvider& GetChangedEvent() const override { return m_changed; }
    DataModel::ICollectionItem* GetItem(int index) const override;
    bool PreCompile() override;

protected:
    // The item variables beyond the two of every collection; index -1 for the prototype.
    virtual void AddItemVariables(Containers::CNamedAttributes& variables, int index);
    virtual bool PreCompileSources() { return true; }

    // The count within the range, then within 0 to kMaxItems (logged when the ceiling bites).
    int ClampCount(long long count) const;
    // Warns that count more items were refused: they would pass the load's element budget.
    void LogRefusedItems(int count) const;
    // Stores the count and brings the items to it. False when the collection went meanwhile (an
    // item's build tore its skin down): the caller touches nothing of it again.
    bool ApplyCount(int count);
    bool UpdateItems();
    // Opens a batch of the factory unless one is open; true when this call opened it.
    bool OpenUpdate();
    void CloseUpdate(bool refresh);
    // Disconnects the items of the slots from first to end - 1 that exist, ascending.
    void DisconnectItems(int first, int end);
    DataModel::ICaptureParam* GetCountParamField() const { return m_countParam; }

private:
    void MakeItemVariables(Containers::CNamedAttributes& variables, int index);

    DataModel::ICaptureParam* m_countParam = nullptr;
    int m_count = 0;
    Core::CCharString m_id;
    Core::CCharString m_itemName{"item"};
    std::unique_ptr<ISkinCollectionItemFactory> m_factory;
    bool m_preCompiled = false;
    int m_prototypeSlot = -1;
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_changed;
    bool m_updating = false;
    bool m_inUpdateItems = false;
    // Falls when the collection goes; an update under way checks it after each item it builds.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_abandonUpdate = false;
    int m_minCount = 0;
    int m_maxCount = -1;
};

// A collection whose count the skin sets: through its ".count" parameter, the model state or
// any caller of SetCount. Rules and threads as CSkinCollectionBase.
class CSkinCollection : public CSkinCollectionBase, public virtual DataModel::ICollection {
public:
    explicit CSkinCollection(const char* id)
        : CSkinCollectionBase(id) {}

    // Clamped as the class comment says; answers the count stored.
    int SetCount(int count) override;
    DataModel::ICaptureParam* GetCountParam() const override { return GetCountParamField(); }
};

} // namespace Tovik::AppEngine
