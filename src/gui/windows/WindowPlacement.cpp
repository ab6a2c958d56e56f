/*
 * Centres windows and tells which native window a widget belongs to. Centring takes the window's
 * size and the parent's place, works out a position and lets ConstrainToScreen keep it in view
 * before SetPosition applies it. The point conversions change their argument in place and leave it
 * untouched while the widget has no native window.
 */
#include "gui/windows/WindowPlacement.h"

#include "gui/WidgetInterfaces.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

Win::RECT UnawareWindowRect(Win::HWND window) {
    CDpiUnawareScope unaware;
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return rect;
}

void ConvertUnaware(const IWidget& widget, Core::C2DPoint& point, bool toScreen) {
    Win::HWND window = widget.GetHandle();
    if (window == nullptr)
        return;
    if (toScreen)
        ClientToScreenUnaware(window, point);
    else
        ScreenToClientUnaware(window, point);
}

} // namespace

void CenterWindowOnce(IObject& window) {
    Win::HWND parent = window.GetParentHandle();
    const Core::C2DSize size = window.GetSize();
    Core::C2DPoint position;
    if (parent != nullptr) {
        const Win::RECT rect = UnawareWindowRect(parent);
        const Core::C2DSize parentSize = PhysicalToLogical(
            parent, Core::C2DSize{rect.right - rect.left, rect.bottom - rect.top});
        // Half the difference is the margin: a parent at 100 that is 800 wide and a window 300
        // wide give 100 + 250 = 350. A window wider than its parent gets a negative margin and
        // sticks out on both sides, unless ConstrainToScreen moves it.
        position = {rect.left + (parentSize.width - size.width) / 2,
                    rect.top + (parentSize.height - size.height) / 2};
    } else {
        position = {(GetDpiAwareSystemMetrics(Win::SM_CXSCREEN) - size.width) / 2,
                    (GetDpiAwareSystemMetrics(Win::SM_CYSCREEN) - size.height) / 2};
    }
    window.SetPosition(ConstrainToScreen({position.x, position.y, size.width, size.height}));
}

void CenterWindow(IObject& window) {
    const Core::C2DSize before = window.GetSize();
    CenterWindowOnce(window);
    const Core::C2DSize after = window.GetSize();
    // One repeat at most, so a size that keeps changing between monitors cannot loop.
    if (after.width != before.width || after.height != before.height)
        CenterWindowOnce(window);
}

void WidgetClientToScreen(const IWidget& widget, Core::C2DPoint& point) {
    ConvertUnaware(widget, point, true);
}

void WidgetScreenToClient(const IWidget& widget, Core::C2DPoint& point) {
    ConvertUnaware(widget, point, false);
}

Win::HWND GetTopLevelWindowHandle(const IWidget& widget) {
    return GetTopLevelWindow(widget.GetHandle());
}

bool IsInActiveWindow(Win::HWND window) {
    Win::HWND top = GetTopLevelWindow(window);
    // The active window is null when this thread has none, so without the null check two nulls
    // would match.
    return top != nullptr && top == Win::GetActiveWindow();
}

bool IsInActiveWindow(const IWidget& widget) {
    return IsInActiveWindow(widget.GetHandle());
}

bool IsFrameworkWidgetWindow(Win::HWND window) {
    return window != nullptr && Win::IsWindow(window) && GetWidgetOfWindow(window) != nullptr;
}

} // namespace Tovik::GUI
