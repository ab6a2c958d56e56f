#pragma once

namespace AngelScript {
class asIScriptContext;
class asITypeInfo;
class asIScriptFunction;
} // namespace AngelScript

namespace Tovik::AngelScriptEngine {

// How many references the script library may count on one of its objects: a script object's
// handles, a function's (its handles, delegates and callbacks), a type's (each instance of a
// script class or an array holds its type). The library stops the process once such a count
// reaches a million (an assertion that the distributions' builds keep), so what would take one
// past this bound is refused with a script exception first; a skin's real data (a list of
// 100,000 nodes) stays far below it.
inline constexpr long long kMaxScriptReferences = 500000;

// How many callbacks one model event keeps: each is a reference to its function.
inline constexpr long long kMaxEventCallbacks = 100000;

// Whether `more` references to the object of the type (a handle's target: a script object or a
// function; anything else counts its own references, which the library never asserts on) would
// take the library's count past kMaxScriptReferences. A refusal raises "too many references to
// one object" in the script that runs on the calling thread.
bool RefusesMoreReferences(void* object, const AngelScript::asITypeInfo* type, long long more);

// The same for a function (a callback, or the function a delegate calls).
bool RefusesMoreReferences(AngelScript::asIScriptFunction& function, long long more);

// The same for `more` instances of the type (a script class, an array type).
bool RefusesMoreInstances(const AngelScript::asITypeInfo* type, long long more);

// The script class whose code the context runs (a constructor: every instance enters one as it is
// made) when it has more instances than kMaxScriptReferences; null otherwise. The library makes an
// instance and takes its class's reference before any code of ours runs, and raises nothing from
// the guard at a suspension point: the run is stopped there instead, within one instance of the
// bound and so far below the library's own limit.
const AngelScript::asITypeInfo* ClassPastItsBound(AngelScript::asIScriptContext& context);

// The class of a script object that the running function's variables, or the object whose method
// it is, or (with `globals`) its module's global variables point at, when the object has more
// references than kMaxScriptReferences; null otherwise. Handles copied in a loop (into an array's
// slots) take them where no code of ours runs: the run is stopped at a look of its guard instead,
// a few statements past the bound.
const AngelScript::asITypeInfo* ObjectPastItsBound(AngelScript::asIScriptContext& context,
                                                   bool globals);

} // namespace Tovik::AngelScriptEngine
