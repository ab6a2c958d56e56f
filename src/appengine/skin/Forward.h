#pragma once

// Declarations of the skin document model for headers that only name its types, with the
// run-time descriptions of the interfaces that typed lookups ask for.

#include "core/runtime/TypeInfo.h"

namespace Tovik::AppEngine {
class ISkinModel;
class IConstAppObjectsDictionary;
} // namespace Tovik::AppEngine

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<AppEngine::ISkinModel> {
    static constexpr const char* Name = "ISkinModel";
    static constexpr const char* GUID = "{B016A005-F4AF-4481-90F5-E26269045BAE}";
};

} // namespace Tovik::Runtime
