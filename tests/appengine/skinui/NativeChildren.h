#pragma once

// The native child windows of a skin widget as the window system has them: the native controls
// a skin creates are child windows of its widget.

#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <string>

namespace NativeChildrenTest {

namespace Win = Tovik::Platform::Win;

// The first child of that window class (and of that width when it is not negative), or null.
inline Win::HWND FindChild(Win::HWND parent, const char* className, int width = -1) {
    for (Win::HWND child = Win::GetWindow(parent, Win::GW_CHILD); child;
         child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
        char name[32] = {};
        Win::GetClassNameA(child, name, sizeof(name));
        Win::RECT rect{};
        Win::GetWindowRect(child, &rect);
        if (std::string(name) == className && (width < 0 || rect.right - rect.left == width))
            return child;
    }
    return nullptr;
}

// The child's rectangle in its parent's client coordinates.
inline Win::RECT ChildRect(Win::HWND parent, Win::HWND child) {
    Win::RECT rect{};
    Win::GetWindowRect(child, &rect);
    Win::POINT corner{rect.left, rect.top};
    Win::ScreenToClient(parent, &corner);
    return {corner.x, corner.y, corner.x + rect.right - rect.left,
            corner.y + rect.bottom - rect.top};
}

// The text of a drop-down list's entry (ASCII), empty when there is none.
inline std::string ComboItemText(Win::HWND combo, Win::WPARAM index) {
    char16_t entry[128] = {};
    const auto length = Win::SendMessageW(combo, Win::CB_GETLBTEXTLEN, index, 0);
    if (length <= 0 || length >= 128 ||
        Win::SendMessageW(combo, Win::CB_GETLBTEXT, index, reinterpret_cast<Win::LPARAM>(entry)) <=
            0)
        return {};
    std::string text;
    for (const char16_t* c = entry; *c; ++c)
        text.push_back(static_cast<char>(*c));
    return text;
}

} // namespace NativeChildrenTest
