#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The script type "StopWatch": Start, Stop and the property elapsed in milliseconds, on the
// process clock (the core's CPreciseCPUWatch). Counted atomically: handles travel between script
// threads. libraryOptions as for the other registrations (null: the library's).
void RegisterScriptStopWatch(AngelScript::asIScriptEngine* engine,
                             const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
