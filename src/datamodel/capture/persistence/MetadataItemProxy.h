#pragma once

#include "core/CharString.h"
#include "core/runtime/DynamicObject.h"

#include <memory>

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::Runtime {
class INamedObjectsFactory;
class IDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {

class IDataModelPersistencyPolicy;

// One named metadata item of an object's metadata factory, seen as a dynamic object, so that a
// model state can capture and restore an object's metadata as it does any dictionary. Each
// interface is created by the factory on first request and kept (null answers included); the
// destructor gives every created interface back to the factory.
//
// Borrows the factory, which outlives the proxy. One thread at a time. Not for the audio thread.
class CMetadataItemPersistentProxy : public virtual Runtime::IDynamicObject {
public:
    CMetadataItemPersistentProxy(const Runtime::INamedObjectsFactory& factory, const char* name);
    ~CMetadataItemPersistentProxy() override;

    CMetadataItemPersistentProxy(const CMetadataItemPersistentProxy&) = delete;
    CMetadataItemPersistentProxy& operator=(const CMetadataItemPersistentProxy&) = delete;

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

private:
    struct CCache;

    std::unique_ptr<CCache> m_cache;
    Runtime::INamedObjectsFactory* m_factory;
    Core::CCharString m_name;
};

// Fill the target with owned proxies of the factory's items that the policy lets persist (be
// restored) in the context, and that can be written (read); true when any was added.
bool AddPersistentMetadataItems(const Runtime::INamedObjectsFactory& factory,
                                Runtime::IDynamicObjectsDictionary& target,
                                const Containers::IConstNamedAttributes* context,
                                const IDataModelPersistencyPolicy& policy);
bool AddRestorableMetadataItems(const Runtime::INamedObjectsFactory& factory,
                                Runtime::IDynamicObjectsDictionary& target,
                                const Containers::IConstNamedAttributes* context,
                                const IDataModelPersistencyPolicy& policy);

} // namespace Tovik::DataModel
