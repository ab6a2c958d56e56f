/*
 * Fills a dictionary with proxies for the metadata items that a factory names. AddMetadataItems
 * walks the names, builds a proxy for each and lets the test of the saving or the restoring
 * function decide whether it goes in. A proxy creates an item's interface objects on first request
 * and keeps them until its own end, so the factory must outlive the proxies.
 */
#include "datamodel/capture/persistence/MetadataItemProxy.h"

#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/persistence/ObjectInterfaces.h"
#include "datamodel/info/ObjectInfo.h"
#include "serialization/Serialize.h"

#include <string>
#include <unordered_map>

namespace Tovik::DataModel {

// Maps the GUID text to the object created for it. A null entry records that the factory gave
// none, so it is not asked again.
struct CMetadataItemPersistentProxy::CCache {
    std::unordered_map<std::string, void*> interfaces;
};

CMetadataItemPersistentProxy::CMetadataItemPersistentProxy(
    const Runtime::INamedObjectsFactory& factory, const char* name)
    : m_cache(std::make_unique<CCache>())
    // Metadata sets hand out their factory as const; creating items leaves the set as is.
    , m_factory(const_cast<Runtime::INamedObjectsFactory*>(&factory))
    , m_name(name) {}

CMetadataItemPersistentProxy::~CMetadataItemPersistentProxy() {
    // A void pointer has no type to delete by, so each object goes back to its factory with the
    // GUID it was created under.
    for (const auto& [guid, object] : m_cache->interfaces) {
        if (object)
            m_factory->DestroyObject(object, guid.c_str());
    }
}

// The proxy keeps ownership of the result, which is valid until the proxy is destroyed.
void* CMetadataItemPersistentProxy::GetInterface(const char* interfaceGUID) {
    if (!interfaceGUID)
        return nullptr;
    // Inserts null only for a GUID not seen before; otherwise the existing entry is returned
    // untouched and its object is reused.
    auto [at, added] = m_cache->interfaces.try_emplace(interfaceGUID, nullptr);
    if (added)
        at->second = m_factory->CreateObject(m_name, interfaceGUID);
    return at->second;
}

const void* CMetadataItemPersistentProxy::GetConstInterface(const char* interfaceGUID) const {
    // The cache is the proxy's own bookkeeping; the item it stands for is not changed.
    return const_cast<CMetadataItemPersistentProxy*>(this)->GetInterface(interfaceGUID);
}

namespace {

template <class Keep>
bool AddMetadataItems(const Runtime::INamedObjectsFactory& factory,
                      Runtime::IDynamicObjectsDictionary& target, Keep keep) {
    auto* names = const_cast<Runtime::INamedObjectsFactory&>(factory).CreateNamesIterator();
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> owned(names);
    if (!names)
        return false;
    bool added = false;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        // Built before the test because keep queries its interfaces. A rejected proxy is destroyed
        // at the continue, along with the objects it created for that query.
        auto proxy = std::make_unique<CMetadataItemPersistentProxy>(factory, name);
        if (!keep(name, *proxy))
            continue;
        // AddObject has to stand left of the ||; the other way round, nothing more would be added
        // after the first success.
        added = target.AddObject(name, proxy.release(), true) || added;
    }
    return added;
}

} // namespace

bool AddPersistentMetadataItems(const Runtime::INamedObjectsFactory& factory,
                                Runtime::IDynamicObjectsDictionary& target,
                                const Containers::IConstNamedAttributes* context,
                                const IDataModelPersistencyPolicy& policy) {
    return AddMetadataItems(
        factory, target, [&](const char* name, CMetadataItemPersistentProxy& proxy) {
            // Evaluation stops at the first refusal, so an item refused by name never has an
            // object created for it.
            return policy.ShouldSaveMetadata(context, &factory, name) &&
                   Persistence::GetConst<Serialization::IValueSerializable>(proxy) &&
                   policy.ShouldSaveObject(context, Persistence::GetConst<IConstObjectInfo>(proxy));
        });
}

bool AddRestorableMetadataItems(const Runtime::INamedObjectsFactory& factory,
                                Runtime::IDynamicObjectsDictionary& target,
                                const Containers::IConstNamedAttributes* context,
                                const IDataModelPersistencyPolicy& policy) {
    return AddMetadataItems(
        factory, target, [&](const char* name, CMetadataItemPersistentProxy& proxy) {
            // Restoring needs the reading interface instead of the writing one, and does not put
            // the item's info to the policy as saving does.
            return policy.ShouldLoadMetadata(context, &factory, name) &&
                   Persistence::GetConst<Serialization::IValueDeSerialize>(proxy);
        });
}

} // namespace Tovik::DataModel
