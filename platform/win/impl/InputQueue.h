#pragma once

// Injected input: the desktop's "hardware" state, the routing of injected keys and mouse events
// into thread queues, and the per-thread key state that changes as input is removed.

#include "win/impl/Internal.h"

#include <atomic>

namespace Tovik::Platform::Win::Impl {

// Read from any thread without a lock: every field is atomic.
struct SHardware {
    std::atomic<BYTE> keys[256]; // bit 7: the key or physical button is down
    std::atomic<LONG> x{0};
    std::atomic<LONG> y{0};
    std::atomic<bool> swapped{false};
};
SHardware& Hardware() noexcept;
void ResetHardware() noexcept;
bool HardwareDown(int vk) noexcept;

// Keys. vk may be generic (VK_SHIFT presses the left key) or a side (VK_RSHIFT).
void InjectKey(int vk, bool down, int repeatCount);
// A character the layout cannot type, as one WM_CHAR unit to the focus window.
void InjectCharUnit(char16_t unit);
// The US layout: the key and Shift that type c, or false.
bool KeyForCharacter(char32_t c, int& vk, bool& shift) noexcept;

// Mouse (screen point, physical buttons VK_LBUTTON, VK_RBUTTON, VK_MBUTTON).
void InjectMouseMove(POINT screen);
void InjectButton(int physicalButton, bool down);
void InjectWheel(int delta, HWND target);

// The visible, enabled window under a screen point, as the mouse would find it (windows that
// answer WM_NCHITTEST with HTTRANSPARENT are passed over); null over no window. No lock held.
HWND WindowFromScreenPoint(POINT screen);

// With the desktop and queue mutexes held, from the retrieval.
void OnInputRemovedLocked(CThreadQueue& queue, const MSG& msg);
// Turns a due hover into a posted WM_MOUSEHOVER.
void ProduceHoverLocked(CThreadQueue& queue, long long nowMs);
// With the queue mutex held: the hover deadline, if any.
std::optional<long long> HoverDeadlineLocked(const CThreadQueue& queue) noexcept;

// The per-test reset of the driver: no keys or buttons down, the mouse at the origin, buttons
// not swapped, no focus, activation, capture or tracking (desktop mutex held).
void ResetInputLocked(CDesktop& desktop);

// Queues one input message for hwnd's thread (no lock held).
void QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Tovik::Platform::Win::Impl
