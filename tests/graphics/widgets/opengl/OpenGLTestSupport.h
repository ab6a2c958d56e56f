#pragma once

#include "gui/GuiTestSupport.h"

#include "core/Command.h"
#include "gl/FakeGlContextProvider.h"
#include "gl/Wgl.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

// OpenGL widgets in a top-level test window, with contexts of the scripted provider (real
// OSMesa contexts underneath).
namespace OpenGLTest {

namespace Win = Tovik::Platform::Win;
namespace Gl = Tovik::Platform::Gl;

class CFixture : public GuiTest::CFixture {
protected:
    CFixture() { Gl::SetContextProvider(&fake); }
    ~CFixture() override {
        for (Win::HWND window : m_windows)
            Win::DestroyWindow(window);
        Gl::wglMakeCurrent(nullptr, nullptr);
        Gl::SetContextProvider(nullptr);
    }

    // A visible top-level window of that client size, destroyed after the test.
    Win::HWND MakeHost(int width, int height) {
        const Win::HWND window =
            GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, width, height);
        m_windows.push_back(window);
        return window;
    }

    // Creates the widget filling a new host of that size.
    template <class TWidget>
    bool CreateIn(TWidget& widget, int width, int height) {
        const Win::HWND host = MakeHost(width, height);
        widget.SetPosition({0, 0});
        widget.SetSize({width, height});
        widget.SetVisible(true);
        return widget.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(host));
    }

    int CountCalls(const std::string& call) const {
        int count = 0;
        for (const std::string& each : fake.Calls())
            count += each == call;
        return count;
    }

    Gl::CFakeGlContextProvider fake;

private:
    std::vector<Win::HWND> m_windows;
};

// Counts the events it is told of.
struct SCounter : Tovik::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

} // namespace OpenGLTest
