#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// Registers the dictionary add-on with its entries counted to the skin of the script that made
// them (RunBudget.h): the add-on keeps them on the C++ allocator, past the library's memory
// functions, so the operations that add or drop entries (set, opIndex, delete, deleteAll, the
// copy assignment) count each entry as it comes and goes, and the last release gives back what
// the dictionary still held. A copy assignment is weighed first: it makes every entry of the
// other dictionary in one native call. The engine may be a registrar that forwards to another.
// False when the add-on did not register one of those operations the way this build expects.
bool RegisterCountedDictionary(AngelScript::asIScriptEngine& engine);

} // namespace Tovik::AngelScriptEngine
