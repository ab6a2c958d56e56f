#pragma once

#include "appengine/skin/reader/LoadBudget.h"
#include "core/ContainerInterfaces.h"

#include <vector>

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::DataModel {
class ICollectionItem;
} // namespace Tovik::DataModel

namespace Tovik::AppEngine {

class IParsedTemplate;
class ISkinModel;

// How many of count more items fit the load's element budget (all of them without a budget), each
// weighed by what its recorded content would replay before any item is built.
int CountItemsWithinBudget(const IParsedTemplate* content, const LoadBudget& budget, int count);

// Whether a content recording holds anything to build items from: a recording without a single
// element (an empty or blank COLLECTION) has no body, and its collection gets no item factory.
bool HasItemContent(const IParsedTemplate* recorded);

// What a skin collection asks of the maker of its items. The factory holds a vector of item
// slots (GetCount is its size; a slot may be empty) and builds an item into a slot from the
// content recorded for the collection; the collection decides when slots are added, items
// built, detached and deleted, and the slots removed, always inside BeginUpdate / EndUpdate.
//
// Ownership: the collection owns the factory; the factory owns its recorded content and reader
// context, never the items: the collection detaches and deletes every item before it deletes
// the factory. The collection's thread only; not for the audio thread.
class ISkinCollectionItemFactory : public virtual Containers::IConstCount {
public:
    // A batch of changes starts.
    virtual void BeginUpdate() = 0;
    // Appends count empty slots; nothing when count is below 1.
    virtual void AddItemSlots(int count) = 0;
    // Builds the item of the slot from the recorded content with the item variables and stores
    // it there (also when the build failed); true when it was built without error.
    virtual bool CreateItem(int index, const char* id,
                            const Containers::IConstNamedAttributes& variables) = 0;
    // CreateItem for the collection's prototype, built once before any real item.
    virtual bool CreatePrototypeItem(int index, const char* id,
                                     const Containers::IConstNamedAttributes& variables) = 0;
    // Takes the item out of its slot (the slot stays, empty) and hands it to the caller; null
    // outside 0 to GetCount() - 1.
    virtual DataModel::ICollectionItem* DetachItem(int index) = 0;
    // The slot's item; null for an empty slot or outside 0 to GetCount() - 1.
    virtual DataModel::ICollectionItem* GetItem(int index) const = 0;
    // When delta is negative, removes the last -delta slots (at most all); nothing otherwise.
    virtual void RemoveItemSlots(int delta) = 0;
    // The batch ends; refresh says whether what the items show should be laid out again.
    virtual void EndUpdate(bool refresh) = 0;
    // The skin model the items are made in.
    virtual ISkinModel* GetParentModel() = 0;
    // How many of count more items the load's element budget has room for (see
    // CountItemsWithinBudget); count for a factory without a budget.
    virtual int CountItemsThatFit(int count) const { return count; }
    // The collection is going while an item may be in its build (a script of the build tore the
    // skin down): that item is disconnected, and its build stops at the next step without
    // touching the factory, the collection or the skin again.
    virtual void AbandonBuild() {}
    ~ISkinCollectionItemFactory() override = default;
};

// The item slots of an item factory, with every index checked against both bounds. Holds the
// items without owning them (see ISkinCollectionItemFactory). The collection's thread only.
class CCollectionItemSlots {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Below 1: nothing.
    void Add(int count);
    // delta 0 or more: nothing; else the last -delta slots go (at most all of them).
    void Remove(int delta);
    DataModel::ICollectionItem* Get(int index) const;
    // The item, its slot left empty; null outside the slots.
    DataModel::ICollectionItem* Detach(int index);
    // False outside the slots: the caller keeps the item. A slot that still holds an item
    // refuses too, so that no item is lost.
    bool Store(int index, DataModel::ICollectionItem* item);

private:
    bool IsValid(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<DataModel::ICollectionItem*> m_items;
};

} // namespace Tovik::AppEngine
