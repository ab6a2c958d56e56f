#pragma once

// Declarations of the windowing layer for headers that only name its types, with the run-time
// descriptions of the interfaces that typed lookups ask for.

#include "core/runtime/TypeInfo.h"

namespace Tovik::GUI {
class IWidget; // gui/WidgetInterfaces.h
} // namespace Tovik::GUI

namespace Tovik::Runtime {

// Widgets exposed as dynamic objects answer to this GUID.
template <>
struct TTypeInfoTraits<GUI::IWidget> {
    static constexpr const char* Name = "IWidget";
    static constexpr const char* GUID = "{38101C8C-BF9A-4DC9-A467-2ED34D14D7CB}";
};

} // namespace Tovik::Runtime
