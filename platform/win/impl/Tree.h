#pragma once

#include "win/impl/Internal.h"

namespace Tovik::Platform::Win::Impl {

// With the desktop mutex held.
CWindowRecord* TopLevelOf(CWindowRecord& window) noexcept;
// Links window among its parent's children after insertAfter (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or a sibling), keeping topmost top-level windows above the others.
void InsertInZOrderLocked(std::shared_ptr<CWindowRecord> window, HWND insertAfter);
// Unlinks window from its parent and returns the owning reference.
std::shared_ptr<CWindowRecord> UnlinkLocked(CWindowRecord& window);
// Saturates a placement to the window coordinate range (win/Window.h); negative sizes become 0.
void SaturatePlacement(int& x, int& y, int& width, int& height) noexcept;
// The screen position of the client-area origin of window (of the screen for a root).
POINT ClientOriginOnScreen(const CWindowRecord& window) noexcept;

} // namespace Tovik::Platform::Win::Impl
