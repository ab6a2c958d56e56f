// The scanner program runs the hostile test plug-ins, which crash it on purpose; under
// AddressSanitizer each crash prints a report that the sanitizer symbolises first, which costs
// seconds per crash with programs of this size. The scanner's answer (its status and reason) is
// what the tests read, so its reports go unsymbolised: a fault of the scanner itself still
// changes that answer, and its report still names each frame's module and offset. This program's
// own options were read when it started, so its reports stay symbolised.

#include "core/Sanitizers.h"

#include <cstdlib>
#include <string>

namespace {

#if TOVIK_ADDRESS_SANITIZER
[[maybe_unused]] const bool g_scannerReportsUnsymbolised = [] {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string childOptions = options ? options : "";
    childOptions += childOptions.empty() ? "symbolize=0" : ":symbolize=0";
    return setenv("ASAN_OPTIONS", childOptions.c_str(), 1) == 0;
}();
#endif

} // namespace
