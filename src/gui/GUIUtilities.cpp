/*
 * Serves callers that hold only a native handle. Size, visibility and focus look for an attached
 * widget first, and the opacity calls look for an attached window object; when the lookup gives
 * null, the native helpers take over. The cursor, position and point conversion calls forward to a
 * single helper. Nothing is cached, so each call works on whatever is attached to the handle at
 * that moment.
 */
#include "gui/GUIUtilities.h"

#include "gui/WidgetInterfaces.h"
#include "gui/widgets/WidgetBase.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/WindowBase.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Input.h"
#include "win/Window.h"

#include <algorithm>
#include <cmath>

namespace Tovik::GUI {

namespace Win = Platform::Win;

Win::HCURSOR GetCurrentCursor() {
    return Win::GetCursor();
}

Win::HCURSOR LoadStandardCursor(int index) {
    return GetStandardCursorHandle(index);
}

Win::HCURSOR LoadCursorFromFile(const char* path) {
    return LoadCursorFile(path);
}

Win::HWND GetParentWindowIfChild(Win::HWND window) {
    return GetParentIfChild(window);
}

Core::C2DSize GetWidgetSize(Win::HWND window) {
    if (CWidgetBase* widget = GetWidgetBaseOfWindow(window))
        return widget->GetSize();
    return GetWindowLogicalExtent(window);
}

Core::C2DPoint GetWindowScreenPosition(Win::HWND window) {
    return GetWindowTopLeft(window);
}

Core::C2DSize GetWindowOuterSize(Win::HWND window) {
    return GetWindowLogicalSize(window);
}

void ScreenToClientPoint(Win::HWND window, Core::C2DPoint& point) {
    ScreenToClientUnaware(window, point);
}

void ClientToScreenPoint(Win::HWND window, Core::C2DPoint& point) {
    ClientToScreenUnaware(window, point);
}

bool IsHandleShown(Win::HWND window) {
    if (CWidgetBase* widget = GetWidgetBaseOfWindow(window))
        return widget->IsShown();
    return IsWindowShown(window);
}

bool IsWindowOpaque(Win::HWND window) {
    if (CWindowBase* object = GetWindowBaseOfWindow(window))
        return !object->IsTransparent();
    return IsOpaqueWindow(window);
}

Win::HWND SetFocusToWindow(Win::HWND window) {
    // Read before the focus moves; afterwards the system would report the new holder.
    Win::HWND previous = Win::GetFocus();
    if (CWidgetBase* widget = GetWidgetBaseOfWindow(window))
        widget->SetFocus(true);
    else
        FocusWindow(window);
    return previous;
}

void SetParentWindow(Win::HWND child, Win::HWND parent) {
    CWidgetBase* childWidget = GetWidgetBaseOfWindow(child);
    CWidgetBase* parentWidget = GetWidgetBaseOfWindow(parent);
    // Both handles must carry a widget. With only one of them, the move is left to the native
    // helper and the child widget's SetParent is not called.
    if (childWidget != nullptr && parentWidget != nullptr)
        childWidget->SetParent(*parentWidget);
    else
        SetParentIfChild(child, parent);
}

bool SetWindowSize(Win::HWND window, const Core::C2DSize& size) {
    if (window == nullptr || !Win::IsWindow(window))
        return false;
    // This goes to the native window even when a widget is attached, and true says only that the
    // window was live.
    SetWindowPhysicalSize(window, size);
    return true;
}

void SetWindowOpacity(Win::HWND window, float opacity) {
    // NaN has to be stopped before the clamp: its comparisons are all false, so std::clamp would
    // hand it through. Other values are limited, 1.7 becoming 1.0 and -0.2 becoming 0.0.
    if (std::isnan(opacity))
        return;
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (CWindowBase* object = GetWindowBaseOfWindow(window))
        object->SetOpacity(opacity);
    else
        SetLayeredAlpha(window, opacity);
}

} // namespace Tovik::GUI
