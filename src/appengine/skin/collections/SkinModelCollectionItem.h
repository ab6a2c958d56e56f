#pragma once

#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/reader/SkinParser.h"
#include "datamodel/capture/Collection.h"

#include <memory>

namespace Tovik::AppEngine {

class IParsedTemplate;

// One item of a collection in the model part of a skin: a small skin model of its own, named by
// the item id ("list[3]"), whose objects are also entered into the parent model under the same
// names (the ids the content gave them, "list[3].gain"). Disconnect removes from the parent only
// the entries that hold the item's own objects, then unlinks the item's model; it may run more
// than once. The destructor disconnects before it deletes the objects, so that whoever listens
// to the parent's dictionary learns of each removal while the object is still alive.
//
// Owns its model; the parent model is borrowed and must outlive the item. The thread of the
// skin model; not for the audio thread.
class CSkinModelCollectionItem : public DataModel::ICollectionItem {
public:
    CSkinModelCollectionItem(ISkinModel& parentModel, const char* id);
    ~CSkinModelCollectionItem() override;

    CSkinModelCollectionItem(const CSkinModelCollectionItem&) = delete;
    CSkinModelCollectionItem& operator=(const CSkinModelCollectionItem&) = delete;

    CSkinModel& GetModel() { return m_model; }
    CHeldElements& GetHeldElements() { return m_heldElements; }

    // The item's object "<item id>.<name>" (just name for an item without id), or null.
    Runtime::IDynamicObject* GetObject(const char* name) override;
    void Disconnect() override;

private:
    ISkinModel& m_parentModel;
    CSkinModel m_model;
    CHeldElements m_heldElements;
};

// Builds the items of a model collection: each from the recorded content, with a fresh reader
// (given a copy of the reader context of the collection's element, when there is one) and a
// fresh model loader whose target is the item's model and whose outer model is the parent. The
// content's messages go to a log of the item's own that is discarded: they only decide the
// answer of CreateItem.
//
// Owns the content, the context and its clones of the custom action factories; the items are
// the collection's (see ISkinCollectionItemFactory). The parent model is borrowed. The thread
// of the skin model; not for the audio thread.
class CSkinModelCollectionItemFactory : public ISkinCollectionItemFactory {
public:
    // Takes the content and the context (null: none).
    CSkinModelCollectionItemFactory(ISkinModel& parentModel, IParsedTemplate* content,
                                    CSkinParser::CParserContext* context);
    ~CSkinModelCollectionItemFactory() override;

    CSkinModelCollectionItemFactory(const CSkinModelCollectionItemFactory&) = delete;
    CSkinModelCollectionItemFactory& operator=(const CSkinModelCollectionItemFactory&) = delete;

    // The action types the items' loaders know (the loader adds its clones here).
    CCustomActionFactoriesMap& GetCustomActionFactories() { return m_customActions; }

    // IConstCount: the number of slots.
    int GetCount() const override { return m_items.GetCount(); }
    // ISkinCollectionItemFactory
    void BeginUpdate() override {}
    void AddItemSlots(int count) override { m_items.Add(count); }
    bool CreateItem(int index, const char* id,
                    const Containers::IConstNamedAttributes& variables) override;
    bool CreatePrototypeItem(int index, const char* id,
                             const Containers::IConstNamedAttributes& variables) override;
    DataModel::ICollectionItem* DetachItem(int index) override { return m_items.Detach(index); }
    DataModel::ICollectionItem* GetItem(int index) const override { return m_items.Get(index); }
    void RemoveItemSlots(int delta) override { m_items.Remove(delta); }
    void EndUpdate(bool) override {}
    ISkinModel* GetParentModel() override { return &m_parentModel; }
    int CountItemsThatFit(int count) const override;

private:
    bool BuildItem(int index, const char* id, const Containers::IConstNamedAttributes& variables,
                   bool prototype);

    CCollectionItemSlots m_items;
    ISkinModel& m_parentModel;
    std::unique_ptr<IParsedTemplate> m_content;
    std::unique_ptr<CSkinParser::CParserContext> m_context;
    CCustomActionFactoriesMap m_customActions;
};

} // namespace Tovik::AppEngine
