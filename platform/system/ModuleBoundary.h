#pragma once

// The calls that cross into one of the library's optional modules (system/OpenedOnceModule.h):
// its entry and the virtual calls of what it hands out. The module is built apart from the
// library and linked against other libraries, so nothing thrown inside it may leave it: each
// such call answers a failure instead. Header only, since a module needs no symbol of the
// library.

namespace Tovik::Platform {

// What call answers, or failed when call leaves by an exception.
template <typename Result, typename Call>
Result GuardModuleCall(Result failed, const Call& call) noexcept {
    try {
        return call();
    } catch (...) {
        return failed;
    }
}

} // namespace Tovik::Platform
