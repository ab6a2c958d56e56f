#include "appengine/skinui/collections/SkinUICollectionItemFactory.h"

#include "appengine/skin/reader/ParsedTemplate.h"
#include "appengine/skinui/collections/SkinUICollectionItem.h"
#include "appengine/skinui/widget/SkinLoadingReport.h"
#include "core/log/MemMessageLog.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutCellInterfaces.h"

#include <memory>
#include <utility>

namespace Tovik::AppEngine {

namespace {

// While an item is built: the container's new cells go after the given cell (when the container
// is a group that holds it); then the container adds at the place it did before, unless it went
// with the skin during the build.
class CInsertionPlace {
public:
    CInsertionPlace(Layout::ILayoutCell* container, Layout::ILayoutCell* after, const bool& alive)
        : m_group(after ? dynamic_cast<Layout::CGroupLayoutCell*>(container) : nullptr)
        , m_after(after)
        , m_alive(alive) {
        if (!m_group)
            return;
        m_savedAtEnd = m_group->IsInsertingAtEnd();
        m_saved = m_group->GetInsertionPoint();
        m_group->SetInsertionPoint(after);
    }
    ~CInsertionPlace() {
        if (!m_group || !m_alive)
            return;
        if (m_savedAtEnd)
            m_group->InsertAtEnd();
        else
            m_group->SetInsertionPoint(m_saved);
    }
    CInsertionPlace(const CInsertionPlace&) = delete;
    CInsertionPlace& operator=(const CInsertionPlace&) = delete;

    // The cell the next item's cells follow: the last one this item added, else the same place.
    Layout::ILayoutCell* GetLastInserted() const {
        if (!m_group)
            return m_after;
        Layout::ILayoutCell* last = m_group->GetInsertionPoint();
        return last ? last : m_after;
    }

private:
    Layout::CGroupLayoutCell* m_group;
    Layout::ILayoutCell* m_after;
    Layout::ILayoutCell* m_saved = nullptr;
    bool m_savedAtEnd = false;
    const bool& m_alive;
};

} // namespace

CSkinUICollectionItemFactory::CSkinUICollectionItemFactory(ISkinUI* parent,
                                                           IParsedTemplate* content,
                                                           GUI::IResourcesManager* resources,
                                                           const CHandlerState& state,
                                                           CSkinParser::CParserContext* context)
    : m_parent(parent)
    , m_content(content)
    , m_resources(resources)
    , m_context(context) {
    m_states.push_back(state);
    m_insertAfter.push_back(nullptr);
}

void CSkinUICollectionItemFactory::SetAnchorCell(Layout::ILayoutCell* anchor) {
    m_insertAfter.front() = anchor;
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory() {
    AbandonBuild();
}

void CSkinUICollectionItemFactory::AbandonBuild() {
    if (!m_building)
        return;
    *m_buildAlive = false;
    // The build deletes the item once it has returned, after the skin went.
    CSkinUICollectionItem* item = std::exchange(m_building, nullptr);
    item->Disconnect();
    item->GetSkinData().DetachFromParent();
}

void CSkinUICollectionItemFactory::BeginUpdate() {
    if (m_updateDepth++ > 0)
        return;
    if (Layout::ILayoutCell* container = GetContainerCell()) {
        m_savedLayoutState = container->IsLayoutEnabled();
        container->SetLayoutEnabled(false, false);
    }
}

void CSkinUICollectionItemFactory::EndUpdate(bool refresh) {
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (Layout::ILayoutCell* container = GetContainerCell())
        container->SetLayoutEnabled(m_savedLayoutState, refresh);
}

void CSkinUICollectionItemFactory::AddItemSlots(int count) {
    m_items.Add(count);
    m_states.resize(static_cast<std::size_t>(m_items.GetCount()) + 1);
    m_insertAfter.resize(m_states.size());
}

void CSkinUICollectionItemFactory::RemoveItemSlots(int delta) {
    m_items.Remove(delta);
    m_states.resize(static_cast<std::size_t>(m_items.GetCount()) + 1);
    m_insertAfter.resize(m_states.size());
}

bool CSkinUICollectionItemFactory::CreateItem(int index, const char* id,
                                              const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, false);
}

bool CSkinUICollectionItemFactory::CreatePrototypeItem(
    int index, const char* id, const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, true);
}

int CSkinUICollectionItemFactory::CountItemsThatFit(int count) const {
    return CountItemsWithinBudget(m_content.get(), m_context ? m_context->budget : nullptr, count);
}

ISkinModel* CSkinUICollectionItemFactory::GetParentModel() {
    return &m_parent->GetModel();
}

bool CSkinUICollectionItemFactory::BuildItem(int index, const char* id,
                                             const Containers::IConstNamedAttributes& variables,
                                             bool prototype) {
    // Only an empty slot is built: an item outside the slots, or over another, would be lost.
    if (index < 0 || index >= GetCount() || m_items.Get(index))
        return false;
    auto item = std::make_unique<CSkinUICollectionItem>(m_parent, id);
    // A script that the build runs may tear down the skin, and this factory with it: from then
    // on only what the build holds here is touched.
    const auto alive = std::make_shared<bool>(true);
    m_buildAlive = alive;
    m_building = item.get();
    CoreUtilities::CMemMessageLog log;
    CSkinParser reader(&log);
    if (m_context)
        reader.SetContext(*m_context);
    bool result = true;
    {
        CSkinUIElementsHandler handler(&log, &reader, &item->GetSkinData(), m_resources, m_parent);
        CSkinModelFactory& loader = handler.GetModelLoader();
        loader.SetAliveFlag(alive);
        m_customActions.RegisterInto(loader);
        const auto slot = static_cast<std::size_t>(index);
        handler.SetCurrentState(m_states[slot]);
        CInsertionPlace place(GetContainerCell(), m_insertAfter[slot], *alive);
        // The container stays switched off: EndUpdate lays it out once for the whole batch.
        handler.SetEndOfBuildLayoutState(false);
        const Containers::CNamedAttributes none;
        result = handler.StartItemRoot(none, prototype);
        loader.ApplyVariablesToReader();
        std::unique_ptr<IParsedTemplateInstance> instance(
            m_content->CreateInstance(variables, reader));
        if (instance)
            instance->Continue();
        instance.reset();
        result = handler.EndItemRoot() && result;
        if (!*alive)
            return false;
        item->GetSkinData().SetLoaded(true);
        item->GetHeldElements().Hold(reader.GetContext().budget, reader.GetBudgetElementsTaken());
        if (slot + 1 < m_states.size()) {
            handler.GetCurrentState(m_states[slot + 1]);
            m_insertAfter[slot + 1] = place.GetLastInserted();
        }
    }
    const bool errors = log.GetMessagesCount(0) != 0;
    if (errors || (prototype && log.GetMessagesCount(1) != 0))
        ShowLoadingReport(log, nullptr, prototype, false, nullptr);
    m_building = nullptr;
    m_items.Store(index, item.release());
    return result && !errors;
}

} // namespace Tovik::AppEngine
