#include "scripting/engine/ReferenceBounds.h"

#include <angelscript.h>

#include <cstring>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The library's count of the object's references now, by taking one and giving it back; -1 for
// an object that counts its own.
long long LibraryCount(void* object, const asITypeInfo& type) {
    const asDWORD flags = type.GetFlags();
    if (flags & asOBJ_SCRIPT_OBJECT) {
        auto* scriptObject = static_cast<asIScriptObject*>(object);
        const int count = scriptObject->AddRef();
        scriptObject->Release();
        return count - 1;
    }
    if (flags & asOBJ_FUNCDEF) {
        auto* function = static_cast<asIScriptFunction*>(object);
        const int count = function->AddRef();
        function->Release();
        return count - 1;
    }
    return -1;
}

long long TypeCount(const asITypeInfo& type) {
    const int count = type.AddRef();
    type.Release();
    return count - 1;
}

bool Refuse(const char* text) {
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text);
    return true;
}

} // namespace

bool RefusesMoreReferences(void* object, const asITypeInfo* type, long long more) {
    if (!object || !type || more <= 0)
        return false;
    const long long count = LibraryCount(object, *type);
    if (count < 0 || count + more <= kMaxScriptReferences)
        return false;
    return Refuse("too many references to one object");
}

bool RefusesMoreReferences(asIScriptFunction& function, long long more) {
    const int count = function.AddRef();
    function.Release();
    if (count - 1 + more <= kMaxScriptReferences)
        return false;
    return Refuse("too many references to one object");
}

bool RefusesMoreInstances(const asITypeInfo* type, long long more) {
    if (!type || TypeCount(*type) + more <= kMaxScriptReferences)
        return false;
    return Refuse("too many objects of one type");
}

const asITypeInfo* ClassPastItsBound(asIScriptContext& context) {
    const asIScriptFunction* function = context.GetFunction();
    const asITypeInfo* type = function ? function->GetObjectType() : nullptr;
    // Only a constructor: the destructors that run as a stopped run lets its instances go are
    // not stopped again.
    if (!type || !(type->GetFlags() & asOBJ_SCRIPT_OBJECT) ||
        std::strcmp(function->GetName(), type->GetName()) != 0 ||
        TypeCount(*type) <= kMaxScriptReferences)
        return nullptr;
    return type;
}

} // namespace Tovik::AngelScriptEngine
