#pragma once

#include "core/RefCountItem.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/ValueEquality.h"
#include "math/functions/DynamicPropertyValue.h"
#include "math/functions/Function.h"

namespace Tovik::Audio::Plugin {

// Owns a new[] text, null included, for the reference-counted items of text values (a null text
// stays null, unlike a framework string, so that null and "" remain two values).
class CTextHolder {
public:
    explicit CTextHolder(char* text)
        : m_text(text) {}
    ~CTextHolder() { delete[] m_text; }
    CTextHolder(const CTextHolder&) = delete;
    CTextHolder& operator=(const CTextHolder&) = delete;
    operator const char*() const { return m_text; }

private:
    char* m_text;
};

// What the plug-in's capture-object factories need to know of a value kind V: the owned form a
// copy takes, how to copy and dispose of it, the holder of a shared item, the input side's
// same-value test and the output side's equality. Stateless; any thread.
template <class V>
struct TCaptureValueKind;

template <>
struct TCaptureValueKind<const char*> {
    using Owned = char*;
    using Item = Core::MTRefCountItem<const char*, CTextHolder>;
    using OutputEquals = DataModel::Objects::StringEquals;

    static Owned Copy(const char* value) { return Core::StringUtils::Duplicate(value); }
    static void Dispose(Owned value) { delete[] value; }
    static const char* View(Owned value) { return value; }
    static const char* Pointer(const char* value) { return value; }
    // Same text; two nulls are the same, a null and a text are not.
    static bool IsSame(const char* offered, const char* held) {
        return Core::StringUtils::AreEqual(offered, held);
    }
};

// The object kinds (curves, surfaces, custom-property values): copies are clones, items own
// their object.
template <class X>
struct TCaptureObjectValueKind {
    using Owned = X*;
    using Item = Core::MTRefCountItem<const X&, Core::OwnedPtr<const X>>;

    static Owned Copy(const X& value) { return value.Clone(); }
    static void Dispose(Owned value) { delete value; }
    static const X& View(Owned value) { return *value; }
    static const X* Pointer(const X& value) { return &value; }
    // Functions are the same only as the very same object.
    static bool IsSame(const X& offered, const X& held) { return &offered == &held; }
};

template <>
struct TCaptureValueKind<const Math::IFunction&> : TCaptureObjectValueKind<Math::IFunction> {
    using OutputEquals = DataModel::Objects::MathFunctionEquals;
};

template <>
struct TCaptureValueKind<const Math::IBinaryFunction&>
    : TCaptureObjectValueKind<Math::IBinaryFunction> {
    using OutputEquals = DataModel::Objects::MathBinaryFunctionEquals;
};

template <>
struct TCaptureValueKind<const DataModel::Objects::IDynamicPropertyValue&>
    : TCaptureObjectValueKind<DataModel::Objects::IDynamicPropertyValue> {
    using OutputEquals = DataModel::Objects::DynamicPropertyValueEquals;
    // Property values compare by content, asked of the offered value.
    static bool IsSame(const DataModel::Objects::IDynamicPropertyValue& offered,
                       const DataModel::Objects::IDynamicPropertyValue& held) {
        return &offered == &held || offered.IsEqual(held);
    }
};

} // namespace Tovik::Audio::Plugin
