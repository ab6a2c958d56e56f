#pragma once

#include "gui/input/Win32Events.h"
#include "gui/lightwidgets/InputManager.h"

#include <memory>

namespace Tovik::GUI {

class ILightWidget;
class IWidget;
class CLightWidgetAdapterDragSource;
class CLightWidgetAdapterDropTarget;
class CLightWidgetHostMouseTarget;

// The input manager of one light-widget tree hosted by a native widget: it keeps the tree's
// keyboard focus and mouse capture, moves the native focus with the tree's, and presents the
// tree's drag sources and drop targets to the native widget as one source and one target, created
// while at least one widget needs them. The host widget and the root are borrowed and outlive the
// manager; the hover widget lives in the host's mouse target, which registers itself here.
// Focus, capture and hover are plain pointers into the tree: a widget leaving the tree is
// forgotten together with its descendants. Window thread only; nothing is locked.
class CLightWidgetInputManager : public IInputManager {
public:
    CLightWidgetInputManager(IWidget& hostWidget, ILightWidget& root);
    ~CLightWidgetInputManager() override;
    CLightWidgetInputManager(const CLightWidgetInputManager&) = delete;
    CLightWidgetInputManager& operator=(const CLightWidgetInputManager&) = delete;

    ILightWidget* SetFocusedWidget(ILightWidget* widget) override;
    ILightWidget* GetFocusedWidget() override { return m_focused; }
    void UpdateAutoFocus() override;
    ILightWidget* SetMouseCapture(ILightWidget* widget) override;
    ILightWidget* GetMouseCapture() override { return m_capture; }
    bool HasMouseCapture(ILightWidget* widget) override { return widget == m_capture; }
    void EnableDragSource(bool enable) override;
    void RegisterDropType(const char* type, bool add) override;
    void ForgetWidget(ILightWidget* widget) override;

    // The widget under the mouse loses its hover without further mouse events.
    void ForgetHoverWidget();
    // The native window is losing the focus: the tree loses its focus and capture, and the
    // native focus, already on its way elsewhere, is left alone.
    void OnNativeFocusLost();
    void SetMouseTarget(CLightWidgetHostMouseTarget* target) { m_mouseTarget = target; }
    IWidget& GetHostWidget() const { return *m_hostWidget; }
    ILightWidget& GetRoot() const { return *m_root; }

private:
    ILightWidget* m_focused = nullptr;
    ILightWidget* m_capture = nullptr;
    IWidget* m_hostWidget;
    ILightWidget* m_root;
    CLightWidgetHostMouseTarget* m_mouseTarget = nullptr;
    int m_dragSourceCount = 0;
    int m_dropTypeCount = 0;
    std::unique_ptr<CLightWidgetAdapterDragSource> m_dragSource;
    std::unique_ptr<CLightWidgetAdapterDropTarget> m_dropTarget;
    Private::CDummyEvent m_dummy;
};

// Receives the host window's mouse events and routes each to the light widget under the cursor,
// the one holding the capture or the one that had the cursor last (the hover widget), with the
// position in that widget's coordinates; the wheel goes to the focused widget. Clicks are made
// here from button releases over the captured widget. Root and manager are borrowed.
class CLightWidgetHostMouseTarget : public IMouseTarget {
public:
    CLightWidgetHostMouseTarget(ILightWidget& root, CLightWidgetInputManager& manager);
    ~CLightWidgetHostMouseTarget() override;
    CLightWidgetHostMouseTarget(const CLightWidgetHostMouseTarget&) = delete;
    CLightWidgetHostMouseTarget& operator=(const CLightWidgetHostMouseTarget&) = delete;

    void OnLeftButtonDown(const IMouseEvent& event) override;
    void OnLeftButtonUp(const IMouseEvent& event) override;
    void OnLeftClick(const IMouseEvent&) override {}
    void OnLeftDoubleClick(const IMouseEvent& event) override;
    void OnRightButtonDown(const IMouseEvent& event) override;
    void OnRightButtonUp(const IMouseEvent& event) override;
    void OnRightClick(const IMouseEvent&) override {}
    void OnRightDoubleClick(const IMouseEvent& event) override;
    void OnMouseEnter(const IMouseEvent& event) override;
    void OnMouseMove(const IMouseEvent& event) override;
    void OnMouseHover(const IMouseEvent& event) override;
    void OnMouseLeave(const IEvent& event) override;
    bool OnMouseDrag(const IMouseEvent& event) override;
    void OnMouseWheel(const IMouseWheelEvent& event) override;

    ILightWidget* GetHoverWidget() const { return m_hover; }
    void SetHoverWidget(ILightWidget* widget) { m_hover = widget; }

private:
    void OnButtonDown(const IMouseEvent& event, bool left);
    void OnButtonUp(const IMouseEvent& event, bool left);
    // The capture widget, or without one the widget under the cursor.
    ILightWidget* CaptureOrWidgetAt(const IMouseEvent& event);
    // Gives the focus to the focusable widget under the cursor, when `autoOnly` only to one that
    // takes it by hovering.
    void FocusWidgetAt(const Core::C2DPoint& point, bool autoOnly);

    ILightWidget* m_root;
    ILightWidget* m_hover = nullptr;
    CLightWidgetInputManager* m_manager;
};

// Passes the host window's keyboard input to the focused light widget; losing the native focus
// takes the focus and the capture from the tree. The manager is borrowed.
class CLightWidgetHostKeyboardTarget : public IKeyboardTarget {
public:
    explicit CLightWidgetHostKeyboardTarget(CLightWidgetInputManager& manager)
        : m_manager(&manager) {}

    void OnKeyDown(const IKeyEvent& event) override;
    void OnKeyUp(const IKeyEvent& event) override;
    void OnHotKey(const IHotKeyEvent& event) override;
    bool WantsKey(const IKeyEvent& event) override;
    void OnFocusGained(const IEvent& event) override;
    void OnFocusLost(const IEvent& event) override;

private:
    IKeyboardTarget* FocusedTarget() const;

    CLightWidgetInputManager* m_manager;
};

} // namespace Tovik::GUI
