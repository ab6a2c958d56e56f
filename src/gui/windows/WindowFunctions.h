#pragma once

#include "gui/input/Keys.h"
#include "win/Types.h"

namespace Tovik::Core {
class CCharString;
} // namespace Tovik::Core

// Window properties that keep a widget pointer, window styles and texts, and the framework's
// key codes for the window system's virtual keys. Window calls belong on the window's thread;
// the key mappings are pure.
namespace Tovik::GUI {

// Keeps the pointer in a zero-initialised global memory block set as the window property named
// by the atom; a block set earlier under that atom is freed. Null removes the property and frees
// its block. False when the block cannot be made or locked, or the property not set.
bool SetWidgetWindowProperty(Platform::Win::HWND window, Platform::Win::ATOM atom, void* pointer);
// The pointer kept under the atom; null for a null or dead window, or without the property.
void* GetWidgetFromWindowProperty(Platform::Win::HWND window, Platform::Win::ATOM atom);

// Any of the bits is set in the window's style.
bool HasWindowStyle(Platform::Win::HWND window, Platform::Win::DWORD bits);
bool IsChildWindow(Platform::Win::HWND window);
bool HasTabStopStyle(Platform::Win::HWND window);
void SetWindowStyleBits(Platform::Win::HWND window, Platform::Win::DWORD bits, bool on);
void SetWindowExStyleBits(Platform::Win::HWND window, Platform::Win::DWORD bits, bool on);

void GetWindowTextUtf8(Platform::Win::HWND window, Core::CCharString& text);
void SetWindowTextUtf8(Platform::Win::HWND window, const char* utf8);

// The virtual key of a modifier index (0 Alt, 1 Shift, 3 Ctrl); 0 for any other.
int GetModifierVirtualKey(int modifier);
Keys::EVirtualKey VirtualKeyToKey(unsigned virtualKey);

} // namespace Tovik::GUI
