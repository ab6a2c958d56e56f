#pragma once

namespace AngelScript {
class asIScriptContext;
class asITypeInfo;
class asIScriptFunction;
} // namespace AngelScript

namespace Tovik::AngelScriptEngine {

// The count at which the script library stops the process: an assertion, which the
// distributions' builds keep, on every reference count it keeps (a script object's handles, a
// function's handles, delegates and callbacks, a type's instances: each instance of a script
// class or an array holds its type) as it would reach past a million.
inline constexpr long long kLibraryCountLimit = 1000000;

// How many references the script library may count on one of its objects before a run is
// refused or stopped: room for a skin that holds its data twice while it replaces it (a list of
// 300,000 handles to one style and its replacement) and its garbage between two collections,
// and a margin below kLibraryCountLimit for what a run copies between two looks of its guard.
inline constexpr long long kMaxScriptReferences = 900000;

// How many callbacks one model event keeps: each is a reference to its function.
inline constexpr long long kMaxEventCallbacks = 100000;

// Whether `more` references to the object of the type (a handle's target: a script object or a
// function; anything else counts its own references, which the library never asserts on) would
// take the library's count past kMaxScriptReferences, counted after the run's garbage is
// collected. A refusal raises "too many references to one object" in the script that runs on the
// calling thread.
bool RefusesMoreReferences(void* object, const AngelScript::asITypeInfo* type, long long more);

// The same for a function (a callback, or the function a delegate calls).
bool RefusesMoreReferences(AngelScript::asIScriptFunction& function, long long more);

// The same for `more` instances of the type (a script class, an array type).
bool RefusesMoreInstances(const AngelScript::asITypeInfo* type, long long more);

// What a look of the guard found past kMaxScriptReferences.
struct SPastItsBound {
    enum class EKind { None, Instances, ObjectHandles, FunctionHandles };
    EKind kind = EKind::None;
    // The class of the instances, or of the object the handles point at.
    const AngelScript::asITypeInfo* type = nullptr;
    // The function the handles point at (a delegate's: the method it calls).
    const AngelScript::asIScriptFunction* function = nullptr;

    explicit operator bool() const { return kind != EKind::None; }
};

// Looks at the counts that a run grows where no code of ours runs (instances its constructors
// make, handles it copies into an array's slots): those of the objects, functions and delegates
// that the running function's variables, or the object whose method it is, hold, and of their
// classes, and of the class whose constructor runs. A `deep` look adds what their members hold
// and, for every module of the engine, its global variables (and their members), its classes and
// its functions. A look costs a run a few counts per variable; the guard makes a deep
// look every few of them, which lets a loop copy far fewer handles between two than the margin
// below the library's limit allows. On a script thread (`scriptThread`) a deep look leaves out
// what other threads may change and free while it reads: the members of objects and the modules'
// global variables; the modules' classes and functions, which live as long as the threads, stay.
SPastItsBound FindPastItsBound(AngelScript::asIScriptContext& context, bool deep,
                               bool scriptThread = false);

// Whether the context runs a destructor (in any of its frames): what a collection or a stopped
// run lets go is never stopped for the counts it is ending.
bool RunsDestructor(AngelScript::asIScriptContext& context);

} // namespace Tovik::AngelScriptEngine
