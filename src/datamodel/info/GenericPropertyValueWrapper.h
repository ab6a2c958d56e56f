#pragma once

#include "core/RefCountItem.h"
#include "math/functions/DynamicPropertyValue.h"

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

template <class T>
struct TFunctionPropertyValueGUID;

template <>
struct TFunctionPropertyValueGUID<Math::IFunction> {
    static constexpr const char* Value = "{60E838D9-DCCA-411A-ACB4-8467D45379C0}";
};

template <>
struct TFunctionPropertyValueGUID<Math::IBinaryFunction> {
    static constexpr const char* Value = "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}";
};

// A custom-property value that holds a function object (T: Math::IFunction for a curve shape,
// Math::IBinaryFunction for a surface), so that a shape can live in a custom property and be
// saved and restored with the model. Made empty by the class registry when a stored value of its
// class is read; its function then comes from the stored record.
//
// Copies (the copy constructor and Clone) share the function through one reference-counted
// holder instead of duplicating it, and two values are equal exactly when they share it. Reading
// never changes a shared function: it replaces the holder. The holder's count is atomic, so
// values sharing a function may be copied and destroyed on different threads; everything else
// is one thread at a time. Not for the audio thread (copies and reads allocate).
template <class T>
class GenericPropertyValueWrapper : public virtual IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = TFunctionPropertyValueGUID<T>::Value;

    GenericPropertyValueWrapper() = default;
    // Holds a clone of the function; null makes an empty value.
    explicit GenericPropertyValueWrapper(const T* function);
    // Shares the other's function.
    GenericPropertyValueWrapper(const GenericPropertyValueWrapper& other);
    GenericPropertyValueWrapper& operator=(const GenericPropertyValueWrapper&) = delete;
    ~GenericPropertyValueWrapper() override;

    // The value itself for its class GUID; the held function for T's interface GUID (null when
    // empty); null otherwise.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    // One object entry "object": the function as a typed record (just "isNull" when empty).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A complete stream replaces the function by the one its record names (empty when the
    // record is missing or unreadable). An incremental stream changes only what it holds: a
    // missing entry keeps the function; an entry without a class updates a private copy of it.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    IDynamicPropertyValue* Clone() const override;
    // True when the other value is of this class and shares this value's function (two empty
    // values are equal); separately read equal functions are not.
    bool IsEqual(const IDynamicPropertyValue& other) const override;

private:
    using CHolder = Core::IRefCountItem<T&>;

    // Releases the current holder and takes the function over (no clone); null empties.
    void Replace(T* function);

    CHolder* m_holder = nullptr;
};

using CFunctionPropertyValue = GenericPropertyValueWrapper<Math::IFunction>;
using CBinaryFunctionPropertyValue = GenericPropertyValueWrapper<Math::IBinaryFunction>;

extern template class GenericPropertyValueWrapper<Math::IFunction>;
extern template class GenericPropertyValueWrapper<Math::IBinaryFunction>;

} // namespace Tovik::DataModel::Objects
