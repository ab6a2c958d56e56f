/*
 * Builds each item of a model collection as a skin model of its own, by replaying the recorded
 * content through a fresh reader and loader. CreateItem and CreatePrototypeItem both end in
 * BuildItem and differ only in the flag that reaches the model options. An item is stored even
 * when its content reported errors, which show only in the return value. On teardown the item's
 * objects leave the parent model before the item's own model is destroyed.
 */
#include "appengine/skin/collections/SkinModelCollectionItem.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/reader/ParsedTemplate.h"
#include "core/log/MemMessageLog.h"
#include "core/text/NamedAttributes.h"

#include <string>

namespace Tovik::AppEngine {

CSkinModelCollectionItem::CSkinModelCollectionItem(ISkinModel& parentModel, const char* id)
    : m_parentModel(parentModel)
    , m_model(parentModel.GetTimerProvider(), parentModel.GetThreadInvoker(),
              parentModel.GetPropertyCreatedCommand(), nullptr) {
    m_model.SetName(id ? id : "");
    // Its groups and the parent's (other items' too) may hold one another: one nesting bound.
    m_model.SetGroupHolders(parentModel.GetGroupHolders());
}

CSkinModelCollectionItem::~CSkinModelCollectionItem() {
    // The parent's entries go while the objects are alive; the model then deletes them.
    Disconnect();
}

Runtime::IDynamicObject* CSkinModelCollectionItem::GetObject(const char* name) {
    if (!name)
        return nullptr;
    const char* own = m_model.GetName();
    if (!own || !*own)
        return m_model.GetObjects().GetObject(name);
    const std::string fullName = std::string(own) + "." + name;
    return m_model.GetObjects().GetObject(fullName.c_str());
}

// The destructor calls this again even if the collection has already done so, so both steps have
// to tolerate an item that is already disconnected.
void CSkinModelCollectionItem::Disconnect() {
    RemoveModelObjects(m_parentModel, m_model);
    m_model.Unlink();
}

CSkinModelCollectionItemFactory::CSkinModelCollectionItemFactory(
    ISkinModel& parentModel, IParsedTemplate* content, CSkinParser::CParserContext* context)
    : m_parentModel(parentModel)
    , m_content(content)
    , m_context(context) {}

// Defined here because unique_ptr needs the complete IParsedTemplate to delete it, and the header
// only forward-declares that type.
CSkinModelCollectionItemFactory::~CSkinModelCollectionItemFactory() = default;

int CSkinModelCollectionItemFactory::CountItemsThatFit(int count) const {
    return CountItemsWithinBudget(m_content.get(), m_context ? m_context->budget : nullptr, count);
}

bool CSkinModelCollectionItemFactory::CreateItem(
    int index, const char* id, const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, false);
}

bool CSkinModelCollectionItemFactory::CreatePrototypeItem(
    int index, const char* id, const Containers::IConstNamedAttributes& variables) {
    return BuildItem(index, id, variables, true);
}

bool CSkinModelCollectionItemFactory::BuildItem(int index, const char* id,
                                                const Containers::IConstNamedAttributes& variables,
                                                bool prototype) {
    // Until Store accepts it, the item belongs to this function alone.
    auto* item = new CSkinModelCollectionItem(m_parentModel, id);
    bool result = true;
    {
        // The log is declared first so that it is destroyed last: the reader and the loader both
        // hold its address. The block ends their lives before the item is stored.
        CoreUtilities::CMemMessageLog log;
        CSkinParser reader(&log);
        if (m_context)
            reader.SetContext(*m_context);
        CSkinModelFactory loader(&log, &reader, &item->GetModel(), &m_parentModel);
        // Action types and variables have to be in place before the content is replayed below.
        m_customActions.RegisterInto(loader);
        loader.ApplyVariablesToReader();
        // The content is read as the body of a MODEL element without attributes.
        const Containers::CNamedAttributes none;
        result = loader.ApplyModelOptions(none, prototype);
        if (m_content) {
            std::unique_ptr<IParsedTemplateInstance> instance(
                m_content->CreateInstance(variables, reader));
            if (instance)
                instance->Continue();
        }
        // The call stands left of && so that the build sequence runs even when the options failed;
        // the other order would skip it.
        result = loader.RunBuildSequence() && result;
        result = result && log.GetMessagesCount(0) == 0;
        // Read after the build, when the number covers everything this reader took, and passed on
        // for a failed build as well.
        item->GetHeldElements().Hold(reader.GetContext().budget, reader.GetBudgetElementsTaken());
    }
    if (!m_items.Store(index, item)) {
        // Outside the slots (or a slot still taken): nobody could ever delete it.
        delete item;
        return false;
    }
    return result;
}

} // namespace Tovik::AppEngine
