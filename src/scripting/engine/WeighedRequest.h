#pragma once

#include <cstddef>

namespace Tovik::AngelScriptEngine {

// Whether a native function that a script called may take this many bytes more at once for its
// result (RefusesBoundedScriptRequest weighs it against the runs under way on the calling thread).
// A refusal raises the script exception "Out of memory", the one that the library and the array
// add-on raise for a refused allocation, in the script that asked; the function then answers its
// failure value without allocating.
bool MayTakeScriptBytes(std::size_t bytes);

// The exception that a refused request raises, for a native function that found the refusal
// elsewhere (a command's output cut at what the budget allows).
void RaiseScriptOutOfMemory();

} // namespace Tovik::AngelScriptEngine
