/*
 * Wraps the array add-on's four factories so that one which raised a script exception hands back
 * null instead of its array. FindArrayFactory maps an add-on declaration to its wrapper.
 */
#include "scripting/engine/ArrayFactories.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <cstring>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

// Judges by the active context's state after the array was made; outside a script call there is no
// context and the array passes through unchanged.
CScriptArray* UnlessRaised(CScriptArray* array) {
    asIScriptContext* context = asGetActiveContext();
    if (!array || !context || context->GetState() != asEXECUTION_EXCEPTION)
        return array;
    array->Release();
    return nullptr;
}

namespace {

CScriptArray* MakeEmpty(asITypeInfo* type) {
    return UnlessRaised(CScriptArray::Create(type));
}

CScriptArray* MakeSized(asITypeInfo* type, asUINT length) {
    return UnlessRaised(CScriptArray::Create(type, length));
}

CScriptArray* MakeFilled(asITypeInfo* type, asUINT length, void* value) {
    return UnlessRaised(CScriptArray::Create(type, length, value));
}

CScriptArray* MakeListed(asITypeInfo* type, void* list) {
    return UnlessRaised(CScriptArray::Create(type, list));
}

struct SArrayFactory {
    const char* declaration;
    asSFuncPtr function;
};

} // namespace

const asSFuncPtr* FindArrayFactory(const char* declaration) {
    // Static because callers receive pointers into it. Fewer entries than kArrayFactoryCount would
    // leave a null declaration for strcmp to read.
    static const SArrayFactory factories[kArrayFactoryCount] = {
        {"array<T>@ f(int&in)", asFUNCTION(MakeEmpty)},
        {"array<T>@ f(int&in, uint length) explicit", asFUNCTION(MakeSized)},
        {"array<T>@ f(int&in, uint length, const T &in value)", asFUNCTION(MakeFilled)},
        {"array<T>@ f(int&in type, int&in list) {repeat T}", asFUNCTION(MakeListed)},
    };
    if (!declaration)
        return nullptr;
    // The whole text must match: the sized form without "explicit" finds nothing.
    for (const SArrayFactory& factory : factories) {
        if (std::strcmp(factory.declaration, declaration) == 0)
            return &factory.function;
    }
    return nullptr;
}

} // namespace Tovik::AngelScriptEngine
