#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

// One call for common window services, whatever owns the native handle: when a framework widget
// (or, for opacity, a framework window) is attached to the window, its own state is asked through
// its interfaces; otherwise the window system is asked directly. The geometry, cursor, colour,
// input and message-box services these build on are in gui/windows/ (WindowGeometry.h,
// WindowState.h, Cursor.h, MessageBoxes.h) and gui/input/Win32Events.h. GUI thread of the window.
namespace Tovik::GUI {

Platform::Win::HCURSOR GetCurrentCursor();
// 0 to 13 as GetStandardCursorHandle; null for any other index.
Platform::Win::HCURSOR LoadStandardCursor(int index);
// Null for a null path or a file that is not a cursor.
Platform::Win::HCURSOR LoadCursorFromFile(const char* path);

// The parent of a child window; null for a top-level window, even one with an owner.
Platform::Win::HWND GetParentWindowIfChild(Platform::Win::HWND window);
// The attached widget's logical size, else the window's outer size in logical units.
Core::C2DSize GetWidgetSize(Platform::Win::HWND window);
// The whole window rectangle's top-left corner on the screen, DPI-unaware.
Core::C2DPoint GetWindowScreenPosition(Platform::Win::HWND window);
// The whole window rectangle's size in logical units.
Core::C2DSize GetWindowOuterSize(Platform::Win::HWND window);
void ScreenToClientPoint(Platform::Win::HWND window, Core::C2DPoint& point);
void ClientToScreenPoint(Platform::Win::HWND window, Core::C2DPoint& point);

// The attached widget's IsShown, else the system's visibility.
bool IsHandleShown(Platform::Win::HWND window);
// The framework window's opacity, else whether the window is not layered.
bool IsWindowOpaque(Platform::Win::HWND window);
// Focuses the attached widget, else the window; the window that had the focus before.
Platform::Win::HWND SetFocusToWindow(Platform::Win::HWND window);
// The child widget moves under the parent widget when both windows carry one; otherwise a child
// window is re-parented by the system. Top-level windows stay as they are.
void SetParentWindow(Platform::Win::HWND child, Platform::Win::HWND parent);
// A child window gets exactly that physical size, a top-level window the outer size around that
// client size; the size is clamped to 0..kMaxWindowCoordinate (WindowGeometry.h). False without a
// live window.
bool SetWindowSize(Platform::Win::HWND window, const Core::C2DSize& size);
// Opacity clamped to 0..1 (NaN changes nothing): the framework window's own, else the window's
// layer alpha, opacity x 255 truncated, the layer removed at 255.
void SetWindowOpacity(Platform::Win::HWND window, float opacity);

} // namespace Tovik::GUI
