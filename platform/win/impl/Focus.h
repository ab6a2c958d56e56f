#pragma once

// Focus, activation and capture as the rest of the window system drives them. None of these is
// called with a lock held; each sends its messages on the calling thread.

#include "win/impl/Internal.h"

namespace Tovik::Platform::Win::Impl {

// Activates the top-level window of hwnd for its thread (WM_ACTIVATE to the old and the new
// window, then the focus into the new one). False when it cannot be activated (disabled, dying,
// another thread's window).
bool ActivateWindow(HWND hwnd, WORD how);
// After ShowWindow made a hidden window visible: a top-level window shown with an activating
// command becomes active.
void OnWindowShown(HWND hwnd, int command);
// After a window was hidden, disabled or started dying: activation passes on and the capture
// leaves it. A focus inside a hidden or dying window moves to that window's parent (the nearest
// ancestor that is not dying; none for a top-level window, whose activation then chooses); a
// focus inside a disabled window is removed.
enum class ELeaving { Hidden, Disabled, Destroyed };
void OnWindowLeaving(HWND hwnd, ELeaving how);

// The queue whose windows receive injected input: the foreground window's thread, else the
// calling thread's. With the desktop mutex held.
std::shared_ptr<CThreadQueue> InputQueueLocked();
// A window of the handle when it is alive, else null (mutex held; no last error).
CWindowRecord* LiveWindowLocked(HWND hwnd) noexcept;
HWND ForegroundLocked() noexcept;
void ResetFocusStateLocked(CDesktop& desktop);
// Posts the WM_MOUSELEAVE a capture held back, once the capture has gone (no lock held).
void PostDeferredLeave(CThreadQueue& queue);

} // namespace Tovik::Platform::Win::Impl
