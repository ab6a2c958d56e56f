/*
 * Keeps as many items as the shortest source has, within the collection's range, by following two
 * events of each source. The count-changing event disconnects items early, and the changed event
 * recomputes the count and lets the base class create or delete items. Both listeners are members
 * of this object, so they must leave every source before it is destroyed.
 */
#include "appengine/skin/collections/ForEachSkinCollection.h"

#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "core/text/NamedAttributes.h"

#include <string>

namespace Tovik::AppEngine {

CForEachSkinCollection::CForEachSkinCollection(const char* id)
    : CSkinCollectionBase(id)
    , m_onSourceCountChanging(this, &CForEachSkinCollection::OnSourceCountChanging)
    , m_onSourceChanged(this, &CForEachSkinCollection::OnSourceChanged) {}

CForEachSkinCollection::~CForEachSkinCollection() {
    // The base destructor can't reach this override, so the listeners are removed here, while the
    // source list still exists.
    Disconnect();
}

void CForEachSkinCollection::AddCollection(const char* id, DataModel::IConstCollection* source) {
    if (!source)
        return;
    m_sources.push_back({Core::CCharString(id ? id : ""), source});
    source->GetChangedEvent().AddListener(&m_onSourceChanged);
    source->GetCountChangingEvent().AddListener(&m_onSourceCountChanging);
    // With the default range, a first source of 5 items gives a count of 5, and adding one of 3
    // cuts it to 3.
    ApplyCount(ClampCount(GetSourcesMinCount()));
}

int CForEachSkinCollection::GetSourcesMinCount() const {
    if (m_sources.empty())
        return 0;
    int smallest = m_sources.front().collection->GetCount();
    for (const CSource& source : m_sources) {
        if (source.collection->GetCount() < smallest)
            smallest = source.collection->GetCount();
    }
    return smallest < 0 ? 0 : smallest;
}

// The argument is the new count of one source. With 5 items here, a source going from 8 to 6
// changes nothing, while one going to 3 disconnects items 3 and 4.
void CForEachSkinCollection::OnSourceCountChanging(int count) {
    // A growing source cuts nothing: no batch is opened for it.
    if (!GetItemFactory() || count >= GetCount())
        return;
    const bool opened = OpenUpdate();
    DisconnectItems(count, GetCount());
    if (opened)
        CloseUpdate(false);
}

void CForEachSkinCollection::OnSourceChanged() {
    ApplyCount(ClampCount(GetSourcesMinCount()));
}

void CForEachSkinCollection::AddItemVariables(Containers::CNamedAttributes& variables, int index) {
    // For source "bands", item name "item" and index 2, this sets "bands_item_id" to "bands[2]";
    // the prototype's index of -1 gives "bands[]".
    const std::string itemIdName = std::string("_") + GetItemName() + "_id";
    const std::string suffix = index < 0 ? "[]" : "[" + std::to_string(index) + "]";
    for (const CSource& source : m_sources) {
        const std::string id(source.id);
        variables.SetAttribute((id + itemIdName).c_str(), (id + suffix).c_str());
    }
}

bool CForEachSkinCollection::PreCompileSources() {
    bool result = true;
    // PreCompile stands before the && so that a failed source doesn't keep the later ones from
    // being compiled.
    for (const CSource& source : m_sources)
        result = source.collection->PreCompile() && result;
    return result;
}

void CForEachSkinCollection::Disconnect() {
    CSkinCollectionBase::Disconnect();
    for (const CSource& source : m_sources) {
        source.collection->GetChangedEvent().RemoveListener(&m_onSourceChanged);
        source.collection->GetCountChangingEvent().RemoveListener(&m_onSourceCountChanging);
    }
    m_sources.clear();
}

} // namespace Tovik::AppEngine
