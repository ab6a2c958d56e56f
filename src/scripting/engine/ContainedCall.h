#pragma once

#include <angelscript.h>

#include <cstdio>
#include <new>

namespace Tovik::AngelScriptEngine {

// What a native script function throws (a failed allocation, mostly) becomes a script exception
// with a text of ours, where the library's own would only say that it caught one, and the
// function answers its failure value: no C++ exception crosses the library. Called from native
// code without a script context, the function only fails.
template <class TResult, class TWork>
TResult Contained(const char* function, TResult failure, TWork work) noexcept {
    const char* what = nullptr;
    try {
        return work();
    } catch (const std::bad_alloc&) {
        what = "out of memory";
    } catch (...) {
        what = "failed";
    }
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext()) {
        // The library copies the text into memory of its own allocator.
        char text[96];
        std::snprintf(text, sizeof text, "%s: %s", function, what);
        context->SetException(text);
    }
    return failure;
}

} // namespace Tovik::AngelScriptEngine
