#pragma once

#include "gl/FakeGlContextProvider.h"
#include "gl/Wgl.h"
#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <functional>

namespace GlTest {

namespace Gl = Tovik::Platform::Gl;
namespace Win = Tovik::Platform::Win;

// What a test window does in WM_PAINT, between BeginPaint and EndPaint (null: nothing).
using PaintHandler = std::function<void(Win::HWND, Win::HDC)>;

// A borderless window of that client size (a shown top-level one without a parent) whose
// WM_PAINT runs the handler.
Win::HWND MakeWindow(int width, int height, Win::HWND parent = nullptr,
                     PaintHandler* paint = nullptr);

// A window DC released at the end of the scope.
class CWindowDc {
public:
    explicit CWindowDc(Win::HWND hwnd)
        : m_hwnd(hwnd)
        , m_hdc(Win::GetDC(hwnd)) {}
    ~CWindowDc() { Win::ReleaseDC(m_hwnd, m_hdc); }
    CWindowDc(const CWindowDc&) = delete;
    CWindowDc& operator=(const CWindowDc&) = delete;
    operator Win::HDC() const noexcept { return m_hdc; }

private:
    Win::HWND m_hwnd;
    Win::HDC m_hdc;
};

// The descriptor an OpenGL widget asks for: 32 colour and 32 depth bits, double-buffered RGBA.
Gl::PIXELFORMATDESCRIPTOR ClassicDescriptor();

// Chooses the classic format and sets it on the window: the format, 0 on failure.
int SetClassicFormat(Win::HDC hdc);

// Clears the current context's drawable to an opaque colour and waits for it.
void Clear(float red, float green, float blue);

} // namespace GlTest

// Every GL test: a test driver, and the fake provider chosen for the test's contexts. A test
// deletes the contexts it makes.
class CGlTest : public CWindowSystemTest {
protected:
    CGlTest() { Tovik::Platform::Gl::SetContextProvider(&fake); }
    ~CGlTest() override {
        Tovik::Platform::Gl::wglMakeCurrent(nullptr, nullptr);
        Tovik::Platform::Gl::SetContextProvider(nullptr);
    }
    Tovik::Platform::Gl::CFakeGlContextProvider fake;
};
