/*
 * Gives tests windows whose behaviour is an ordinary callable. MakeWindow sends the handler's
 * address along as the creation parameter, and ScriptedProc stores it in the window's user data at
 * WM_NCCREATE and looks it up for each message. Only the address is kept, so a handler must
 * outlive its window, and a test that overwrites GWLP_USERDATA cuts the link.
 */
#include "WinTestSupport.h"

namespace WinTest {

namespace {

Win::LRESULT ScriptedProc(Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                          Win::LPARAM lParam) {
    if (message == Win::WM_NCCREATE) {
        const auto* create = reinterpret_cast<const Win::CREATESTRUCTW*>(lParam);
        // Storing the pointer before the lookup below lets the handler see WM_NCCREATE itself.
        Win::SetWindowLongPtrW(hwnd, Win::GWLP_USERDATA,
                               reinterpret_cast<Win::LONG_PTR>(create->lpCreateParams));
    }
    const auto* handler =
        reinterpret_cast<const Handler*>(Win::GetWindowLongPtrW(hwnd, Win::GWLP_USERDATA));
    // A window made without a handler and one with an empty function both end up at the default
    // procedure.
    if (handler && *handler) {
        if (const std::optional<Win::LRESULT> result = (*handler)(hwnd, message, wParam, lParam))
            return *result;
    }
    return Win::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

const char* ScriptedClass() {
    // The static's initialiser runs on the first call only, so the class is registered once
    // however many windows are made.
    static const char* const name = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ScriptedProc;
        windowClass.lpszClassName = "TovikScripted";
        Win::RegisterClassExA(&windowClass);
        return "TovikScripted";
    }();
    return name;
}

const char* DoubleClickClass() {
    static const char* const name = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = Win::CS_DBLCLKS;
        windowClass.lpfnWndProc = &ScriptedProc;
        windowClass.lpszClassName = "TovikScriptedDoubleClicks";
        Win::RegisterClassExA(&windowClass);
        return "TovikScriptedDoubleClicks";
    }();
    return name;
}

const char* RegisterScriptedClass(const char* name, Win::HBRUSH background) {
    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ScriptedProc;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    Win::RegisterClassExA(&windowClass);
    return name;
}

Win::HWND MakeWindow(const Handler* handler, Win::DWORD style, Win::HWND parent, Win::RECT rect,
                     Win::DWORD exStyle, const char* title, const char* className) {
    // Edges become a position and a size: {20, 20, 120, 100} makes a window of 100 x 80 at (20,
    // 20). The const_cast only gets the pointer through a void*; ScriptedProc reads it back as
    // const.
    return Win::CreateWindowExA(exStyle, className ? className : ScriptedClass(), title, style,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                parent, nullptr, nullptr, const_cast<Handler*>(handler));
}

std::vector<std::pair<Win::HWND, Win::UINT>> Calls(const std::vector<Win::STraceEntry>& trace) {
    std::vector<std::pair<Win::HWND, Win::UINT>> calls;
    for (const Win::STraceEntry& entry : trace) {
        // Leaving out the Posted entries keeps a posted message from being listed before it is
        // dispatched.
        if (entry.kind != Win::STraceEntry::EKind::Posted)
            calls.emplace_back(entry.hwnd, entry.message);
    }
    return calls;
}

} // namespace WinTest
