#pragma once

#include "core/runtime/DynamicObject.h"
#include "serialization/Serialize.h"

namespace Tovik::DataModel::Objects {

// The value of a custom property of the data model: a dynamic object (it answers its interfaces
// by GUID) that is created through the class registry by class GUID, stored as a typed object,
// cloned and compared. Declared here, below the data model, because the function library defines
// its empty value and the typed-pointer readers are instantiated over it.
//
// Clone returns a new value that the caller owns and deletes through this interface. Threads are
// the owning property's business: one thread at a time per value.
class IDynamicPropertyValue : public virtual Runtime::IDynamicObject,
                              public virtual Serialization::ISerialize,
                              public virtual Serialization::IDeSerialize,
                              public virtual Serialization::ITypeSerializable {
public:
    static constexpr const char* InterfaceGUID = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";

    virtual IDynamicPropertyValue* Clone() const = 0;
    virtual bool IsEqual(const IDynamicPropertyValue& other) const = 0;
};

} // namespace Tovik::DataModel::Objects
