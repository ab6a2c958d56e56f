#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "gui/DefaultButtonManager.h"
#include "gui/WidgetInterfaces.h"

namespace Tovik::GUI {

// The stored half of every top-level window: the title, geometry, flags and event providers that
// a window keeps whether or not its native window exists, its content widget (owned or not) and
// its default button manager. Without a native window the setters only store; once the window
// exists they act on it as well, and the window's client area follows the content widget's size.
// Sizes are the logical outer size; GetSize reads (0, 0) until the window exists.
//
// The window base derives from it and binds it to a live, subclassed window; the root never
// creates nor destroys the native window. Window thread only; nothing is locked.
class CWindowRoot : public virtual IWindow,
                    public virtual IObject,
                    public virtual Core::IEnable,
                    public virtual Core::IConstEnable,
                    public virtual Graphics::I2DSize,
                    public virtual Graphics::IConst2DSize,
                    public virtual ISystemObject,
                    public virtual ISystemObjectDestroy {
public:
    CWindowRoot();
    ~CWindowRoot() override;
    CWindowRoot(const CWindowRoot&) = delete;
    CWindowRoot& operator=(const CWindowRoot&) = delete;

    // A hiding window hides on a close request instead of being destroyed.
    virtual void SetHideOnClose(bool hide) { m_hideOnClose = hide; }
    // A general-purpose event for the window's users; the window never notifies it itself.
    virtual Core::IEventProvider& GetEventProvider() { return m_general; }

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;

    // IConst2DSize, I2DSize
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }
    void SetSize(const Core::C2DSize& size) override;

    // IObject
    Platform::Win::HWND GetParentHandle() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() override { return m_visibleChanged; }
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    Core::C2DPoint GetPosition() const override;
    void BringToFront() override;
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() override { return m_focusChanged; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    Core::IEventProvider& GetOpacityChangedEvent() override { return m_opacityChanged; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() override { return m_input; }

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

    // IWindow
    Platform::Win::HWND GetHandle() const override { return m_handle; }
    void MakeTopMost() override;
    Core::IEventProvider& GetClosedByUserEvent() override { return m_closedByUserEvent; }
    Core::IEventProvider& GetMovedEvent() override { return m_moved; }
    void SetTitle(const char* utf8) override;
    const char* GetTitle() override;
    IWidget* GetContentWidget() const override { return m_content.Get(); }
    CDefaultButtonManager& GetDefaultButtonManager() override { return m_defaultButtons; }
    void SetCloseOnEscape(bool close) override { m_closeOnEscape = close; }

protected:
    // Resizes the native window so that its client area has the content widget's size.
    void FollowContentSize();
    // Lets go of the content widget, deleting it when it is owned.
    void ReleaseContentWidget();

    Platform::Win::HWND m_handle = nullptr;
    Core::CEventProvider m_created;
    Core::CEventProvider m_destroyed;
    Core::CEventProvider m_general;
    Core::CEventProvider m_sizeChanged;
    Core::CEventProvider m_focusChanged;
    Core::CEventProvider m_opacityChanged;
    mutable Core::CEventProvider m_enabledChanged;
    Core::CEventProvider m_visibleChanged;
    Core::CEventProvider m_closedByUserEvent;
    Core::CEventProvider m_moved;
    Core::TArgEventProvider<const IEvent&> m_input;
    Core::CCharString m_title;
    bool m_enabled = true;
    mutable Core::C2DSize m_size;
    bool m_visible = true;
    mutable Core::C2DPoint m_position;
    float m_opacity = 1.0f;
    Core::TOwnership<IWidget> m_content{nullptr, false};
    Core::TCommand<CWindowRoot> m_contentSizeCommand;
    CDefaultButtonManager m_defaultButtons;
    bool m_closeOnEscape = false;
    bool m_closedByUser = false;
    bool m_hideOnClose = false;
};

} // namespace Tovik::GUI
