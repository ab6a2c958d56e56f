#include "appengine/skinui/collections/SkinUICollectionItemFactory.h"

#include "appengine/skin/reader/ParsedTemplate.h"
#include "appengine/skinui/collections/SkinUICollectionItem.h"
#include "appengine/skinui/widget/SkinLoadingReport.h"
#include "core/log/MemMessageLog.h"
#include "layout/LayoutCellInterfaces.h"

namespace Tovik::AppEngine {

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
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory() = default;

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
}

void CSkinUICollectionItemFactory::RemoveItemSlots(int delta) {
    m_items.Remove(delta);
    m_states.resize(static_cast<std::size_t>(m_items.GetCount()) + 1);
}

bool CSkinUICollectionItemFactory::CreateItem(int index, const char* id,
                                              const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, false);
}

bool CSkinUICollectionItemFactory::CreatePrototypeItem(
    int index, const char* id, const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, true);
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
    auto* item = new CSkinUICollectionItem(m_parent, id);
    CoreUtilities::CMemMessageLog log;
    CSkinParser reader(&log);
    if (m_context)
        reader.SetContext(*m_context);
    bool result = true;
    {
        CSkinUIElementsHandler handler(&log, &reader, &item->GetSkinData(), m_resources, m_parent);
        CSkinModelFactory& loader = handler.GetModelLoader();
        m_customActions.RegisterInto(loader);
        const auto slot = static_cast<std::size_t>(index);
        handler.SetCurrentState(m_states[slot]);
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
        item->GetSkinData().SetLoaded(true);
        if (slot + 1 < m_states.size())
            handler.GetCurrentState(m_states[slot + 1]);
    }
    const bool errors = log.GetMessagesCount(0) != 0;
    if (errors || (prototype && log.GetMessagesCount(1) != 0))
        ShowLoadingReport(log, nullptr, prototype, false, nullptr);
    m_items.Store(index, item);
    return result && !errors;
}

} // namespace Tovik::AppEngine
