#pragma once

#include "core/ContainerInterfaces.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Core {
class IDirty;
} // namespace Tovik::Core

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

// The process-wide empty vectors that queries with nothing to answer return instead of null.
// Each is built on first use (thread-safe) and lives until the process exits. They have no
// elements, so nothing can change them, even through the mutable dirty-flag vector. Reading them
// never allocates.
namespace Tovik::Audio::DSP {

const Containers::IConstValueVector<double>& GetEmptyParamsValues();
const Containers::IConstValueVector<const char*>& GetEmptyStringsValues();
const Containers::IConstValueVector<const Math::IFunction&>& GetEmptyFunctionsValues();
const Containers::IConstValueVector<const Math::IBinaryFunction&>& GetEmptyBinaryFunctionsValues();
const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
GetEmptyPropertiesValues();
Containers::IVector<Core::IDirty>& GetEmptyDirtyFlags();

} // namespace Tovik::Audio::DSP
