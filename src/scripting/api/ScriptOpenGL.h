#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The OpenGL 1.1 type names, constants and immediate-mode functions, in the global namespace,
// acting on the context current on the calling thread. The wrapper registers it once per engine,
// as the group "OpenGL". A library without native calls (libraryOptions as for the other
// registrations; null: the library's) gets the types and constants only. No function a script
// can call hands OpenGL memory the script does not own: none takes a pointer, the vector
// functions check their arrays' lengths, and the client-array draws refuse to run while a client
// array is enabled.
void RegisterOpenGLScriptAPI(AngelScript::asIScriptEngine* engine,
                             const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
