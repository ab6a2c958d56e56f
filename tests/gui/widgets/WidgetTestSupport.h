#pragma once

#include "../GuiTestSupport.h"
#include "gui/input/Win32Events.h"
#include "gui/widgets/WidgetBase.h"
#include "win/Messages.h"

#include <vector>

// A concrete native widget for the tests, and the creation of a test window whose WM_CREATE
// attaches a widget as a widget's own window class does.
namespace WidgetTest {

using namespace GuiTest;

class CTestWidget : public Tovik::GUI::CWidgetBase {
public:
    bool IsTransparent() const override { return transparent; }
    void SetWidgetFlag(bool) override {}
    void SetDoubleBuffered(int) override {}
    void Redraw(const Tovik::Core::C2DRectangle& rect, bool redrawChildren) override {
        redraws.push_back(rect);
        CWidgetBase::Redraw(rect, redrawChildren);
    }

    using CWidgetBase::GetStoredDpi;

    bool transparent = false;
    std::vector<Tovik::Core::C2DRectangle> redraws;
};

// Creates a test window with the widget attached from its WM_CREATE on; other messages go to the
// handler the test set (CurrentHandler), which must stay set while the window lives.
inline Win::HWND CreateWidgetWindow(Tovik::GUI::CWidgetBase& widget, Win::DWORD style, int x, int y,
                                    int width, int height, Win::HWND parent = nullptr) {
    thread_local Tovik::GUI::CWidgetBase* pending = nullptr;
    pending = &widget;
    Handler previous = CurrentHandler();
    CurrentHandler() = [previous](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                  Win::LPARAM lParam, Win::LRESULT& result) {
        if (message == Win::WM_CREATE && pending != nullptr) {
            Tovik::GUI::CWidgetBase* widget = pending;
            pending = nullptr;
            widget->Attach(hwnd);
            Tovik::GUI::CWin32NativeEvent event(hwnd, message, wParam, lParam);
            widget->HandleNativeEvent(event);
            result = event.GetResult();
            return true;
        }
        return previous && previous(hwnd, message, wParam, lParam, result);
    };
    Win::HWND window = CreateTestWindow(style, x, y, width, height, parent);
    CurrentHandler() = previous;
    pending = nullptr;
    return window;
}

} // namespace WidgetTest
