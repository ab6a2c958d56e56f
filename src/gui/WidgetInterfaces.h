#pragma once

#include "core/runtime/Iterator.h"
#include "gui/ObjectInterfaces.h"

namespace Tovik::Graphics {
class I2DDrawer;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

class ICursor;
class IDragDropSource;
class IDragDropTarget;
class IKeyEventFilter;
class CDefaultButtonManager;

// What native and light widgets share (coordinate rules: ObjectInterfaces.h).
class IWidgetBase : public virtual IObject {
public:
    // What a light widget shows itself as (its state value).
    enum EWidgetState : int {
        kStateDisabled = 0,
        kStateNormal = 1,
        kStateFocused = 2,
        kStateMouseOver = 3,
    };

    virtual void SetAcceptFocus(bool accept) = 0;
    virtual bool AcceptsFocus() const = 0;
    // Whether the widget takes the focus when the mouse moves over it.
    virtual void SetAutoFocus(bool autoFocus) = 0;
    virtual bool IsAutoFocus() const = 0;
    virtual bool IsMouseOver() const = 0;
    virtual bool HasMouseCapture() const = 0;
    // The point is not transparent to the mouse.
    virtual bool HitTest(const Core::C2DPoint& point) const = 0;
    virtual Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseHoverEvent() = 0;
    virtual Core::IEventProvider& GetMouseOverChangedEvent() = 0;
    virtual Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() = 0;
    // Every button down and up.
    virtual Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() = 0;
    virtual Core::TIArgEventProvider<const IMouseEvent&>& GetMouseDoubleClickEvent() = 0;
    virtual Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() = 0;
    virtual void SetMouseSensitive(bool sensitive) = 0;
    virtual bool IsMouseSensitive() const = 0;
    // The key events that pass the filter (null: every key); the widget owns the provider, the
    // caller keeps the filter alive while it listens.
    virtual Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyPressedEvent(const IKeyEventFilter* filter) = 0;
    virtual Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyReleasedEvent(const IKeyEventFilter* filter) = 0;
    virtual bool AddDragSource(IDragDropSource* source) = 0;
    virtual bool RemoveDragSource(IDragDropSource* source) = 0;
    virtual bool AddDropTarget(IDragDropTarget* target) = 0;
    virtual bool RemoveDropTarget(IDragDropTarget* target) = 0;
    // A rectangle in widget coordinates.
    virtual void Invalidate(const Core::C2DRectangle& rect) = 0;
    virtual void InvalidateAll() = 0;
    // The widget keeps its own copy of the cursor.
    virtual void SetCursor(const ICursor* cursor) = 0;
    virtual const ICursor* GetCursor() const = 0;
    // The nearest native widget above; null for a top-level one.
    virtual IWidget* GetHostWidget() const = 0;
    // Its own position plus those of its ancestors up to the host.
    virtual Core::C2DPoint GetPositionInHost() const = 0;
    virtual Core::IEventProvider& GetPositionInHostChangedEvent() = 0;
};

// Which children CreateChildrenIterator walks: the framework's widgets only, or every child
// window (each one wrapped as a widget).
enum EChildrenIteratorMode : int {
    kFrameworkWidgetsOnly = 0,
    kAllChildWindows = 1,
};

// A widget over its own native child window.
class IWidget : public virtual IWidgetBase, public virtual ISystemObject {
public:
    // Null before creation.
    virtual Platform::Win::HWND GetHandle() const = 0;
    // Redraws a rectangle of the client area in physical pixels, then the visible child widgets
    // that overlap it: the transparent ones always, all of them with redrawChildren.
    virtual void Redraw(const Core::C2DRectangle& physicalRect, bool redrawChildren) = 0;
    virtual void SetParent(IObject& parent) = 0;
    // Mode 0 walks the framework's widgets only, any other mode every child window. The caller
    // deletes the iterator.
    virtual Containers::IIterator<IWidget>* CreateChildrenIterator(int mode) = 0;
    virtual void PlaceInFrontOf(IWidget& other) = 0;
    virtual void SendToBack() = 0;
    virtual void PlaceBehind(IWidget& other) = 0;
    virtual bool IsTabStop() const = 0;
    virtual void SetTabStop(bool tabStop) = 0;
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    virtual Core::IEventProvider& GetParentChangedEvent() = 0;
    // An option that each concrete widget class defines.
    virtual void SetWidgetFlag(bool flag) = 0;
    // 0, 1 or 2.
    virtual void SetDoubleBuffered(int mode) = 0;
    // When set, each Redraw also posts one window update to the widget's thread.
    virtual void SetDeferredUpdate(bool deferred) = 0;
    // Draws the widget and its children.
    virtual Graphics::I2DDrawer& GetRecursiveDrawer() = 0;
};

// A top-level window.
class IWindow : public virtual IObject, public virtual ISystemObject {
public:
    // Null before creation and after destruction.
    virtual Platform::Win::HWND GetHandle() const = 0;
    virtual void MakeTopMost() = 0;
    // The window was destroyed after the user closed it.
    virtual Core::IEventProvider& GetClosedByUserEvent() = 0;
    virtual Core::IEventProvider& GetMovedEvent() = 0;
    virtual void SetTitle(const char* utf8) = 0;
    virtual const char* GetTitle() = 0;
    virtual IWidget* GetContentWidget() const = 0;
    // An owned widget is deleted with the window or when replaced.
    virtual void SetContentWidget(IWidget* widget, bool owned) = 0;
    virtual CDefaultButtonManager& GetDefaultButtonManager() = 0;
    virtual void SetCloseOnEscape(bool close) = 0;
    virtual void SetOwnerHandle(Platform::Win::HWND owner) = 0;
    // Runs a modal message loop until EndModal or until the window is gone.
    virtual void RunModal(bool disableOwner) = 0;
    virtual void EndModal() = 0;
    virtual void SetOwnerDisabled(bool disabled) = 0;
};

// Creation of an object's native window below another object.
class IChildCreate {
public:
    // Inside (widgets) or owned by (windows) the given window.
    virtual bool CreateInWindow(IWindow& parent) = 0;
    // Class-specific creation below a parent widget; a window takes the parent's
    // GetParentHandle as its owner.
    virtual bool CreateSystemObject(IWidget& parent) = 0;
    // Below the parent's host widget; false when it has none.
    virtual bool CreateInWidget(IWidget& parent) = 0;
    virtual ~IChildCreate() = default;
};

class ICreatableWindow : public virtual IWindow, public virtual IChildCreate {
public:
    // Registers the class's window class and creates the native window.
    virtual bool Create(Platform::Win::HWND owner) = 0;
};

class ICreatableWidget : public virtual IWidget, public virtual IChildCreate {};

} // namespace Tovik::GUI
