#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The namespaces "Tv::Keyboard" (the modifier keys) and "Tv::Mouse" (the buttons, the screen
// position and the reference type "Cursor" with LoadCursor and SetCursor). The wrapper registers
// it once per engine, as the group "Tv::GUI". SetCursor acts only on the thread that registered
// the group (the window thread of the skin); libraryOptions as for the other registrations
// (null: the library's).
void RegisterScriptKeyboardMouse(AngelScript::asIScriptEngine* engine,
                                 const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
