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
// LoadImageFile weighs what an image file decodes to before decoding it (its pixels against the
// run's heap budget, an SVG document's drawing work against the run's time left) and raises a
// script exception when the run may not take it.
void RegisterScriptGraphics(AngelScript::asIScriptEngine* engine,
                            const char* libraryOptions = nullptr);

// How much drawing work (Graphics::SImageFileWeight: pixels of a fill) decoding an image may
// take per millisecond of the run's time: below what the drawing code does on a slow, busy
// machine. A translucent fill of a large image takes 2 to 6 ns a pixel on two busy cores (one of
// an opaque colour less, the weighed layers more).
inline constexpr std::uint64_t kImageWorkPerMs = 200000;

} // namespace Tovik::AngelScriptEngine
