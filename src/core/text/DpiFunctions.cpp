#include "core/text/DpiFunctions.h"

namespace Tovik::System {

const CDpiFunctions* GetDpiFunctions() {
    // This system has no per-monitor DPI awareness API to look up: the windowing layer always
    // takes its fallback path.
    return nullptr;
}

} // namespace Tovik::System
