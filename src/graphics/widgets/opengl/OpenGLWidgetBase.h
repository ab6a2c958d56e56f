#pragma once

#include "core/CharString.h"
#include "gl/Wgl.h"
#include "gui/widgets/Widget.h"

namespace Tovik::GUI::OpenGL {

// A child-window widget that renders with an OpenGL context of its own window. Its window class
// keeps one device context per window (CS_OWNDC). Creation chooses the pixel format (a
// multisampled one through the ARB pixel-format search when wanted and offered, which re-creates
// the window once with that format) and makes the context on WM_CREATE; WM_DESTROY deletes it.
// Size changes and paints call the hooks with the context current; a paint then presents the
// frame (SwapBuffers).
//
// Owns its context; the window belongs to the widget as for every CWidget. A window created
// again (after the old one was destroyed) chooses its format anew.
//
// Window thread only; nothing is locked. Not for the audio thread.
class COpenGLWidgetBase : public CWidget {
public:
    explicit COpenGLWidgetBase(bool multisample);
    // Destroys the window (and so the context) while the widget is whole.
    ~COpenGLWidgetBase() override;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;

    // Brackets GL calls made outside the message handlers: MakeCurrent takes the window's device
    // context and makes the context current on it (false when that fails or there is none);
    // ReleaseCurrent makes none current and gives the device context back.
    bool MakeCurrent();
    void ReleaseCurrent();

    // The driver's answers, read once the context exists (empty before).
    const Core::CCharString& GetGLVendor() const { return m_vendor; }
    const Core::CCharString& GetGLRenderer() const { return m_renderer; }
    const Core::CCharString& GetGLVersion() const { return m_version; }
    // The pixel format of the window (from 1); -1 before the first WM_CREATE of a creation.
    int GetPixelFormatIndex() const { return m_pixelFormat; }
    bool HasContext() const { return m_context != nullptr; }

protected:
    // Once per creation, after the context exists and the strings are read, with it current.
    virtual void OnContextCreated() {}
    // Before the context is deleted, with it current.
    virtual void OnContextDestroying() {}
    // After every size change, with the context current.
    virtual void OnViewResized() = 0;
    // Draws a frame, with the context current on the paint device context.
    virtual void Render() = 0;
    // After Render, with the widget's area (0, 0, width, height).
    virtual void RenderArea(const Core::C2DRectangle& area) { (void)area; }

private:
    bool CreateContextWindow(IWidget& parent);
    void SearchMultisampleFormat(IWidget& parent, Platform::Win::HDC& hdc, bool& created);
    void OnCreate(INativeEvent& event);
    void OnDestroy(INativeEvent& event);
    void OnSize(INativeEvent& event);
    void OnPaint(INativeEvent& event);
    void ReadDriverStrings();
    void DeleteContext();

    Platform::Gl::PIXELFORMATDESCRIPTOR m_descriptor{};
    Platform::Gl::HGLRC m_context = nullptr;
    Platform::Win::HDC m_currentDC = nullptr;
    Platform::Win::HWND m_currentWindow = nullptr;
    int m_pixelFormat = -1;
    Core::CCharString m_vendor;
    Core::CCharString m_version;
    Core::CCharString m_renderer;
    bool m_multisample;
};

} // namespace Tovik::GUI::OpenGL
