#pragma once

#include <angelscript.h>

#include <cstddef>

namespace AngelScript {
class CScriptArray;
} // namespace AngelScript

namespace Tovik::AngelScriptEngine {

// The rule for every native function and behaviour a script can call: once it raised a script
// exception, it releases what it made and answers null. The library keeps what a native call
// returns in the context's object register until another call overwrites it; a script that
// catches the exception finishes its run with the register still holding that object while the
// run's end retypes the register as its return type (none for void), and the context's next
// Prepare, or its release, then stops the process on the library's assertion or frees the object
// as another type. Add-ons (the array factories, any's, dictionary's, the file system's listings)
// return what they made also when making it raised.
//
// The object a native call returns, or null (the object released) when the call raised. The
// type is the returned object's, or null for the return type of the native call under way.
void* ReleaseIfRaised(void* object, const AngelScript::asITypeInfo* type = nullptr);

template <class T>
T* UnlessRaised(T* object) {
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    if (!object || !context || context->GetState() != AngelScript::asEXECUTION_EXCEPTION)
        return object;
    if constexpr (requires { object->Release(); }) {
        object->Release();
        return nullptr;
    } else {
        return static_cast<T*>(ReleaseIfRaised(object));
    }
}

// The form of a native function (or method, then called with the object first:
// asCALL_CDECL_OBJFIRST) that follows the rule: Call.
template <auto Function, class = decltype(Function)>
struct SUnlessRaised;

template <auto Function, class TResult, class... TArgs>
struct SUnlessRaised<Function, TResult* (*)(TArgs...)> {
    static TResult* Call(TArgs... args) { return UnlessRaised(Function(args...)); }
};

template <auto Method, class TClass, class TResult, class... TArgs>
struct SUnlessRaised<Method, TResult* (TClass::*)(TArgs...)> {
    static TResult* Call(TClass* self, TArgs... args) {
        return UnlessRaised((self->*Method)(args...));
    }
};

template <auto Method, class TClass, class TResult, class... TArgs>
struct SUnlessRaised<Method, TResult* (TClass::*)(TArgs...) const> {
    static TResult* Call(const TClass* self, TArgs... args) {
        return UnlessRaised((self->*Method)(args...));
    }
};

// The generic form of a generic function: what it returns goes once it raised.
template <AngelScript::asGENFUNC_t Function>
void UnlessRaisedGeneric(AngelScript::asIScriptGeneric* generic) {
    Function(generic);
    if (auto* returned = static_cast<void**>(generic->GetAddressOfReturnLocation()))
        *returned = ReleaseIfRaised(*returned);
}

// Takes the exception raised in a comparison (a script function that a sort under way ran in a
// nested state of the context; the add-on's sorts drop it), which the sort raises as its own when
// it ends: called by the context's exception callback, which reports nothing more of an exception
// taken (true). One raised in a run nested deeper inside the comparison (an exec) is not the
// sort's; an inner sort's own exception is its comparison's, and so the outer sort's.
bool TakeNestedException(AngelScript::asIScriptContext& context);

// How many registrations of the array add-on FindGuardedForm has a form for (its factories and
// sorts): the add-on registers each of them once.
inline constexpr std::size_t kGuardedArrayForms = 9;

// What a registration is, for the registrars.
enum class ERegistrationKind { Constructor, Destructor, Factory, Release, Method, Global };

// A registration in the form that follows the rule.
struct SGuardedForm {
    AngelScript::asSFuncPtr function;
    AngelScript::asDWORD convention;
    void* auxiliary;
};

// Whether a registration returns a handle: every factory, and any other whose declaration has
// a handle before its name.
bool ReturnsHandle(ERegistrationKind kind, const char* declaration);

// The form in which a registration follows the rule, into *form. The add-ons' native functions
// that are known to break it are registered in a form of ours: those that return what they made
// once it raised (the array factories, the dictionary's keys, the file system's listings), and
// the array's sorts, which drop the exception of a comparison they ran (and sort numbers and
// strings by insertion: those are sorted by a stable n log n sort of ours in the add-on's order).
// Any other generic function that returns a handle is called through a generic function of ours
// that releases what it returned once it raised (the original's auxiliary pointer kept for it, with
// the engine). False for a registration that needs none, or that is in such a form already, or a
// native one the rule cannot reach: its own code must follow it.
bool FindGuardedForm(AngelScript::asIScriptEngine& engine, ERegistrationKind kind,
                     const char* object, const char* declaration,
                     const AngelScript::asSFuncPtr& function, AngelScript::asDWORD convention,
                     void* auxiliary, SGuardedForm* form);

} // namespace Tovik::AngelScriptEngine
