#pragma once

#include <cstdint>

namespace AngelScript {
class asIJITCompiler;
}

namespace Tovik::Platform {

// The JIT compiler kit for script bytecode. This platform packages no JIT, so the kit's compiler
// compiles nothing to native code: the engine offers it each script function it builds (when the
// engine was told to include JIT instructions), the compiler declines every one, and the engine
// interprets the declined functions as if no compiler were installed, without a message. Scripts
// therefore behave the same with the JIT option on or off.
//
// Creates a compiler with the kit's option value (the engine wrapper passes 1; every value is
// accepted and none changes what the compiler does). The caller owns it, installs it with
// SetJITCompiler and deletes it only after the engine that uses it is released.
AngelScript::asIJITCompiler* CreateScriptJitCompiler(unsigned options);

// How many script functions engines have offered to compilers of this kit in this process (every
// one declined): diagnostics, and what shows that the JIT instructions reach the kit.
std::uint64_t ScriptJitFunctionsOffered();

} // namespace Tovik::Platform
