#pragma once

namespace Tovik::Containers {
class CNamedAttributes;
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

// The attributes the content element of a skin window (WINDOW, TIML_WINDOW) is built from, and
// pre-parsed from: a copy of the window's, without the window's own ("display", "visible",
// "opacity", the positions), with "mouse_sensitive" on and a non-empty id made "<id>.content".
void MakeWindowContentAttributes(const Containers::IConstNamedAttributes& attributes,
                                 Containers::CNamedAttributes& content);

} // namespace Tovik::AppEngine
