/*
 * Makes the windows the GL tests draw in, gives their DCs a pixel format and fills them with one
 * colour. The handler pointer given to MakeWindow travels in the window's user data to the window
 * procedure, which runs it on the paint DC. A DC needs its format set before a context can be made
 * for it, and Clear draws only while such a context is current.
 */
#include "GlTestSupport.h"

#include "gl/GlHeaders.h"
#include "win/Messages.h"
#include "win/Styles.h"

namespace GlTest {

namespace {

Win::LRESULT Procedure(Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
    if (message == Win::WM_PAINT) {
        Win::PAINTSTRUCT paint{};
        const Win::HDC hdc = Win::BeginPaint(hwnd, &paint);
        // The window keeps only the pointer, so the caller's handler must outlive it.
        if (auto* handler =
                reinterpret_cast<PaintHandler*>(Win::GetWindowLongPtrW(hwnd, Win::GWLP_USERDATA));
            handler && *handler)
            (*handler)(hwnd, hdc);
        Win::EndPaint(hwnd, &paint);
        return 0;
    }
    return Win::DefWindowProcW(hwnd, message, wParam, lParam);
}

const char* WindowClass() {
    // Registered once per process, on first use, since registering the same name again fails.
    static const char* const name = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Procedure;
        windowClass.lpszClassName = "TovikGlTestWindow";
        Win::RegisterClassExA(&windowClass);
        return "TovikGlTestWindow";
    }();
    return name;
}

} // namespace

Win::HWND MakeWindow(int width, int height, Win::HWND parent, PaintHandler* paint) {
    const Win::DWORD style = (parent ? Win::WS_CHILD : Win::WS_POPUP) | Win::WS_VISIBLE;
    const Win::HWND hwnd = Win::CreateWindowExA(0, WindowClass(), "", style, 0, 0, width, height,
                                                parent, nullptr, nullptr, nullptr);
    // Set only after creation, so messages sent by CreateWindowExA itself find no handler.
    Win::SetWindowLongPtrW(hwnd, Win::GWLP_USERDATA, reinterpret_cast<Win::LONG_PTR>(paint));
    return hwnd;
}

Gl::PIXELFORMATDESCRIPTOR ClassicDescriptor() {
    Gl::PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = Gl::PFD_DRAW_TO_WINDOW | Gl::PFD_SUPPORT_OPENGL | Gl::PFD_DOUBLEBUFFER;
    descriptor.iPixelType = Gl::PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 32;
    descriptor.iLayerType = Gl::PFD_MAIN_PLANE;
    return descriptor;
}

int SetClassicFormat(Win::HDC hdc) {
    const Gl::PIXELFORMATDESCRIPTOR descriptor = ClassicDescriptor();
    const int format = Gl::ChoosePixelFormat(hdc, &descriptor);
    // Format numbers start at 1, which leaves 0 to report that either call failed.
    return format > 0 && Gl::SetPixelFormat(hdc, format, &descriptor) ? format : 0;
}

void Clear(float red, float green, float blue) {
    glClearColor(red, green, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

} // namespace GlTest
