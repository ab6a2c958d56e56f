/*
 * Adapts the engine's script operations to AngelScript's generic calling convention, where a
 * native function receives one call record in place of C++ arguments. A wrapper takes its
 * CASEngine from the record's auxiliary pointer, reads arguments by index, calls the engine and
 * stores a result, if there is one, through GenericReturn. The last two functions use the record's
 * object instead and adjust its reference count.
 */
#include "scripting/engine/ASEngine.h"

#include <angelscript.h>

#include <string>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The cast from void* adjusts nothing, so registration must pass a CASEngine* itself as the
// auxiliary, not a pointer to one of its bases.
CASEngine& GenericOwner(asIScriptGeneric* generic) {
    return *static_cast<CASEngine*>(generic->GetAuxiliary());
}

const std::string& GenericStringArg(asIScriptGeneric* generic, asUINT index) {
    return *static_cast<const std::string*>(generic->GetArgAddress(index));
}

IBytecode& GenericBytecodeArg(asIScriptGeneric* generic, asUINT index) {
    return *static_cast<IBytecode*>(generic->GetArgAddress(index));
}

// Writes the result where the call record wants it; a record without a location takes nothing.
template <class T>
void GenericReturn(asIScriptGeneric* generic, T value) {
    // T is deduced from the engine's result and sizeof(T) bytes are written, so that type must
    // match the registered return type.
    if (void* location = generic->GetAddressOfReturnLocation())
        *static_cast<T*>(location) = value;
}

} // namespace

void GenericPrint(asIScriptGeneric* generic) {
    GenericOwner(generic).Print(GenericStringArg(generic, 0));
}

void GenericRand(asIScriptGeneric* generic) {
    const double min = generic->GetArgDouble(0);
    const double max = generic->GetArgDouble(1);
    GenericReturn(generic, GenericOwner(generic).Rand(min, max));
}

void GenericSystem(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).System(GenericStringArg(generic, 0)));
}

void GenericSystemWithOutput(asIScriptGeneric* generic) {
    // Bound without const: the engine writes into the string behind the second argument, while the
    // return value travels separately.
    std::string& output = *static_cast<std::string*>(generic->GetArgAddress(1));
    GenericReturn(generic,
                  GenericOwner(generic).SystemWithOutput(GenericStringArg(generic, 0), output));
}

void GenericExec(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).Exec(GenericStringArg(generic, 0)));
}

void GenericExecBytecode(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).ExecBytecode(GenericBytecodeArg(generic, 0)));
}

// The handles below carry the reference that the operation gave: it passes to the script.
void GenericCompile(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).Compile(GenericStringArg(generic, 0)));
}

void GenericCompileEval(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).CompileEval(GenericStringArg(generic, 0)));
}

void GenericEval(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).Eval(GenericStringArg(generic, 0)));
}

void GenericEvalBytecode(asIScriptGeneric* generic) {
    GenericReturn(generic, GenericOwner(generic).EvalBytecode(GenericBytecodeArg(generic, 0)));
}

// Needs no auxiliary, as it never asks for the owner.
void GenericCallFirstOperation(asIScriptGeneric* generic) {
    // The objects registered with it are reference-counted items, whose first operation is
    // AddRef.
    static_cast<IBytecode*>(generic->GetObject())->AddRef();
}

// Dropping the last reference may destroy the object, so nothing may use it after this call.
void GenericReleaseBytecode(asIScriptGeneric* generic) {
    static_cast<IBytecode*>(generic->GetObject())->Release();
}

} // namespace Tovik::AngelScriptEngine
