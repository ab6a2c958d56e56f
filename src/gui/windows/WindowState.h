#pragma once

#include "win/Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace Tovik::GUI {
class INativeEvent;
} // namespace Tovik::GUI

// Window visibility, focus, opacity and the properties through which a window handle leads back
// to its framework object. A null window does nothing or answers the neutral value. Calls belong
// on the window's thread; the property atoms are made once per process under thread-safe static
// initialisation and never deleted, so any thread may ask for them.
namespace Tovik::GUI {

void DestroyWindowIfAny(Platform::Win::HWND window);
void ShowWindowFlag(Platform::Win::HWND window, bool show);
void EnableWindowFlag(Platform::Win::HWND window, bool enable);
bool IsWindowShown(Platform::Win::HWND window);
bool IsOpaqueWindow(Platform::Win::HWND window);
bool WindowHasFocus(Platform::Win::HWND window);
void FocusWindow(Platform::Win::HWND window);
Platform::Win::HWND GetActivePopupWindow();
Platform::Win::HWND GetTopLevelWindow(Platform::Win::HWND window);
Platform::Win::HWND GetParentIfChild(Platform::Win::HWND window);
void SetParentIfChild(Platform::Win::HWND window, Platform::Win::HWND parent);
bool IsMessageOnlyWindow(Platform::Win::HWND window);
// Opacity 0 to 1: alpha = opacity * 255, truncated; 255 or more leaves the window unlayered.
void SetLayeredAlpha(Platform::Win::HWND window, float opacity);
// Sends the event's message; the answer becomes the event's result.
void SendNativeEventToWindow(Platform::Win::HWND window, INativeEvent& event);
// Makes the procedure the window's; returns the one it replaced, null when it was in place.
Platform::Win::WNDPROC SubclassWindowProc(Platform::Win::HWND window,
                                          Platform::Win::WNDPROC procedure);
// Gives a subclassed window back the procedure it had before; nothing for a null one.
void RestoreWindowProc(Platform::Win::HWND window, Platform::Win::WNDPROC previous);
// Runs the procedure a subclassed window had before (the default one when null) for an event of
// that window; the answer becomes the event's result. An event of another window (or without a
// window) gets 0.
void CallPreviousWindowProc(Platform::Win::HWND window, Platform::Win::WNDPROC previous,
                            INativeEvent& event);

// The name of a property that belongs to one copy of the framework code: its module handle
// printed with "%p", "::", then the suffix.
std::string MakeModuleScopedName(const void* module, const char* suffix);
Platform::Win::ATOM GetWidgetPropertyAtom();
Platform::Win::ATOM GetWindowObjectPropertyAtom();
Platform::Win::ATOM GetNullWindowAtom();

void* GetWidgetOfWindow(Platform::Win::HWND window);
void* GetWindowObjectOfWindow(Platform::Win::HWND window);
// Null removes the property.
void SetWidgetOfWindow(Platform::Win::HWND window, void* widget);
void SetWindowObjectOfWindow(Platform::Win::HWND window, void* object);
void SetNullWindowMark(Platform::Win::HWND window, bool set);
bool IsNullWindow(Platform::Win::HWND window);

// Kind 0: the window text colour; 1 to 3: the window colour; others black. Red, green, blue.
std::array<std::uint8_t, 3> GetSystemColor(int kind);

} // namespace Tovik::GUI
