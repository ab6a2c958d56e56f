#pragma once

#include "core/EventProvider.h"
#include "gui/WidgetInterfaces.h"
#include "gui/widgets/KeyEventsManager.h"

namespace Tovik::GUI {

// The stored half of every native widget: the window handle, flags, geometry and event providers
// that the widget keeps whether or not its window exists, and the operations of the widget
// interfaces that need only that state and plain window calls. Without a window, operations that
// need one work on the stored values alone (SetPosition, Move and SetSize only store; HasFocus
// and IsShown are false; GetHostWidget is null).
//
// The native widget base derives from it and adds what needs a live, subclassed window. The
// destructor notifies the deleted event first, when the derived parts are already gone: its
// listeners may only drop their references. It never destroys the window (derived classes do).
//
// GUI thread (the window's) only; nothing is locked; listeners run inside the notifying call.
class CWidgetRoot : public virtual IWidget,
                    public virtual IWidgetBase,
                    public virtual IObject,
                    public virtual Core::IEnable,
                    public virtual Core::IConstEnable,
                    public virtual Graphics::I2DSize,
                    public virtual Graphics::IConst2DSize,
                    public virtual ISystemObject,
                    public virtual ISystemObjectDestroy,
                    public virtual IWindowProc {
public:
    CWidgetRoot();
    ~CWidgetRoot() override;
    CWidgetRoot(const CWidgetRoot&) = delete;
    CWidgetRoot& operator=(const CWidgetRoot&) = delete;

    // Notified after every size change the window reports.
    virtual Core::IEventProvider& GetResizedEvent();
    // Notified by the destructor.
    virtual Core::IEventProvider& GetDeletedEvent();

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;

    // IConst2DSize, I2DSize
    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }
    // The size-changed event comes from the window's own size message; the stored size is then
    // the requested one again, so DPI rounding never drifts it.
    void SetSize(const Core::C2DSize& size) override;

    // IObject
    Platform::Win::HWND GetParentHandle() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() override { return m_visibleChanged; }
    // The position is relative to the logical parent widget when there is one.
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    void BringToFront() override;
    bool IsTransparent() const override { return false; }
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() override { return m_focusChanged; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    Core::IEventProvider& GetOpacityChangedEvent() override { return m_opacityChanged; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() override { return m_input; }

    // IWidgetBase
    void SetAcceptFocus(bool accept) override { m_acceptsFocus = accept; }
    bool AcceptsFocus() const override { return m_acceptsFocus; }
    void SetAutoFocus(bool autoFocus) override { m_autoFocus = autoFocus; }
    bool IsAutoFocus() const override { return m_autoFocus; }
    bool IsMouseOver() const override { return m_mouseOver; }
    bool HitTest(const Core::C2DPoint& point) const override;
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseHoverEvent() override {
        return m_mouseHover;
    }
    Core::IEventProvider& GetMouseOverChangedEvent() override { return m_mouseOverChanged; }
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() override {
        return m_mouseMove;
    }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() override {
        return m_mouseButton;
    }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseDoubleClickEvent() override {
        return m_doubleClick;
    }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() override {
        return m_wheel;
    }
    void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
    bool IsMouseSensitive() const override { return m_mouseSensitive; }
    Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyPressedEvent(const IKeyEventFilter* filter) override;
    Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyReleasedEvent(const IKeyEventFilter* filter) override;
    void InvalidateAll() override;
    void SetCursor(const ICursor* cursor) override;
    const ICursor* GetCursor() const override { return m_cursor; }
    // The widget of the parent window, or an adapter made for a foreign one.
    IWidget* GetHostWidget() const override;
    Core::C2DPoint GetPositionInHost() const override;
    Core::IEventProvider& GetPositionInHostChangedEvent() override {
        return m_positionInHostChanged;
    }

    // ISystemObjectDestroy
    void DestroySystemObject() override;

    // ISystemObject
    Core::IEventProvider& GetCreatedEvent() override { return m_created; }
    Core::IEventProvider& GetDestroyedEvent() override { return m_destroyed; }
    bool IsCreated() const override { return m_handle != nullptr; }
    Core::C2DSize GetClientSize() const override;
    Core::C2DRectangle GetClientRect() const override;
    double GetScaleFactor() const override;
    void SendNativeEvent(INativeEvent& event) override;

    // IWidget
    Platform::Win::HWND GetHandle() const override { return m_handle; }
    void SetParent(IObject& parent) override;
    Containers::IIterator<IWidget>* CreateChildrenIterator(int mode) override;
    void PlaceInFrontOf(IWidget& other) override;
    void SendToBack() override;
    void PlaceBehind(IWidget& other) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetParentChangedEvent() override { return m_parentChanged; }

    // A position the window reports, made relative to the logical parent widget.
    Core::C2DPoint PositionRelativeToLogicalParent(const Core::C2DPoint& windowPosition) const;

    // The widget in whose coordinates the position is given (not owned); null: the parent
    // window's. Forgotten when the window is destroyed.
    void SetLogicalParentWidget(IWidgetBase* parent) { m_logicalParent = parent; }
    IWidgetBase* GetLogicalParentWidget() const { return m_logicalParent; }

protected:
    Platform::Win::HWND m_handle = nullptr;
    ICursor* m_cursor = nullptr;
    Core::CEventProvider m_mouseOverChanged;
    bool m_mouseOver = false;
    Core::CEventProvider m_created;
    Core::CEventProvider m_destroyed;
    Core::CEventProvider m_deleted;
    Core::CEventProvider m_sizeChanged;
    Core::CEventProvider m_resized;
    Core::CEventProvider m_focusChanged;
    Core::TArgEventProvider<const Core::C2DPoint&> m_mouseHover;
    Core::TArgEventProvider<const Core::C2DPoint&> m_mouseMove;
    Core::TArgEventProvider<const IMouseEvent&> m_mouseButton;
    Core::TArgEventProvider<const IMouseEvent&> m_doubleClick;
    Core::TArgEventProvider<const IMouseWheelEvent&> m_wheel;
    Core::TArgEventProvider<const IEvent&> m_input;
    Core::CEventProvider m_opacityChanged;
    mutable Core::CEventProvider m_enabledChanged;
    Core::CEventProvider m_visibleChanged;
    Core::CEventProvider m_positionInHostChanged;
    Core::CEventProvider m_parentChanged;
    CKeyEventsManager m_keyPressed;
    CKeyEventsManager m_keyReleased;
    bool m_enabled = true;
    Core::C2DSize m_size;
    Core::C2DSize m_requestedSize;
    bool m_visible = true;
    Core::C2DPoint m_position;
    float m_opacity = 1.0f;
    bool m_mouseSensitive = true;
    bool m_autoFocus = false;
    bool m_acceptsFocus = true;
    IWidgetBase* m_logicalParent = nullptr;
};

// Opacity clamped to [0, 1].
float ClampOpacity(float opacity);

} // namespace Tovik::GUI
