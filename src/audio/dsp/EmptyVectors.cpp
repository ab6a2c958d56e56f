/*
 * Supplies one shared empty vector per value type, so that a caller can take a count and loop
 * without a null check. Each function keeps its vector as a function-local static and returns a
 * reference to it, so repeated calls give the same object and the caller owns nothing.
 */
#include "audio/dsp/EmptyVectors.h"

#include "audio/dsp/ParamsValues.h"
#include "core/Collection.h"
#include "core/Dirty.h"
#include "core/ValueVector.h"

namespace Tovik::Audio::DSP {

const Containers::IConstValueVector<double>& GetEmptyParamsValues() {
    static const CParamsValues empty(0);
    return empty;
}

const Containers::IConstValueVector<const char*>& GetEmptyStringsValues() {
    static const Containers::ValueVector<const char*, Core::CCharString> empty;
    return empty;
}

const Containers::IConstValueVector<const Math::IFunction&>& GetEmptyFunctionsValues() {
    static const Containers::TPointersValueVector<Math::IFunction> empty;
    return empty;
}

const Containers::IConstValueVector<const Math::IBinaryFunction&>& GetEmptyBinaryFunctionsValues() {
    static const Containers::TPointersValueVector<Math::IBinaryFunction> empty;
    return empty;
}

const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
GetEmptyPropertiesValues() {
    static const Containers::TPointersValueVector<DataModel::Objects::IDynamicPropertyValue> empty;
    return empty;
}

Containers::IVector<Core::IDirty>& GetEmptyDirtyFlags() {
    // Not const, because CFilterProperties returns this object from its mutable GetDirtyFlags as
    // well as from the const one.
    static CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty,
                                             Containers::IVector<Core::IDirty>>
        empty;
    return empty;
}

} // namespace Tovik::Audio::DSP
