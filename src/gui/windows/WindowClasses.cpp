/*
 * Creates the native windows. Each creator turns its arguments into a class and style description,
 * and CreateWithClass registers the class and creates the window with the object as creation
 * parameter. Still inside that call, WM_CREATE reaches ClassWindowProc, which hands over to
 * OnClassCreate to apply the stored state, attach the object and replay the message through the
 * framework's steps. After that CWindowBase::WindowProc comes first, and ClassWindowProc receives
 * what is passed on to it.
 */
#include "core/files/Module.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/Window.h"
#include "gui/windows/WindowClassManager.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cstdint>
#include <string>

// The three window classes through which the framework's top-level windows are created.
namespace Tovik::GUI {

namespace Win = Platform::Win;

// The suffix, class style and brush belong to the registered class and are shared by its windows,
// so a different class style needs a different suffix; style and exStyle apply to the one window.
struct CWindow::SWindowClass {
    std::string suffix;
    Win::UINT classStyle;
    int brushColor;
    Win::DWORD style;
    Win::DWORD exStyle;
};

namespace {

constexpr Win::DWORD kOverlappedClipping = 0x2CF0000; // WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW

struct SClassIcons {
    Win::HICON large = nullptr;
    Win::HICON small = nullptr;
};

// The executable's first icon, extracted once per process; the handles live until exit.
const SClassIcons& GetClassIcons() {
    // If the extraction fails the handles stay null, and Windows gives the class its default icon.
    static const SClassIcons icons = [] {
        SClassIcons extracted;
        char path[4096] = {};
        Win::GetModuleFileNameA(nullptr, path, sizeof path);
        Win::PrivateExtractIconsA(path, 0, 0, 0, &extracted.large, nullptr, 1, 0);
        Win::PrivateExtractIconsA(path, 0, 0, 0, &extracted.small, nullptr, 1, 0);
        return extracted;
    }();
    return icons;
}

void* GetFrameworkModule() {
    static void* const handle = System::CModule().GetHandle();
    return handle;
}

} // namespace

bool CWindow::CreateFrameWindow(Win::HWND owner, Win::DWORD exStyle) {
    // The stored flag goes in as a style bit, so the window starts out disabled without an
    // EnableWindow call.
    const Win::DWORD style = kOverlappedClipping | (m_enabled ? 0 : Win::WS_DISABLED);
    return CreateWithClass(owner,
                           {"_Tovik_GUI_FrameWindowClass_", 0, Win::COLOR_WINDOW, style, exStyle});
}

bool CWindow::CreateDialogWindow(Win::HWND owner, Win::DWORD styleBits) {
    const Win::DWORD style = styleBits | kOverlappedClipping | (m_enabled ? 0 : Win::WS_DISABLED);
    return CreateWithClass(owner,
                           {"_Tovik_GUI_DialogWindowClass64_", 0, Win::COLOR_BTNFACE, style, 0});
}

bool CWindow::CreateGenericWindow(Win::HWND owner, unsigned flags) {
    const bool close = (flags & kFlagClose) != 0;
    Win::DWORD style = Win::WS_CLIPCHILDREN;
    // The minimize and maximize boxes appear only together with WS_SYSMENU, so either flag brings
    // it along.
    if (flags & kFlagMinimize)
        style |= Win::WS_SYSMENU | Win::WS_MINIMIZEBOX;
    if (flags & kFlagMaximize)
        style |= Win::WS_SYSMENU | Win::WS_MAXIMIZEBOX;
    if (!(flags & kFlagBorderless))
        style |= Win::WS_BORDER;
    if (flags & kFlagSystemMenu)
        style |= Win::WS_SYSMENU;
    // A window that is neither popup nor child is overlapped and gets a caption. Flags 0x21
    // (close, title bar) thus give WS_CLIPCHILDREN | WS_BORDER, and 0x01 alone adds WS_POPUP.
    if (!(flags & kFlagTitleBar))
        style |= Win::WS_POPUP;
    if (flags & kFlagResize)
        style |= Win::WS_THICKFRAME;
    if (!m_enabled)
        style |= Win::WS_DISABLED;
    const Win::DWORD exStyle = (flags & kFlagFloating) ? Win::WS_EX_TOOLWINDOW : 0;
    return CreateWithClass(
        owner, {close ? "_Tovik_GUI_GenericWindowClass_" : "_Tovik_GUI_GenericWindowClass_NoClose",
                close ? 0u : Win::CS_NOCLOSE, Win::COLOR_BTNFACE, style, exStyle});
}

bool CWindow::CreateWithClass(Win::HWND owner, const SWindowClass& windowClass) {
    m_closedByUser = false;
    // An earlier window is destroyed before the owner is checked, so it is gone even when the
    // owner is then refused.
    if (m_handle != nullptr)
        DestroySystemObject();
    if (owner != nullptr && IsNullWindow(owner))
        return false;
    if (owner != nullptr && IsMessageOnlyWindow(owner))
        owner = nullptr;

    void* module = GetFrameworkModule();
    const std::string className = MakeModuleScopedName(module, windowClass.suffix.c_str());
    const SClassIcons& icons = GetClassIcons();
    Win::WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.style = windowClass.classStyle;
    description.lpfnWndProc = &CWindow::ClassWindowProc;
    description.hInstance = static_cast<Win::HINSTANCE>(module);
    description.hIcon = icons.large;
    description.hIconSm = icons.small;
    // Windows expects a system colour as its index plus one, which keeps 0 for "no brush":
    // COLOR_WINDOW, 5, becomes 6.
    description.hbrBackground =
        reinterpret_cast<Win::HBRUSH>(static_cast<std::intptr_t>(windowClass.brushColor + 1));
    description.lpszClassName = className.c_str();
    // The result is ignored on purpose: from the second window of a class on, registration is
    // refused because the class exists, and creation uses that one.
    GetWindowClassManager().RegisterClass(description);

    return Win::CreateWindowExA(windowClass.exStyle, className.c_str(), nullptr, windowClass.style,
                                0, 0, m_size.width, m_size.height, owner, nullptr,
                                static_cast<Win::HINSTANCE>(module),
                                static_cast<CWindow*>(this)) != nullptr;
}

Win::LRESULT CWindow::OnClassCreate(Win::HWND window, Win::WPARAM wParam, Win::LPARAM lParam) {
    // Applied before Attach, so the messages these calls cause raise no events on the object.
    SetWindowScreenPosition(window, m_position);
    SetWindowTextUtf8(window, m_title);
    SetLayeredAlpha(window, m_opacity);
    Attach(window);
    // The window was subclassed in the middle of WM_CREATE, so WindowProc never gets this message
    // by itself; it is replayed here.
    CWin32NativeEvent event(window, Win::WM_CREATE, wParam, lParam);
    HandleNativeEvent(event);
    // A result of -1 makes the system abandon the creation, so such a window is not shown.
    if (m_visible && event.GetResult() != -1)
        Win::ShowWindow(window, Win::SW_SHOW);
    return event.GetResult();
}

Win::LRESULT CWindow::ClassWindowProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam,
                                      Win::LPARAM lParam) {
    // The replayed WM_CREATE can come back here through the previous procedure. The object is
    // attached by then, so the second test sends it to the default procedure instead of into
    // OnClassCreate again.
    if (message == Win::WM_NCCREATE) {
        EnableNonClientDpiScalingIfAware(window);
    } else if (message == Win::WM_CREATE && lParam != 0 &&
               GetWindowBaseOfWindow(window) == nullptr) {
        const auto* creation = reinterpret_cast<const Win::CREATESTRUCTW*>(lParam);
        if (auto* created = static_cast<CWindow*>(creation->lpCreateParams))
            return created->OnClassCreate(window, wParam, lParam);
    }
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Tovik::GUI
