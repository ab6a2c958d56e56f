#pragma once

// librsvg, opened with the first SVG document, not linked: it brings GLib, GIO, Pango, HarfBuzz
// and twenty more libraries, which a host that only runs audio, or an editor without SVG
// images, would otherwise map and bind every time it loads the plug-in.
//
// The library's few entry points that the drawing code calls (and GObject's g_object_unref,
// which releases a document) are defined here under their own names, so that callers include
// <librsvg/rsvg.h> and call them as usual: each opens the library on first use and forwards to
// it. Until a document exists (and when the library cannot be opened) nothing reaches it:
// rsvg_handle_new_from_data answers null, as for a document it cannot read, and the others do
// nothing and answer zero. These definitions stay inside the plug-in library (its symbol map):
// librsvg and GLib, and whatever else the process loads, never bind to them.

#include <string>

namespace Tovik::Platform::Svg {

// The library's file name (its soname).
inline constexpr const char* kRsvgLibrary = "librsvg-2.so.2";

// Opens the library once (it stays open); later calls answer the first outcome. On failure,
// problem (when given) receives what is missing. Any thread may call it.
bool LoadRsvgLibrary(std::string* problem = nullptr);

} // namespace Tovik::Platform::Svg
