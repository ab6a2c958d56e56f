#pragma once

#include "math/functions/DynamicPropertyValue.h"
#include "serialization/DataStream.h"

#include <string_view>
#include <utility>

namespace Tovik::Testing {

// A registered property value with two numbers as its content, so that a test sees which
// entries a read changed. Values are equal when both numbers are.
class CPairProperty : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{2B0F7C55-91D4-4E86-A3C1-5F0D7E6B4A92}";

    CPairProperty() = default;
    CPairProperty(int a, int b)
        : a(a)
        , b(b) {}

    const void* GetConstInterface(const char* guid) const override {
        return guid && std::string_view(guid) == ClassGUID ? this : nullptr;
    }
    void* GetInterface(const char* guid) override {
        return const_cast<void*>(std::as_const(*this).GetConstInterface(guid));
    }
    IDynamicPropertyValue* Clone() const override { return new CPairProperty(*this); }
    bool IsEqual(const IDynamicPropertyValue& other) const override {
        const auto* pair = static_cast<const CPairProperty*>(other.GetConstInterface(ClassGUID));
        return pair && pair->a == a && pair->b == b;
    }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteInt("a", a) && stream.WriteInt("b", b);
    }
    // Each entry is optional: a missing one keeps its number.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        stream.ReadInt("a", a);
        stream.ReadInt("b", b);
        return true;
    }

    int a = 0;
    int b = 0;
};

inline const CPairProperty* AsPair(const DataModel::Objects::IDynamicPropertyValue& value) {
    return static_cast<const CPairProperty*>(value.GetConstInterface(CPairProperty::ClassGUID));
}

} // namespace Tovik::Testing
