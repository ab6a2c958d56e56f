#pragma once

#include "appengine/skin/collections/SkinCollection.h"
#include "core/Command.h"

#include <vector>

namespace Tovik::AppEngine {

// A read-only collection with one item per item of its sources (the FOREACH element): its count
// is the smallest count among the sources, within its range and the ceiling, and 0 without a
// source. Each item gets, besides the two variables of every collection, one per source:
// "<source id>_<item>_id" = "<source id>[<index>]".
//
// When a source is about to shrink, the items whose counterparts will go are disconnected at
// once (before the source deletes its own items); they are deleted when the source's changed
// event arrives. Sources are borrowed: Disconnect (which the skin model runs before it deletes
// anything) stops listening to them and forgets them. Threads as CSkinCollectionBase.
class CForEachSkinCollection : public CSkinCollectionBase {
public:
    explicit CForEachSkinCollection(const char* id);
    ~CForEachSkinCollection() override;

    // Follows the source (null: ignored) and updates the items.
    void AddCollection(const char* id, DataModel::IConstCollection* source);
    int GetSourcesCount() const { return static_cast<int>(m_sources.size()); }

    void Disconnect() override;

protected:
    void AddItemVariables(Containers::CNamedAttributes& variables, int index) override;
    bool PreCompileSources() override;

private:
    struct CSource {
        Core::CCharString id;
        DataModel::IConstCollection* collection;
    };

    // The smallest count among the sources, 0 without any.
    int GetSourcesMinCount() const;
    void OnSourceCountChanging(int count);
    void OnSourceChanged();

    std::vector<CSource> m_sources;
    Core::TArgCommand<CForEachSkinCollection, int> m_onSourceCountChanging;
    Core::TCommand<CForEachSkinCollection> m_onSourceChanged;
};

} // namespace Tovik::AppEngine
