#pragma once

#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include <memory>
#include <vector>

namespace Tovik::GUI {
class IResourcesManager;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

class ISkinUI;
class CSkinUICollectionItem;

// Builds the items of a collection that stands among the widgets of a skin: each item replays
// the collection's recorded content through a reader and a widget element handler of its own,
// starting from the state in which the previous item ended (the first from the state at the
// collection's end tag), so its widgets land in the container, layout parent, table row and 3D
// parent the collection element stood in, with the style it had there.
//
// During a batch of changes (BeginUpdate to EndUpdate) the container's automatic layout is off,
// so creating or removing any number of items lays the container out once, at EndUpdate.
// Errors of an item, and warnings of the prototype only, are shown through the skin loading
// report.
//
// Ownership: the recorded content, the reader context and the cloned action factories are
// owned; items still in slots are not deleted (the collection empties the factory first); the
// parent skin and the resources manager are borrowed. Threads: the skin's GUI thread only.
class CSkinUICollectionItemFactory : public ISkinCollectionItemFactory {
public:
    using CHandlerState = CSkinUIElementsHandler::CHandlerState;

    // content and context are taken over (context may be null).
    CSkinUICollectionItemFactory(ISkinUI* parent, IParsedTemplate* content,
                                 GUI::IResourcesManager* resources, const CHandlerState& state,
                                 CSkinParser::CParserContext* context);
    ~CSkinUICollectionItemFactory() override;
    CSkinUICollectionItemFactory(const CSkinUICollectionItemFactory&) = delete;
    CSkinUICollectionItemFactory& operator=(const CSkinUICollectionItemFactory&) = delete;

    // The action types the items' content may use.
    CCustomActionFactoriesMap& GetCustomActionFactories() { return m_customActions; }
    // The hidden cell that marks the collection's place in its layout parent (a group): the
    // first item's cells go right after it, each next item's after the previous item's, so that
    // items made at any time sit where the collection stood, before the cells that followed it.
    // Borrowed; without one (or outside a group) the cells go where the layout parent adds them.
    void SetAnchorCell(Layout::ILayoutCell* anchor);

    // ISkinCollectionItemFactory
    void BeginUpdate() override;
    void AddItemSlots(int count) override;
    bool CreateItem(int index, const char* id,
                    const Containers::IConstNamedAttributes& variables) override;
    bool CreatePrototypeItem(int index, const char* id,
                             const Containers::IConstNamedAttributes& variables) override;
    DataModel::ICollectionItem* DetachItem(int index) override { return m_items.Detach(index); }
    DataModel::ICollectionItem* GetItem(int index) const override { return m_items.Get(index); }
    void RemoveItemSlots(int delta) override;
    void EndUpdate(bool refresh) override;
    ISkinModel* GetParentModel() override;
    int CountItemsThatFit(int count) const override;
    int GetCount() const override { return m_items.GetCount(); }
    void AbandonBuild() override;

private:
    bool BuildItem(int index, const char* id, const Containers::IConstNamedAttributes& variables,
                   bool prototype);
    Layout::ILayoutCell* GetContainerCell() const { return m_states.front().rootLayoutParent; }

    ISkinUI* m_parent;
    std::unique_ptr<IParsedTemplate> m_content;
    GUI::IResourcesManager* m_resources;
    std::unique_ptr<CSkinParser::CParserContext> m_context;
    bool m_savedLayoutState = false;
    // Nested batches switch the container's layout once, at the outermost.
    int m_updateDepth = 0;
    CCustomActionFactoriesMap m_customActions;
    // One entry more than there are item slots: entry i is the state item i starts from, entry
    // i + 1 receives the state it ended in.
    std::vector<CHandlerState> m_states;
    // In step with m_states: the cell of the container after which item i's cells go.
    std::vector<Layout::ILayoutCell*> m_insertAfter;
    CCollectionItemSlots m_items;
    // The item whose build is under way (not in its slot yet), and the flag its build shares:
    // it falls when the factory goes or the build is abandoned.
    CSkinUICollectionItem* m_building = nullptr;
    std::shared_ptr<bool> m_buildAlive;
};

} // namespace Tovik::AppEngine
