#pragma once

#include <cstdint>

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The namespace "Tv::Graphics": bitmaps that scripts create, load, save and draw into, and the
// drawing contexts over them or over the surface being drawn on (GetCurrentContext), with their
// paths, colours, gradients, transforms and text. The wrapper registers it once per engine, as
// the group "Tv::Graphics"; libraryOptions as for the other registrations (null: the library's).
//
// Handles that outlive what they stand for go dead instead of reaching freed memory: a Context
// over the current surface works only on its thread and within the current-surface scope it was
// made in, and every part and pattern of a Context counts through it. Arguments that would put
// the surface's cairo context in its error state are refused before the surface sees them.
// LoadImageFile weighs an image file's pixels against the run's heap budget before decoding it,
// and has an SVG document drawn within the run's time left, raising a script exception when the
// run may not take it or the drawing does not finish in that time.
void RegisterScriptGraphics(AngelScript::asIScriptEngine* engine,
                            const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
