/*
 * Ties an OpenGL context to the life of a child window and makes it current around the drawing
 * hooks. CreateSystemObject creates the window, whose WM_CREATE sets the pixel format and makes
 * the context; it then reads the driver strings and may build the window a second time with a
 * multisampled format. WM_SIZE and WM_PAINT each make the context current, call their hooks and
 * leave none current. MakeCurrent and ReleaseCurrent do the same for callers outside the handlers,
 * remembering the device context they hold. WM_DESTROY deletes the context while the window still
 * exists.
 */
#include "graphics/widgets/opengl/OpenGLWidgetBase.h"

#include "gl/GlHeaders.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cstring>

namespace Tovik::GUI::OpenGL {

namespace Win = Platform::Win;
namespace Gl = Platform::Gl;

namespace {

// A wish, not a demand: ChoosePixelFormat returns the nearest format the device offers, which may
// have fewer depth bits.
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

// glGetString returns null on failure, for instance without a current context; the empty string
// keeps the string searches and copies valid.
const char* GlText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// Whether the space-separated extension list names the extension.
bool HasExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    // A hit counts only as a whole word. Looking for GL_EXT_texture in "GL_EXT_texture3D
    // GL_EXT_texture", the first hit is followed by '3' and skipped, the second is accepted.
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

COpenGLWidgetBase::COpenGLWidgetBase(bool multisample)
    : m_multisample(multisample) {}

COpenGLWidgetBase::~COpenGLWidgetBase() {
    // The window must go while this class still handles its WM_DESTROY; a context left without
    // a window (a failed creation half-way) is deleted here.
    if (m_currentDC != nullptr)
        ReleaseCurrent();
    // The derived part is already destroyed here, so OnContextDestroying reaches this class's
    // empty version. A derived class that must free GL objects there has to destroy the window in
    // its own destructor.
    if (m_handle != nullptr)
        DestroySystemObject();
    DeleteContext();
}

bool COpenGLWidgetBase::CreateSystemObject(IWidget& parent) {
    m_descriptor = ClassicDescriptor();
    // Makes OnCreate choose a format afresh instead of reusing that of an earlier window.
    m_pixelFormat = -1;
    bool created = CreateContextWindow(parent);
    if (!created)
        return false;
    Win::HDC hdc = Win::GetDC(m_handle);
    Gl::wglMakeCurrent(hdc, m_context);
    ReadDriverStrings();
    if (m_multisample)
        SearchMultisampleFormat(parent, hdc, created);
    // The multisample search may have replaced the window, context and device context, or failed
    // to create them again, so all are checked anew. The hook thus runs once, for the context that
    // stays.
    if (m_context != nullptr && hdc != nullptr && Gl::wglGetCurrentContext() == m_context)
        OnContextCreated();
    Gl::wglMakeCurrent(nullptr, nullptr);
    if (hdc != nullptr && m_handle != nullptr)
        Win::ReleaseDC(m_handle, hdc);
    return created;
}

bool COpenGLWidgetBase::CreateContextWindow(IWidget& parent) {
    return CreateChildWindow(parent, true, false, Win::CS_OWNDC);
}

// Needs the first context current, since both the extension list and the address of the choose
// function come from it. Windows lets a window's pixel format be set only once, so a better format
// needs a new window. The references give the caller the new device context and the outcome; when
// the second creation fails, they are null and false.
void COpenGLWidgetBase::SearchMultisampleFormat(IWidget& parent, Win::HDC& hdc, bool& created) {
    if (m_context == nullptr || !HasExtension(GlText(GL_EXTENSIONS), "GL_ARB_multisample"))
        return;
    const auto choose = reinterpret_cast<Gl::PFNWGLCHOOSEPIXELFORMATARBPROC>(
        Gl::wglGetProcAddress("wglChoosePixelFormatARB"));
    if (choose == nullptr)
        return;
    // Four samples are tried first, then two; if neither is offered, the first window and its
    // context stay in use.
    for (const int samples : {4, 2}) {
        // Pairs of attribute and value, ended by a single 0 in an attribute's place; the 0 after
        // the stencil bits is a value and does not end the list.
        const int attributes[] = {
            Gl::WGL_DRAW_TO_WINDOW_ARB,
            1,
            Gl::WGL_SUPPORT_OPENGL_ARB,
            1,
            Gl::WGL_ACCELERATION_ARB,
            Gl::WGL_FULL_ACCELERATION_ARB,
            Gl::WGL_COLOR_BITS_ARB,
            24,
            Gl::WGL_ALPHA_BITS_ARB,
            8,
            Gl::WGL_DEPTH_BITS_ARB,
            16,
            Gl::WGL_STENCIL_BITS_ARB,
            0,
            Gl::WGL_DOUBLE_BUFFER_ARB,
            1,
            Gl::WGL_SAMPLE_BUFFERS_ARB,
            1,
            Gl::WGL_SAMPLES_ARB,
            samples,
            0,
        };
        const float noFloatAttributes[] = {0.0f, 0.0f};
        int format = 0;
        Win::UINT count = 0;
        if (!choose(hdc, attributes, noFloatAttributes, 1, &format, &count) || count < 1)
            continue;
        // Set before the window is created again, so that its WM_CREATE takes this format and
        // skips ChoosePixelFormat.
        m_pixelFormat = format;
        // The context is deleted and forgotten before the window goes, so that the window's
        // WM_DESTROY finds none to make current, announce or delete again.
        Gl::wglMakeCurrent(nullptr, nullptr);
        DeleteContext();
        Win::ReleaseDC(m_handle, hdc);
        hdc = nullptr;
        DestroySystemObject();
        created = CreateContextWindow(parent);
        if (created) {
            hdc = Win::GetDC(m_handle);
            Gl::wglMakeCurrent(hdc, m_context);
        }
        return;
    }
}

void COpenGLWidgetBase::ReadDriverStrings() {
    m_vendor = GlText(GL_VENDOR);
    m_renderer = GlText(GL_RENDERER);
    m_version = GlText(GL_VERSION);
}

void COpenGLWidgetBase::DeleteContext() {
    if (m_context == nullptr)
        return;
    Gl::wglDeleteContext(m_context);
    m_context = nullptr;
}

bool COpenGLWidgetBase::MakeCurrent() {
    if (m_handle == nullptr)
        return false;
    // Pairs do not nest: a second call gives back the device context of the first, and one
    // ReleaseCurrent ends both.
    if (m_currentDC != nullptr)
        ReleaseCurrent();
    m_currentWindow = m_handle;
    m_currentDC = Win::GetDC(m_handle);
    // On failure here the device context stays held until ReleaseCurrent, so callers release after
    // false as well.
    return m_context != nullptr && Gl::wglMakeCurrent(m_currentDC, m_context);
}

void COpenGLWidgetBase::ReleaseCurrent() {
    Gl::wglMakeCurrent(nullptr, nullptr);
    if (m_currentDC != nullptr)
        Win::ReleaseDC(m_currentWindow, m_currentDC);
    // The window is remembered with its device context, so the release names the window it came
    // from even if the handle has changed since.
    m_currentDC = nullptr;
    m_currentWindow = nullptr;
}

void COpenGLWidgetBase::ProcessNativeEvent(INativeEvent& event) {
    switch (event.GetMessage()) {
    case Win::WM_CREATE:
        OnCreate(event);
        return;
    case Win::WM_DESTROY:
        OnDestroy(event);
        return;
    case Win::WM_SIZE:
        OnSize(event);
        return;
    case Win::WM_PAINT:
        OnPaint(event);
        return;
    default:
        CWidget::ProcessNativeEvent(event);
        return;
    }
}

void COpenGLWidgetBase::OnCreate(INativeEvent& event) {
    CWidget::ProcessNativeEvent(event);
    // A result of -1 means the creation was refused, so no context is made for that window.
    if (event.GetResult() == -1)
        return;
    Win::HDC hdc = Win::GetDC(m_handle);
    if (m_pixelFormat == -1)
        m_pixelFormat = Gl::ChoosePixelFormat(hdc, &m_descriptor);
    // The format must be set before wglCreateContext, which makes a context for the format of the
    // given device context.
    Gl::SetPixelFormat(hdc, m_pixelFormat, &m_descriptor);
    m_context = Gl::wglCreateContext(hdc);
    Win::ReleaseDC(m_handle, hdc);
    event.SetResult(0);
}

void COpenGLWidgetBase::OnDestroy(INativeEvent& event) {
    if (m_currentDC != nullptr)
        ReleaseCurrent();
    // The context is null here when the multisample search has already deleted it, so the hook is
    // not called for the discarded window.
    if (m_context != nullptr) {
        Win::HDC hdc = Win::GetDC(m_handle);
        if (Gl::wglMakeCurrent(hdc, m_context))
            OnContextDestroying();
        Gl::wglMakeCurrent(nullptr, nullptr);
        Win::ReleaseDC(m_handle, hdc);
        DeleteContext();
    }
    // The base class handles the message last, since the steps above still need the window handle.
    CWidget::ProcessNativeEvent(event);
}

void COpenGLWidgetBase::OnSize(INativeEvent& event) {
    CWidget::ProcessNativeEvent(event);
    if (m_context == nullptr)
        return;
    Win::HDC hdc = Win::GetDC(m_handle);
    if (Gl::wglMakeCurrent(hdc, m_context))
        OnViewResized();
    Gl::wglMakeCurrent(nullptr, nullptr);
    Win::ReleaseDC(m_handle, hdc);
}

// BeginPaint and EndPaint run even without a context; otherwise the window would stay invalid and
// Windows would keep sending WM_PAINT. Both drawing hooks run before the swap, so they appear in
// the same frame.
void COpenGLWidgetBase::OnPaint(INativeEvent& event) {
    Win::PAINTSTRUCT paint{};
    Win::HDC hdc = Win::BeginPaint(m_handle, &paint);
    if (m_context != nullptr && Gl::wglMakeCurrent(hdc, m_context)) {
        Render();
        const Core::C2DSize size = GetSize();
        RenderArea(Core::C2DRectangle({0, 0}, size));
        Gl::SwapBuffers(hdc);
    }
    Gl::wglMakeCurrent(nullptr, nullptr);
    Win::EndPaint(m_handle, &paint);
    event.SetResult(0);
}

} // namespace Tovik::GUI::OpenGL
