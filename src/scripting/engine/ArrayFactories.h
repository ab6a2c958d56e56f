#pragma once

namespace AngelScript {
class CScriptArray;
struct asSFuncPtr;
} // namespace AngelScript

namespace Tovik::AngelScriptEngine {

// A native function that returns a handle answers null once it raised a script exception, and
// releases what it made. The library keeps what a native call returns in the context's object
// register until another call overwrites it; a script that catches the exception finishes its run
// with the register still holding that object while the run's end retypes the register as its
// return type (none for void), and the context's next Prepare, or its release, then stops the
// process on the library's assertion. The array add-on's factories return the array they made
// also when making it raised ("Out of memory" for a refused buffer or element copy, "Too large
// array size"): they are registered in the form that follows the rule.
AngelScript::CScriptArray* UnlessRaised(AngelScript::CScriptArray* array);

// That form of the add-on's native array factory with this declaration (as the add-on writes
// it); null for any other declaration.
const AngelScript::asSFuncPtr* FindArrayFactory(const char* declaration);
// How many factories FindArrayFactory knows: the add-on registers each of them once.
inline constexpr int kArrayFactoryCount = 4;

} // namespace Tovik::AngelScriptEngine
