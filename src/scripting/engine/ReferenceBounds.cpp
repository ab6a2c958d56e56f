/*
 * Counts the references the script library keeps on script objects, functions and types, and
 * compares each count with kMaxScriptReferences. The refusing functions check before a native call
 * adds references: past the bound they collect garbage, count again, and raise a script exception
 * if that did not help. FindPastItsBound reads the running context instead, passing variables,
 * members and modules through one CLook, which stops at its first find. Nothing is stored between
 * calls, so each answer holds only for the moment it was counted.
 */
#include "scripting/engine/ReferenceBounds.h"

#include "scripting/engine/ASEngine.h"

#include <angelscript.h>

#include <cstring>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The library's count of the object's references now, by taking one and giving it back; -1 for
// an object that counts its own.
long long LibraryCount(void* object, const asITypeInfo& type) {
    // The flags decide the cast: a script object and a function count through different
    // interfaces, so the type has to be that of the object passed.
    const asDWORD flags = type.GetFlags();
    if (flags & asOBJ_SCRIPT_OBJECT) {
        auto* scriptObject = static_cast<asIScriptObject*>(object);
        // AddRef answers the count with the new reference in it: an object with 5 references gives
        // 6, Release takes it back to 5, and 6 - 1 is returned.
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
    // Below zero, so a comparison with the bound never finds such an object past it.
    return -1;
}

long long FunctionCount(const asIScriptFunction& function) {
    const int count = function.AddRef();
    function.Release();
    return count - 1;
}

long long TypeCount(const asITypeInfo& type) {
    const int count = type.AddRef();
    type.Release();
    return count - 1;
}

// Whether counting again may find fewer: the run's garbage was collected first.
bool CollectedForBounds() {
    asIScriptContext* context = asGetActiveContext();
    // Without a running context there is no run whose garbage could be collected; the answer is
    // then false and the caller keeps its first count.
    CASEngine* engine = context ? CASEngine::FromScriptEngine(context->GetEngine()) : nullptr;
    return engine && engine->CollectForBounds(context);
}

// Answers true in every case, so that a caller can return it as its refusal. Without an active
// context the refusal stands but no exception is raised.
bool Refuse(const char* text) {
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text);
    return true;
}

// Collects what a look finds past its bound, first found first.
class CLook {
public:
    explicit CLook(asIScriptEngine& engine)
        : m_engine(engine) {}

    const SPastItsBound& Found() const { return m_found; }

    // The object at the address (a handle's target) of the type id, and with `members` what its
    // handles and members hold.
    bool Object(void* object, int typeId, bool members) {
        // A null handle refers to nothing, and a primitive's type id has none of the object bits.
        if (!object || !(typeId & asTYPEID_MASK_OBJECT))
            return false;
        if (typeId & asTYPEID_SCRIPTOBJECT) {
            auto& scriptObject = *static_cast<asIScriptObject*>(object);
            // The object's own class, not the one the type id names: a handle to a base class may
            // point at an instance of a derived one, whose type holds the count.
            const asITypeInfo* type = scriptObject.GetObjectType();
            if (LibraryCount(object, *type) > kMaxScriptReferences)
                return Find(SPastItsBound::EKind::ObjectHandles, type);
            if (TypeCount(*type) > kMaxScriptReferences)
                return Find(SPastItsBound::EKind::Instances, type);
            if (!members)
                return false;
            // One level only: the call below passes false for members, so an object's member is
            // counted but that member's own members are not. This also ends the walk for objects
            // that refer to each other in a circle.
            for (asUINT property = 0; property < scriptObject.GetPropertyCount(); ++property) {
                const int propertyTypeId = scriptObject.GetPropertyTypeId(property);
                if (Object(Held(scriptObject.GetAddressOfProperty(property), propertyTypeId),
                           propertyTypeId, false))
                    return true;
            }
            return false;
        }
        // Only a handle holds a function; the other application types count their own.
        if (!(typeId & asTYPEID_OBJHANDLE) || (typeId & asTYPEID_TEMPLATE))
            return false;
        const asITypeInfo* type = m_engine.GetTypeInfoById(typeId);
        return type && (type->GetFlags() & asOBJ_FUNCDEF) &&
               Function(*static_cast<asIScriptFunction*>(object));
    }

    // A function's handles, and a delegate's method and object.
    bool Function(asIScriptFunction& function) {
        // A delegate is named by the method it calls.
        const bool delegate = function.GetFuncType() == asFUNC_DELEGATE;
        const asIScriptFunction* method = delegate ? function.GetDelegateFunction() : nullptr;
        if (FunctionCount(function) > kMaxScriptReferences)
            return Find(SPastItsBound::EKind::FunctionHandles, nullptr,
                        method ? method : &function);
        if (!delegate)
            return false;
        // The method has a count apart from the delegate's: many delegates with one handle each
        // can still take it past the bound.
        if (method && FunctionCount(*method) > kMaxScriptReferences)
            return Find(SPastItsBound::EKind::FunctionHandles, nullptr, method);
        void* object = function.GetDelegateObject();
        const asITypeInfo* type = function.GetDelegateObjectType();
        // An object that counts its own references gives -1 here and is not reported.
        return object && type && LibraryCount(object, *type) > kMaxScriptReferences &&
               Find(SPastItsBound::EKind::ObjectHandles, type);
    }

    bool Type(const asITypeInfo& type) {
        return (type.GetFlags() & asOBJ_SCRIPT_OBJECT) && TypeCount(type) > kMaxScriptReferences &&
               Find(SPastItsBound::EKind::Instances, &type);
    }

    // What a variable's or a property's address holds: the object, or a handle's target.
    static void* Held(void* address, int typeId) {
        void* object = address;
        // The script stack is aligned to 4 bytes only.
        if (address && (typeId & asTYPEID_OBJHANDLE))
            std::memcpy(&object, address, sizeof object);
        return object;
    }

private:
    // Answers true so that every caller up the chain returns at once; going on would let a later
    // find overwrite this one.
    bool Find(SPastItsBound::EKind kind, const asITypeInfo* type,
              const asIScriptFunction* function = nullptr) {
        m_found = {kind, type, function};
        return true;
    }

    asIScriptEngine& m_engine;
    SPastItsBound m_found;
};

bool LooksAtModule(CLook& look, asIScriptModule& module, bool withGlobals) {
    // Zero globals skip the first loop, which leaves the classes and functions to be looked at.
    const asUINT globals = withGlobals ? module.GetGlobalVarCount() : 0;
    for (asUINT index = 0; index < globals; ++index) {
        int typeId = 0;
        // A negative result means that the variable could not be read, and its type id is then not
        // used.
        if (module.GetGlobalVar(index, nullptr, nullptr, &typeId) >= 0 &&
            look.Object(CLook::Held(module.GetAddressOfGlobalVar(index), typeId), typeId, true))
            return true;
    }
    const asUINT types = module.GetObjectTypeCount();
    for (asUINT index = 0; index < types; ++index) {
        const asITypeInfo* type = module.GetObjectTypeByIndex(index);
        if (type && look.Type(*type))
            return true;
    }
    const asUINT functions = module.GetFunctionCount();
    for (asUINT index = 0; index < functions; ++index) {
        asIScriptFunction* function = module.GetFunctionByIndex(index);
        if (function && look.Function(*function))
            return true;
    }
    return false;
}

} // namespace

bool RefusesMoreReferences(void* object, const asITypeInfo* type, long long more) {
    if (!object || !type || more <= 0)
        return false;
    // A lambda, since the count is taken again after a collection. With 899,990 references, 10
    // more make exactly 900,000 and pass; 11 more do not.
    const auto past = [&] {
        const long long count = LibraryCount(object, *type);
        return count >= 0 && count + more > kMaxScriptReferences;
    };
    // The collection runs only once the first count is past the bound, so the usual call costs one
    // count. If nothing was collected, the first count decides.
    if (!past() || (CollectedForBounds() && !past()))
        return false;
    return Refuse("too many references to one object");
}

bool RefusesMoreReferences(asIScriptFunction& function, long long more) {
    const auto past = [&] {
        return FunctionCount(function) + more > kMaxScriptReferences;
    };
    if (!past() || (CollectedForBounds() && !past()))
        return false;
    return Refuse("too many references to one object");
}

bool RefusesMoreInstances(const asITypeInfo* type, long long more) {
    const auto past = [&] {
        return TypeCount(*type) + more > kMaxScriptReferences;
    };
    // The null test has to come first, because the lambda dereferences the type.
    if (!type || !past() || (CollectedForBounds() && !past()))
        return false;
    return Refuse("too many objects of one type");
}

SPastItsBound FindPastItsBound(asIScriptContext& context, bool deep, bool scriptThread) {
    const bool members = deep && !scriptThread;
    CLook look(*context.GetEngine());
    // Frame 0 is the innermost one, the function that runs now.
    const asIScriptFunction* function = context.GetFunction(0);
    // The class whose constructor runs: a loop that makes an instance at each of its stops.
    if (const asITypeInfo* type = function ? function->GetObjectType() : nullptr;
        type && std::strcmp(function->GetName(), type->GetName()) == 0 && look.Type(*type))
        return look.Found();
    if (look.Object(context.GetThisPointer(0), context.GetThisTypeId(0), members))
        return look.Found();
    // An error gives a negative number, and the loop then does not run.
    const int variables = context.GetVarCount(0);
    for (int variable = 0; variable < variables; ++variable) {
        const int typeId = context.GetVarTypeId(variable, 0);
        // A variable out of scope may hold an object not yet made or already destroyed, so its
        // address must not be followed.
        if (!(typeId & asTYPEID_MASK_OBJECT) || !context.IsVarInScope(variable, 0))
            continue;
        if (look.Object(CLook::Held(context.GetAddressOfVar(variable, 0), typeId), typeId, members))
            return look.Found();
    }
    // Every module: the code that runs (an exec's) may be in another than the data it copies.
    asIScriptEngine& engine = *context.GetEngine();
    // A look that is not deep stops at the running function: with zero modules the loop below is
    // skipped.
    const asUINT modules = deep ? engine.GetModuleCount() : 0;
    for (asUINT index = 0; index < modules; ++index)
        if (asIScriptModule* module = engine.GetModuleByIndex(index);
            module && LooksAtModule(look, *module, !scriptThread))
            return look.Found();
    return {};
}

bool RunsDestructor(asIScriptContext& context) {
    // All frames are searched, since a destructor may have called the function that runs now: with
    // the destructor in frame 2 and a helper in frame 0, the answer is still true.
    const asUINT frames = context.GetCallstackSize();
    for (asUINT frame = 0; frame < frames; ++frame) {
        const asIScriptFunction* function = context.GetFunction(frame);
        if (function && function->GetObjectType() && function->GetName()[0] == '~')
            return true;
    }
    return false;
}

} // namespace Tovik::AngelScriptEngine
