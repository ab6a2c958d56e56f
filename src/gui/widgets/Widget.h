#pragma once

#include "gui/widgets/WidgetBase.h"
#include "gui/windows/NativeTargets.h"

#include <memory>

namespace Tovik::Graphics {
class CDIBBitmap;
class CDDBOffscreen;
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

// A native widget over a child window: a window of its own registered class or a standard
// control. It turns the window's messages into calls on its mouse target, keyboard target and
// events handler (GetMouseTarget, GetKeyboardTarget, GetEventsHandler, which derived classes
// replace), takes the mouse capture while a button pressed on it is down (when it has its own
// mouse target), passes unwanted keys on to its parent window, and paints its content graphics
// over whatever shows through it (transparent parents and siblings), directly or through a
// buffer (SetDoubleBuffered: 1 a device-dependent off-screen, 2 a 24-bit bitmap) from which
// parts of the window that only need showing again are copied without drawing.
//
// Keys, as the framework's editors rely on them:
// - A key press is kept when the keyboard target wants it (WantsKey, then OnKeyDown) or a
//   listener of the key-pressed event accepts it; so is its release, by the same rule.
// - A declined press goes on to the parent window (posted as it came). Enter and Escape always
//   do, so that a dialog's default and cancel buttons answer even from a widget that takes every
//   character; any other declined press stays when the character it types is wanted by the
//   target or accepted by a listener (its WM_CHAR follows). A declined release goes on too.
// - System keys and characters never go on to the parent.
//
// Created without window; CreateSystemObject (each derived class's own creation, normally
// through CreateChildWindow or CreateNativeControl), CreateInWidget or CreateInWindow make it,
// and a new one may be made after the old one is gone. Destruction deletes the buffers and
// destroys the window. The content graphics belong to the derived class.
//
// The window's thread only; nothing is locked.
class CWidget : public CWidgetBase, public virtual ICreatableWidget {
public:
    CWidget();
    ~CWidget() override;

    // Creation below the parent's host widget; false without one. The parent becomes the widget
    // in whose coordinates the position is given.
    virtual bool CreateInWidget(IWidgetBase& parent);
    // Creation inside the window's own widget (an adapter for a window the framework did not
    // make), which then shows this widget as its content, not owned. False when the window has
    // no widget or the creation fails.
    bool CreateInWindow(IWindow& window) override;
    bool CreateSystemObject(IWidget& parent) override = 0;
    bool CreateInWidget(IWidget& parent) override {
        return CreateInWidget(static_cast<IWidgetBase&>(parent));
    }
    // What the widget paints; null: nothing of its own.
    virtual Graphics::I2DGraphics* GetContentGraphics() { return nullptr; }
    virtual IMouseTarget& GetMouseTarget() { return m_nativeMouseTarget; }
    virtual IKeyboardTarget& GetKeyboardTarget() { return m_nativeKeyboardTarget; }
    // Whether the mouse at the logical client point is over the widget rather than over what
    // lies behind it.
    virtual bool IsMouseHitAt(const Core::C2DPoint& point);
    // A drag and drop started from the window took the mouse capture away.
    virtual void OnDragCaptureLost() {}

    // A window of the framework's child-window class (the double-click class with doubleClicks)
    // inside the parent, at the stored position and size. Any window the widget had is
    // destroyed first. False when no window could be made; the stored geometry then stays.
    bool CreateChildWindow(IWidget& parent, bool clipChildren, bool doubleClicks,
                           unsigned classStyle);
    bool CreateChildWindow(Platform::Win::HWND parent, bool clipChildren, bool doubleClicks,
                           unsigned classStyle);
    // A window of a standard control class, subclassed by the widget.
    bool CreateNativeControl(unsigned exStyle, const char* className, const char* text,
                             unsigned style, IObject* parent);

    // Gives the capture back unless a button pressed on the widget is still down.
    void ReleaseMouseCapture();
    // Paints the widget, with what shows through it, into the device context within the region
    // (physical client coordinates).
    void DrawContent(Platform::Win::HDC hdc, Platform::Win::HRGN region);

    // IObject
    bool IsTransparent() const override;
    // I2DSize: without window the content graphics get the size first.
    void SetSize(const Core::C2DSize& size) override;
    // IWidget
    void Redraw(const Core::C2DRectangle& physicalRect, bool redrawChildren) override;
    // When set, the next WM_ERASEBKGND paints the content into the erased device context.
    void SetWidgetFlag(bool erasePainting) override { m_erasePainting = erasePainting; }
    void SetDoubleBuffered(int mode) override;
    int GetBufferingMode() const { return m_bufferingMode; }

    // CWidgetBase
    void PrintTo(Platform::Win::HDC hdc) override;
    void DrawTo(Graphics::IDrawSurface& surface) override;
    bool HandlesOwnOpacity() override;
    void ProcessNativeEvent(INativeEvent& event) override;

    // The procedure a child window of the framework's classes starts with: WM_CREATE attaches
    // the widget that CreateChildWindow passed; everything else goes to the default procedure.
    static Platform::Win::LRESULT ChildWindowCreationProc(Platform::Win::HWND window,
                                                          Platform::Win::UINT message,
                                                          Platform::Win::WPARAM wParam,
                                                          Platform::Win::LPARAM lParam);

protected:
    bool IsNativeMouseTarget() { return &GetMouseTarget() == &m_nativeMouseTarget; }
    bool IsNativeKeyboardTarget() { return &GetKeyboardTarget() == &m_nativeKeyboardTarget; }

private:
    struct SButtons {
        bool left = false;
        bool right = false;
        bool middle = false;
        bool Any() const { return left || right || middle; }
    };

    // Destroys the old window, then creates one with the widget's visibility, enabled state,
    // position and size; the stored geometry follows the new window.
    Platform::Win::HWND CreateWindowAtPlace(unsigned exStyle, const char* className,
                                            const char* text, unsigned style,
                                            Platform::Win::HWND parent,
                                            Platform::Win::HINSTANCE instance, void* parameter);
    void TakeGeometryOfWindow();
    void HandleContentOpacity();
    void OnMoveOrSize(INativeEvent& event, bool sized);
    void EnterCheck(const IMouseEvent& event);
    void ButtonPress();
    void OnMouseMoveMessage(INativeEvent& event);
    void OnKeyPress(INativeEvent& event);
    void OnKeyRelease(INativeEvent& event);
    void OnEraseBackground(INativeEvent& event);
    void OnHitTest(INativeEvent& event);
    void Paint();
    void PaintBuffered(Platform::Win::HDC paintDC, Platform::Win::HRGN update);
    void EnsureBuffer(Platform::Win::HDC paintDC);
    void DrawClipped(Platform::Win::HDC hdc, Platform::Win::HRGN region);
    void DeletePendingRegion();
    void DeleteBuffers();

    int m_bufferingMode = 0;
    std::unique_ptr<Graphics::CDIBBitmap> m_dibBuffer;
    std::unique_ptr<Graphics::CDDBOffscreen> m_offscreenBuffer;
    Platform::Win::HRGN m_pendingRegion = nullptr;
    bool m_releasingCapture = false;
    CNativeMouseTarget m_nativeMouseTarget;
    CNativeKeyboardTarget m_nativeKeyboardTarget;
    Core::C2DRectangle m_lastRect;
    bool m_erasePainting = false;
    SButtons m_buttons;
};

} // namespace Tovik::GUI
