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

// What a module's entry answers: when the library asks for the interface version the module was
// built with, what start answers (null when the module cannot start); otherwise null.
template <typename Interface, typename Start>
Interface* AnswerModuleEntry(int askedVersion, int builtVersion, const Start& start) noexcept {
    if (askedVersion != builtVersion)
        return nullptr;
    return GuardModuleCall<Interface*>(nullptr, start);
}

} // namespace Tovik::Platform
