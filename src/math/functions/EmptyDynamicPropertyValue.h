#pragma once

#include "math/functions/DynamicPropertyValue.h"

namespace Tovik::DataModel::Objects {

// The property value without content: the default value of custom properties. It stores nothing
// (its type alone identifies it), equals exactly the other empty values, and answers only its own
// class GUID as an interface. Immutable, so any thread may use it.
class CEmptyDynamicPropertyValue : public virtual IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{161949FE-1A10-44e5-80F6-0B946CA65F5B}";

    CEmptyDynamicPropertyValue() = default;
    CEmptyDynamicPropertyValue(const CEmptyDynamicPropertyValue&) = default;
    CEmptyDynamicPropertyValue& operator=(const CEmptyDynamicPropertyValue&) = delete;

    // The object itself for exactly its own class GUID (byte for byte); null for anything else,
    // the interface GUID of IDynamicPropertyValue and null included.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

    IDynamicPropertyValue* Clone() const override;
    // True exactly when the other value is an empty value too.
    bool IsEqual(const IDynamicPropertyValue& other) const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

} // namespace Tovik::DataModel::Objects
