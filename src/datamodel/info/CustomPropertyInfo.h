#pragma once

#include "core/Ownership.h"
#include "datamodel/info/ObjectInfo.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a model custom property: the object description plus the property
// value to which the property resets.
class IConstCustomPropertyInfo : public virtual IConstObjectInfo {
public:
    // The default value; it belongs to the description, so a holder keeps a clone.
    virtual const IDynamicPropertyValue& GetDefault() const = 0;
};

// The description of a custom property (an opaque, serializable value such as the DSP state).
// Its default is the empty property value unless a whole description is copied in with Set;
// there is no writable interface of its own.
//
// Ownership: the default value is owned and never null. Threads: not synchronised; one thread at
// a time, listeners run on the changing thread. Not for the audio thread.
class CCustomPropertyInfo : public CObjectInfo,
                            public virtual IObjectInfo,
                            public virtual IConstCustomPropertyInfo {
public:
    explicit CCustomPropertyInfo(const char* name = nullptr, const char* comment = nullptr,
                                 const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    // Name, comment, (a clone of) the factory and a clone of the default, without notifying.
    explicit CCustomPropertyInfo(const IConstCustomPropertyInfo& other);
    CCustomPropertyInfo(const CCustomPropertyInfo& other);
    // Copies everything and notifies once.
    CCustomPropertyInfo& operator=(const CCustomPropertyInfo& other);
    ~CCustomPropertyInfo() override;

    const IDynamicPropertyValue& GetDefault() const override;

    // Copies name, comment, factory and a clone of the default (the description itself included);
    // notifies once.
    using CObjectInfo::Set;
    void Set(const IConstCustomPropertyInfo& other);

    using CObjectInfo::Assign;
    CCustomPropertyInfo& Assign(const CCustomPropertyInfo& other);

private:
    Core::TOwnership<IDynamicPropertyValue> m_default;
};

} // namespace Tovik::DataModel::Objects
