#pragma once

#include "core/text/DpiFunctions.h"
#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <functional>

// Windows whose messages a test handles itself, and a fixture that gives the thread back its DPI
// awareness after each test.
namespace GuiTest {

namespace Win = Tovik::Platform::Win;

using Handler = std::function<bool(Win::HWND, Win::UINT, Win::WPARAM, Win::LPARAM, Win::LRESULT&)>;

// The handler of the windows of TestClass() on this thread; a message it does not take goes to
// the default procedure.
inline Handler& CurrentHandler() {
    thread_local Handler handler;
    return handler;
}

inline Win::LRESULT TestProcedure(Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                  Win::LPARAM lParam) {
    Win::LRESULT result = 0;
    if (CurrentHandler() && CurrentHandler()(hwnd, message, wParam, lParam, result))
        return result;
    return Win::DefWindowProcW(hwnd, message, wParam, lParam);
}

inline const char* TestClass() {
    static const char* const name = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &TestProcedure;
        windowClass.lpszClassName = "TovikGuiTestWindow";
        Win::RegisterClassExA(&windowClass);
        return "TovikGuiTestWindow";
    }();
    return name;
}

inline Win::HWND CreateTestWindow(Win::DWORD style, int x, int y, int width, int height,
                                  Win::HWND parent = nullptr) {
    return Win::CreateWindowExA(0, TestClass(), "", style, x, y, width, height, parent, nullptr,
                                nullptr, nullptr);
}

// A child window's rectangle in its parent's client coordinates, as the window system placed it.
inline Win::RECT RectInParent(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    Win::POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    for (Win::POINT& corner : corners)
        Win::ScreenToClient(Win::GetParent(window), &corner);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class CFixture : public CWindowSystemTest {
protected:
    ~CFixture() override {
        CurrentHandler() = nullptr;
        Win::SetThreadDpiAwarenessContext(m_context);
    }

    static bool HasDpiTable() { return Tovik::System::GetDpiFunctions() != nullptr; }

private:
    Win::DPI_AWARENESS_CONTEXT m_context = Win::GetThreadDpiAwarenessContext();
};

} // namespace GuiTest
