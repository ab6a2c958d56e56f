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

const asITypeInfo* ObjectPastItsBound(asIScriptContext& context, bool globals) {
    asIScriptEngine* engine = context.GetEngine();
    const auto past = [engine](void* object, int typeId) -> const asITypeInfo* {
        const asITypeInfo* type =
            object && (typeId & asTYPEID_SCRIPTOBJECT) ? engine->GetTypeInfoById(typeId) : nullptr;
        return type && LibraryCount(object, *type) > kMaxScriptReferences ? type : nullptr;
    };
    if (const asITypeInfo* type = past(context.GetThisPointer(0), context.GetThisTypeId(0)))
        return type;
    // A variable's address, or a handle's: the object it holds.
    const auto held = [](void* address, int typeId) {
        void* object = address;
        // The script stack is aligned to 4 bytes only.
        if (address && (typeId & asTYPEID_OBJHANDLE))
            std::memcpy(&object, address, sizeof object);
        return object;
    };
    const int variables = context.GetVarCount(0);
    for (int variable = 0; variable < variables; ++variable) {
        const int typeId = context.GetVarTypeId(variable, 0);
        if (!(typeId & asTYPEID_SCRIPTOBJECT) || !context.IsVarInScope(variable, 0))
            continue;
        if (const asITypeInfo* type =
                past(held(context.GetAddressOfVar(variable, 0), typeId), typeId))
            return type;
    }
    const asIScriptFunction* function = globals ? context.GetFunction(0) : nullptr;
    asIScriptModule* module = function ? function->GetModule() : nullptr;
    const asUINT count = module ? module->GetGlobalVarCount() : 0;
    for (asUINT index = 0; index < count; ++index) {
        int typeId = 0;
        if (module->GetGlobalVar(index, nullptr, nullptr, &typeId) < 0 ||
            !(typeId & asTYPEID_SCRIPTOBJECT))
            continue;
        if (const asITypeInfo* type =
                past(held(module->GetAddressOfGlobalVar(index), typeId), typeId))
            return type;
    }
    return nullptr;
}

} // namespace Tovik::AngelScriptEngine
