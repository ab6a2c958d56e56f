#pragma once

#include "core/runtime/TypeInfo.h"

namespace Tovik::Containers {
template <class T>
class IConstValueIterator;
} // namespace Tovik::Containers

namespace Tovik::Runtime {

// Creates objects by name for an interface GUID: the metadata items of an object's description,
// multi-thread proxies of a model's objects, loaders by file type. The caller owns what it gets
// and hands it back to the same factory with DestroyObject.
class INamedObjectsFactory {
public:
    // A new object of that name seen through the interface, or null.
    virtual void* CreateObject(const char* name, const char* interfaceGUID) = 0;
    // Deletes an object this factory made for the interface; false when the factory does not
    // know the interface.
    virtual bool DestroyObject(void* object, const char* interfaceGUID) = 0;
    // A new iterator over the names the factory knows (the caller deletes it), or null when the
    // factory does not list its names.
    virtual Containers::IConstValueIterator<const char*>* CreateNamesIterator() = 0;
    virtual ~INamedObjectsFactory() = default;
};

// A named-objects factory that can be copied through its interface (metadata sets keep clones).
class IClonableNamedObjectsFactory : public virtual INamedObjectsFactory {
public:
    // A new copy owned by the caller.
    virtual IClonableNamedObjectsFactory* Clone() const = 0;
};

template <>
struct TTypeInfoTraits<INamedObjectsFactory> {
    static constexpr const char* Name = "Runtime::INamedObjectsFactory";
    static constexpr const char* GUID = "{DAAB4E88-C323-49DE-A272-A0BB8AD91134}";
};

} // namespace Tovik::Runtime
