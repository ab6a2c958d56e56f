#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/MetadataItemProxy.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/capture/persistence/NestedStateScope.h"
#include "datamodel/capture/persistence/ObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "math/functions/Function.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Capturing a model state from live objects and restoring it into them.

namespace Tovik::AppEngine {

using DataModel::IDataModelPersistencyPolicy;
using DataModel::Persistence::Get;
using DataModel::Persistence::GetConst;
using Runtime::IDynamicObject;

namespace {

constexpr std::string_view CountSuffix = ".count";
constexpr std::string_view MetaSuffix = ".meta";

// A collection that does not take the count it is given is set again at most this many times;
// each set starts the scan over, because setting one count may change others.
constexpr int MaxCountSetsPerEntry = 3;

std::string WithSuffix(const char* name, std::string_view suffix) {
    return std::string(name) + std::string(suffix);
}

// The object named by an entry name without its suffix; null when the name has no such suffix.
IDynamicObject* FindObject(const Runtime::IConstDynamicObjectsDictionary& objects,
                           const char* entryName, std::string_view suffix) {
    const std::string_view name(entryName);
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return nullptr;
    return objects.GetObject(std::string(name.substr(0, name.size() - suffix.size())).c_str());
}

IDynamicObject* FindObject(const Runtime::IConstDynamicObjectsDictionary& objects,
                           const char* name) {
    return objects.GetObject(name);
}

} // namespace

// The groups one capture or restore has entered: each one's content is walked once, however many
// groups hold it, and a group that holds itself (directly or through others) ends the walk there.
// A restore first notes every object that some place of the state sets: a complete state resets
// none of those (a group that holds members of a group stored elsewhere mentions them nowhere).
// A capture enters no group below kMaxGroupNesting others (no stored state would hold it); one
// met that deep is captured where a shorter path reaches it, if any does.
// A custom property's value may be a whole state of its own (a page's): it is captured, and
// restored, once in the walk, at the outermost place that holds it. Stored again inside every
// group holding it, a page held by a group in each of its parents doubled per level.
struct CModelState::SGroupWalk {
    std::unordered_set<const DataModel::IConstObjectsGroup*> entered;
    std::unordered_set<const IDynamicObject*> mentioned;
    std::unordered_set<const IDynamicObject*> properties; // those taken by some place already
    int depth = 0;                           // the groups being captured around the current one
    int limit = DataModel::kMaxGroupNesting; // the groups a capture may nest

    bool Enter(const DataModel::IConstObjectsGroup& group) { return entered.insert(&group).second; }
    bool TakeProperty(const IDynamicObject* property) {
        return property != nullptr && properties.insert(property).second;
    }
};

namespace {

thread_local int t_nestedStateLevels = 0;

} // namespace

CNestedStateScope::CNestedStateScope(int groupLevels)
    : m_levels(groupLevels > 0 ? groupLevels : 0) {
    t_nestedStateLevels += m_levels;
}

CNestedStateScope::~CNestedStateScope() {
    t_nestedStateLevels -= m_levels;
}

int CNestedStateScope::GetTaken() {
    return t_nestedStateLevels;
}

void CModelState::Capture(const Runtime::IConstDynamicObjectsDictionary& objects,
                          const Containers::IConstNamedAttributes* context, bool incremental) {
    SGroupWalk walk;
    walk.limit = std::max(0, DataModel::kMaxGroupNesting - CNestedStateScope::GetTaken());
    CaptureObjects(objects, context, incremental, walk);
}

void CModelState::CaptureObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                                 const Containers::IConstNamedAttributes* context, bool incremental,
                                 SGroupWalk& walk) {
    Clear();
    if (context)
        m_context.CopyAttributes(*context);
    m_incremental = incremental;
    const IDataModelPersistencyPolicy& policy =
        *DataModel::CDataModelPersistencyPolicy::GetDefault();

    // This level's properties are taken before any group below it is entered, so that the groups
    // leave them to it.
    std::unordered_set<const IDynamicObject*> ownProperties;
    DataModel::Persistence::ForEachObject(objects, [&](const char*, const IDynamicObject& object) {
        if (const auto* property = GetConst<DataModel::IConstCaptureCustomProperty>(object);
            property && policy.ShouldSaveObject(context, &property->GetInfo()) &&
            walk.TakeProperty(&object))
            ownProperties.insert(&object);
    });

    // Counts first and without a policy check: a restore must rebuild the items before it can
    // set their values.
    DataModel::Persistence::ForEachObject(
        objects, [&](const char* name, const IDynamicObject& object) {
            if (const auto* collection = GetConst<DataModel::ICollection>(object))
                m_collectionCounts.emplace_back(WithSuffix(name, CountSuffix).c_str(),
                                                collection->GetCount());
        });

    DataModel::Persistence::ForEachObject(
        objects, [&](const char* name, const IDynamicObject& object) {
            const auto* info = GetConst<DataModel::IConstObjectInfo>(object);
            if (const Runtime::INamedObjectsFactory* metadata =
                    info ? info->GetObjectsFactory() : nullptr) {
                Runtime::CDynamicObjectsDictionary items;
                if (DataModel::AddPersistentMetadataItems(*metadata, items, context, policy)) {
                    CModelState& nested = m_meta.emplace_back().GetValue();
                    m_meta.back().SetName(WithSuffix(name, MetaSuffix).c_str());
                    nested.SetPropertyCreatedCommand(m_factory);
                    nested.CaptureObjects(items, context, incremental, walk);
                }
            }
            if (const auto* param = GetConst<DataModel::IConstCaptureParam>(object);
                param && policy.ShouldSaveObject(context, &param->GetInfo()))
                m_params.emplace_back(name, param->GetValue());
            if (const auto* curve = GetConst<DataModel::IConstCaptureCurve>(object);
                curve && policy.ShouldSaveObject(context, &curve->GetInfo()))
                m_curves.emplace_back(name, curve->GetValue().Clone());
            if (const auto* surface = GetConst<DataModel::IConstCaptureSurface>(object);
                surface && policy.ShouldSaveObject(context, &surface->GetInfo()))
                m_surfaces.emplace_back(name, surface->GetValue().Clone());
            if (const auto* text = GetConst<DataModel::IConstCaptureString>(object);
                text && policy.ShouldSaveObject(context, &text->GetInfo())) {
                const char* value = text->GetValue();
                m_strings.emplace_back(name, Core::CCharString(value ? value : ""));
            }
            if (const auto* property = GetConst<DataModel::IConstCaptureCustomProperty>(object);
                property && ownProperties.count(&object) != 0) {
                // A value holding a state of its own lies as much deeper in the document as the
                // groups around it here: its groups get that much less room.
                const CNestedStateScope groupsAbove(walk.depth);
                const DataModel::Objects::IDynamicPropertyValue& value = property->GetValue();
                PropertyEntry& entry = m_properties.emplace_back(name, value.Clone());
                // Prepared for the values a later read creates; not run on the captured clone.
                if (DataModel::Objects::ICustomPropertyInit* init = CreateInit(&value)) {
                    init->Connect(&property->GetInfo());
                    entry.SetCreatedCommand(init);
                }
            }
            if (const auto* group = GetConst<DataModel::IObjectsGroup>(object);
                group && policy.ShouldSaveObject(context, &group->GetInfo())) {
                // The read-only view: capturing never changes the group's members.
                const DataModel::IConstObjectsGroup& members = *group;
                if (walk.depth < walk.limit && walk.Enter(members)) {
                    CModelState& nested = m_groups.emplace_back().GetValue();
                    m_groups.back().SetName(name);
                    nested.SetPropertyCreatedCommand(m_factory);
                    ++walk.depth;
                    nested.CaptureObjects(members.GetObjects(), context, incremental, walk);
                    --walk.depth;
                }
            }
        });

    SortByName();
    m_propertiesInitialized = m_factory != nullptr;
}

void CModelState::Restore(Runtime::IConstDynamicObjectsDictionary& objects) {
    SGroupWalk mentions;
    CollectMentioned(objects, mentions);
    SGroupWalk walk;
    walk.mentioned.swap(mentions.mentioned);
    RestoreObjects(objects, walk);
}

void CModelState::CollectMentioned(const Runtime::IConstDynamicObjectsDictionary& objects,
                                   SGroupWalk& walk) const {
    const auto mention = [&](const auto& list) {
        for (const auto& entry : list) {
            if (const IDynamicObject* object = FindObject(objects, entry.GetName()))
                walk.mentioned.insert(object);
        }
    };
    mention(m_params);
    mention(m_curves);
    mention(m_surfaces);
    mention(m_strings);
    mention(m_properties);
    mention(m_collectionCounts);
    const IDataModelPersistencyPolicy& policy =
        *DataModel::CDataModelPersistencyPolicy::GetDefault();
    for (const StateEntry& entry : m_groups) {
        const IDynamicObject* object = FindObject(objects, entry.GetName());
        const DataModel::IConstObjectsGroup* group =
            object ? GetConst<DataModel::IObjectsGroup>(*object) : nullptr;
        if (group && policy.ShouldLoadObject(&m_context, &group->GetInfo()) && walk.Enter(*group))
            entry.GetValue().CollectMentioned(group->GetObjects(), walk);
    }
}

void CModelState::RestoreObjects(Runtime::IConstDynamicObjectsDictionary& objects,
                                 SGroupWalk& walk) {
    const Containers::IConstNamedAttributes* context = &m_context;
    const IDataModelPersistencyPolicy& policy =
        *DataModel::CDataModelPersistencyPolicy::GetDefault();
    auto restorable = [&](const DataModel::IConstObjectInfo* info) {
        return policy.ShouldLoadObject(context, info);
    };

    // Each property is set once, from the outermost place storing it: a page's value set again
    // by every group holding it loaded the page as many times (a stored state may come from an
    // older capture that held it in each group).
    std::vector<IDynamicObject*> ownProperties;
    ownProperties.reserve(m_properties.size());
    for (const PropertyEntry& entry : m_properties) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        ownProperties.push_back(walk.TakeProperty(object) ? object : nullptr);
    }

    // Collection counts: after every count set, the scan starts over from the first entry (a
    // collection may follow another's count), and each entry is set a bounded number of times,
    // so a collection that refuses its count cannot keep the scan going.
    std::vector<CountEntry*> counts;
    for (CountEntry& entry : m_collectionCounts)
        counts.push_back(&entry);
    std::vector<int> sets(counts.size(), 0);
    for (std::size_t index = 0; index < counts.size();) {
        const CountEntry& entry = *counts[index];
        IDynamicObject* object = FindObject(objects, entry.GetName(), CountSuffix);
        auto* collection = object ? Get<DataModel::ICollection>(*object) : nullptr;
        if (collection && collection->GetCount() != entry.GetValue() &&
            sets[index] < MaxCountSetsPerEntry &&
            restorable(GetConst<DataModel::IConstObjectInfo>(*object))) {
            ++sets[index];
            collection->SetCount(entry.GetValue());
            index = 0;
            continue;
        }
        ++index;
    }

    for (StateEntry& entry : m_meta) {
        IDynamicObject* object = FindObject(objects, entry.GetName(), MetaSuffix);
        const auto* info = object ? GetConst<DataModel::IConstObjectInfo>(*object) : nullptr;
        const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
        if (!metadata)
            continue;
        Runtime::CDynamicObjectsDictionary items;
        if (DataModel::AddRestorableMetadataItems(*metadata, items, context, policy))
            entry.GetValue().RestoreObjects(items, walk);
    }

    for (StateEntry& entry : m_groups) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        auto* group = object ? Get<DataModel::IObjectsGroup>(*object) : nullptr;
        if (group && restorable(&group->GetInfo()) &&
            walk.Enter(static_cast<const DataModel::IConstObjectsGroup&>(*group)))
            entry.GetValue().RestoreObjects(group->GetObjects(), walk);
    }

    if (!m_incremental) {
        std::map<std::string, IDynamicObject*> unmentioned;
        DataModel::Persistence::ForEachWritableObject(
            objects,
            [&](const char* name, IDynamicObject& object) { unmentioned[name] = &object; });
        auto forget = [&](const auto& list) {
            for (const auto& entry : list)
                unmentioned.erase(entry.GetName());
        };
        forget(m_params);
        forget(m_curves);
        forget(m_surfaces);
        forget(m_strings);
        forget(m_properties);
        forget(m_collectionCounts);
        for (const auto& [name, object] : unmentioned) {
            if (walk.mentioned.count(object) == 0 &&
                restorable(GetConst<DataModel::IConstObjectInfo>(*object)))
                Serialization::ResetValueToDefault(*object);
        }
    }

    for (const ParamEntry& entry : m_params) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        auto* param = object ? Get<DataModel::ICaptureParam>(*object) : nullptr;
        if (param && restorable(&param->GetInfo()))
            param->SetValue(entry.GetValue());
    }
    for (const CurveEntry& entry : m_curves) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        auto* curve = object ? Get<DataModel::ICaptureCurve>(*object) : nullptr;
        if (entry.GetValue() && curve && restorable(&curve->GetInfo()))
            curve->SetValue(*entry.GetValue());
    }
    for (const SurfaceEntry& entry : m_surfaces) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        auto* surface = object ? Get<DataModel::ICaptureSurface>(*object) : nullptr;
        if (entry.GetValue() && surface && restorable(&surface->GetInfo()))
            surface->SetValue(*entry.GetValue());
    }
    for (const StringEntry& entry : m_strings) {
        IDynamicObject* object = FindObject(objects, entry.GetName());
        auto* text = object ? Get<DataModel::ICaptureString>(*object) : nullptr;
        if (text && restorable(&text->GetInfo()))
            text->SetValue(entry.GetValue());
    }
    auto owned = ownProperties.begin();
    for (PropertyEntry& entry : m_properties) {
        IDynamicObject* object = *owned++;
        auto* property = object ? Get<DataModel::ICaptureCustomProperty>(*object) : nullptr;
        if (!property)
            continue;
        DataModel::Objects::IDynamicPropertyValue* value = entry.GetValue();
        if (!m_propertiesInitialized) {
            if (DataModel::Objects::ICustomPropertyInit* init = CreateInit(value)) {
                init->Connect(&property->GetInfo());
                entry.SetCreatedCommand(init);
                if (value)
                    init->Execute(value);
            }
        }
        if (value && restorable(&property->GetInfo()))
            property->SetValue(*value);
    }

    m_propertiesInitialized = m_factory != nullptr;
}

} // namespace Tovik::AppEngine
