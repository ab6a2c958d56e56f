#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The namespace "utf8" of every engine: the value type "iterator", which walks the code points of
// a UTF-8 string one at a time in both directions (an invalid sequence or a step past either end
// answers the empty string, never an error), and isValid, replaceInvalid (U+FFFD for every
// invalid sequence) and length (which raises a script exception on invalid text). Decoding and
// validation are utfcpp's. libraryOptions as for the other registrations (null: the library's).
void RegisterScriptUtf8(AngelScript::asIScriptEngine* engine, const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
