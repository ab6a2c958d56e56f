#pragma once

#include "appengine/skin/reader/LoadBudget.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "datamodel/capture/Collection.h"

namespace Tovik::AppEngine {

// One item of a collection that stands among the widgets of a skin: a skin data of its own,
// named by the item id, whose model objects are also entered into the parent skin's model and
// whose widgets are placed in the container the collection element stood in. The item is a
// capture source of the parent skin (its gestures are the skin's) and joins the parent's
// disconnect-all.
//
// Disconnect ends the item's gestures, leaves the parent skin, removes from the parent's model
// the entries that hold the item's own objects (an entry of the same name that another owner
// holds stays) and lets go of its widgets; it may run more than once (the destructor runs it
// again), and only the first run reaches the parent. Ownership: the collection's item factory
// creates it and the collection deletes it; the parent skin is borrowed and outlives it. Threads:
// the skin's GUI thread only.
class CSkinUICollectionItem : public DataModel::ICollectionItem {
public:
    CSkinUICollectionItem(ISkinUI* parent, const char* id);
    ~CSkinUICollectionItem() override;
    CSkinUICollectionItem(const CSkinUICollectionItem&) = delete;
    CSkinUICollectionItem& operator=(const CSkinUICollectionItem&) = delete;

    // ICollectionItem: the object that the content declared as "<item id>.<name>".
    Runtime::IDynamicObject* GetObject(const char* name) override;
    // IDisconnect
    void Disconnect() override;

    CGUISkinData& GetSkinData() { return m_skinData; }
    CHeldElements& GetHeldElements() { return m_heldElements; }

private:
    ISkinUI* m_parent;
    CGUISkinData m_skinData;
    bool m_registered = false;
    CHeldElements m_heldElements;
};

} // namespace Tovik::AppEngine
