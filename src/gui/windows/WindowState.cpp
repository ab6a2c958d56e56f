/*
 * Wraps the Win32 calls for showing, focusing, parenting, subclassing and marking windows. The
 * only state kept here is three global atoms, each made on first use; the rest lives in the
 * windows themselves as styles, procedures and properties. The widget and window-object pointers
 * are stored under atoms whose names carry the module handle, while the null-window mark uses one
 * plain name. Subclassing is a cycle: SubclassWindowProc hands back the replaced procedure, the
 * caller keeps it, CallPreviousWindowProc forwards events to it and RestoreWindowProc puts it
 * back.
 */
#include "gui/windows/WindowState.h"

#include "core/files/Module.h"
#include "gui/input/Events.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Global atoms are found by their string, so the module handle in the name gives two modules
// loaded in one process different atoms, and neither reads the other's pointers.
Win::ATOM AddModuleScopedAtom(const char* suffix) {
    return Win::GlobalAddAtomA(MakeModuleScopedName(System::CModule().GetHandle(), suffix).c_str());
}

// Any non-null value marks a null window.
const Win::HANDLE kNullWindowMark = reinterpret_cast<Win::HANDLE>(1);

} // namespace

// Windows destroys the children and owned windows along with it, so handles to those are dead
// afterwards too.
void DestroyWindowIfAny(Win::HWND window) {
    if (window != nullptr)
        Win::DestroyWindow(window);
}

void ShowWindowFlag(Win::HWND window, bool show) {
    if (window != nullptr)
        Win::ShowWindow(window, show ? Win::SW_SHOW : Win::SW_HIDE);
}

void EnableWindowFlag(Win::HWND window, bool enable) {
    if (window != nullptr)
        Win::EnableWindow(window, enable ? Win::TRUE : Win::FALSE);
}

// IsWindowVisible also looks at the ancestors: a window shown inside a hidden parent answers
// false.
bool IsWindowShown(Win::HWND window) {
    return window != nullptr && Win::IsWindowVisible(window) == 1;
}

bool IsOpaqueWindow(Win::HWND window) {
    if (window == nullptr)
        return false;
    // Only the style is tested. This agrees with SetLayeredAlpha, which removes the style at full
    // opacity instead of setting an alpha of 255.
    return (Win::GetWindowLongPtrW(window, Win::GWL_EXSTYLE) & Win::WS_EX_LAYERED) == 0;
}

bool WindowHasFocus(Win::HWND window) {
    return window != nullptr && Win::GetFocus() == window;
}

void FocusWindow(Win::HWND window) {
    if (window != nullptr)
        Win::SetFocus(window);
}

Win::HWND GetActivePopupWindow() {
    Win::HWND active = Win::GetActiveWindow();
    // Without an open popup, GetLastActivePopup returns the active window itself.
    return active != nullptr ? Win::GetLastActivePopup(active) : nullptr;
}

Win::HWND GetTopLevelWindow(Win::HWND window) {
    // The child test has to come before GetParent, which returns the owner for a popup window;
    // without it the walk would climb past the top-level window into its owner.
    while (window != nullptr && IsChildWindow(window))
        window = Win::GetParent(window);
    return window;
}

Win::HWND GetParentIfChild(Win::HWND window) {
    return window != nullptr && IsChildWindow(window) ? Win::GetParent(window) : nullptr;
}

void SetParentIfChild(Win::HWND window, Win::HWND parent) {
    if (window != nullptr && IsChildWindow(window))
        Win::SetParent(window, parent);
}

bool IsMessageOnlyWindow(Win::HWND window) {
    if (window == nullptr)
        return false;
    char name[256] = {};
    // The zeroed buffer stays an empty string when the call fails, so the comparison then answers
    // false.
    Win::GetClassNameA(window, name, 255);
    return std::strcmp(name, "Message") == 0;
}

void SetLayeredAlpha(Win::HWND window, float opacity) {
    if (window == nullptr)
        return;
    // An opacity of 0.5 gives 127.5 and so 127; a negative one is raised to 0 below.
    const int alpha = static_cast<int>(opacity * 255.0f);
    if (alpha >= 255) {
        SetWindowExStyleBits(window, Win::WS_EX_LAYERED, false);
        return;
    }
    // The style must be on first, because SetLayeredWindowAttributes fails for a window that is
    // not layered.
    SetWindowExStyleBits(window, Win::WS_EX_LAYERED, true);
    Win::SetLayeredWindowAttributes(window, 0, static_cast<Win::BYTE>(std::max(alpha, 0)),
                                    Win::LWA_ALPHA);
}

void SendNativeEventToWindow(Win::HWND window, INativeEvent& event) {
    if (window == nullptr)
        return;
    event.SetResult(
        Win::SendMessageW(window, event.GetMessage(), event.GetWParam(), event.GetLParam()));
}

Win::WNDPROC SubclassWindowProc(Win::HWND window, Win::WNDPROC procedure) {
    const auto current =
        reinterpret_cast<Win::WNDPROC>(Win::GetWindowLongPtrW(window, Win::GWLP_WNDPROC));
    // Handing back the procedure as its own predecessor would make CallPreviousWindowProc call it
    // without end. A caller that subclasses twice must keep the pointer from the first call and
    // not overwrite it with this null.
    if (current == procedure)
        return nullptr;
    Win::SetWindowLongPtrW(window, Win::GWLP_WNDPROC, reinterpret_cast<Win::LONG_PTR>(procedure));
    return current;
}

// The previous procedure is written whatever the current one is, so nested subclasses have to be
// undone in the reverse order of their installation.
void RestoreWindowProc(Win::HWND window, Win::WNDPROC previous) {
    if (window != nullptr && previous != nullptr)
        Win::SetWindowLongPtrW(window, Win::GWLP_WNDPROC,
                               reinterpret_cast<Win::LONG_PTR>(previous));
}

void CallPreviousWindowProc(Win::HWND window, Win::WNDPROC previous, INativeEvent& event) {
    if (window == nullptr || event.GetHandle() != window) {
        event.SetResult(0);
        return;
    }
    // CallWindowProcW is required instead of a direct call, since the value GetWindowLongPtrW gave
    // may be a special handle and not a function address.
    event.SetResult(Win::CallWindowProcW(previous != nullptr ? previous : &Win::DefWindowProcW,
                                         window, event.GetMessage(), event.GetWParam(),
                                         event.GetLParam()));
}

std::string MakeModuleScopedName(const void* module, const char* suffix) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%p", module);
    return std::string(prefix) + "::" + suffix;
}

Win::ATOM GetWidgetPropertyAtom() {
    static const Win::ATOM atom = AddModuleScopedAtom("_CWidgetBase::Ptr_");
    return atom;
}

Win::ATOM GetWindowObjectPropertyAtom() {
    static const Win::ATOM atom = AddModuleScopedAtom("_CWindowBase::Ptr_");
    return atom;
}

// Unlike the two atoms above, this name has no module prefix, so a mark set by one module is seen
// by the others.
Win::ATOM GetNullWindowAtom() {
    static const Win::ATOM atom = Win::GlobalAddAtomA("_Tovik::GUI::IWindow::IsNullWindow_");
    return atom;
}

void* GetWidgetOfWindow(Win::HWND window) {
    return GetWidgetFromWindowProperty(window, GetWidgetPropertyAtom());
}

void* GetWindowObjectOfWindow(Win::HWND window) {
    return GetWidgetFromWindowProperty(window, GetWindowObjectPropertyAtom());
}

void SetWidgetOfWindow(Win::HWND window, void* widget) {
    SetWidgetWindowProperty(window, GetWidgetPropertyAtom(), widget);
}

void SetWindowObjectOfWindow(Win::HWND window, void* object) {
    SetWidgetWindowProperty(window, GetWindowObjectPropertyAtom(), object);
}

void SetNullWindowMark(Win::HWND window, bool set) {
    if (window == nullptr)
        return;
    // The property functions accept an atom in place of a name string when it is packed into the
    // pointer this way.
    const char* name = Win::MakeIntAtom(GetNullWindowAtom());
    if (set)
        Win::SetPropA(window, name, kNullWindowMark);
    else
        Win::RemovePropA(window, name);
}

bool IsNullWindow(Win::HWND window) {
    return window != nullptr &&
           Win::GetPropA(window, Win::MakeIntAtom(GetNullWindowAtom())) != nullptr;
}

std::array<std::uint8_t, 3> GetSystemColor(int kind) {
    Win::COLORREF colour = 0;
    if (kind == 0)
        colour = Win::GetSysColor(Win::COLOR_WINDOWTEXT);
    else if (kind >= 1 && kind <= 3)
        colour = Win::GetSysColor(Win::COLOR_WINDOW);
    // A COLORREF keeps red in its lowest byte: 0x00FF8040 becomes {0x40, 0x80, 0xFF}.
    return {static_cast<std::uint8_t>(colour & 0xFF),
            static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

} // namespace Tovik::GUI
