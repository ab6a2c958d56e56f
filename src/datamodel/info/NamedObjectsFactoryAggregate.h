#pragma once

#include "core/runtime/NamedObjectsFactory.h"

#include <list>
#include <memory>

namespace Tovik::DataModel::Objects {

// One named-objects factory that answers for several: each request goes to the member factories
// in the order they were appended, and the first that answers wins. A description's metadata
// factory is such an aggregate when more than one source of metadata serves it.
//
// Owns its members. Members are appended only while the owner builds it; afterwards any thread
// that may read the owner may use it (it takes no lock). Not for the audio thread (it allocates).
class CNamedObjectsFactoryAggregate : public virtual Runtime::IClonableNamedObjectsFactory {
public:
    CNamedObjectsFactoryAggregate() = default;
    // Holds a clone of each of the other aggregate's members, in the same order.
    CNamedObjectsFactoryAggregate(const CNamedObjectsFactoryAggregate& other);
    CNamedObjectsFactoryAggregate& operator=(const CNamedObjectsFactoryAggregate&) = delete;
    ~CNamedObjectsFactoryAggregate() override;

    // Takes ownership of the factory and asks it after the members already held; null adds
    // nothing.
    void Append(Runtime::IClonableNamedObjectsFactory* factory);

    // The first member's object for that name and interface; null for a null name or GUID, or
    // when no member makes one.
    void* CreateObject(const char* name, const char* interfaceGUID) override;
    // Hands the object to the members in order until one knows the interface (and has deleted
    // it); false for a null GUID or when none knows it.
    bool DestroyObject(void* object, const char* interfaceGUID) override;
    // The members' names, member by member in order, in one iterator (possibly empty, never null)
    // that the caller deletes.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override;
    Runtime::IClonableNamedObjectsFactory* Clone() const override;

private:
    std::list<std::unique_ptr<Runtime::IClonableNamedObjectsFactory>> m_members;
};

} // namespace Tovik::DataModel::Objects
