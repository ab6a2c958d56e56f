#pragma once

#include "win/impl/Internal.h"

#include <string_view>

namespace Tovik::Platform::Win::Impl {

// With the desktop mutex held: the class a window of (name or atom, instance) is made from. An
// application class matches name and instance; a system class matches by name alone.
std::shared_ptr<CClassRecord> FindClassLocked(std::string_view name, ATOM atom,
                                              HINSTANCE instance) noexcept;

} // namespace Tovik::Platform::Win::Impl
