#pragma once

#include "core/Enable.h"
#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/SizeInterfaces.h"
#include "gui/Forward.h"
#include "gui/input/Events.h"
#include "win/Types.h"

namespace Tovik::System {
class ITimerProvider;
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::GUI {

// The interfaces that top-level windows, widgets over native child windows and light widgets
// share. They hold no data; every base is virtual, so an object reaching one interface along
// several paths holds it once.
//
// Coordinates: integers in logical pixels (1/96 inch). A native window's physical pixels are its
// logical pixels times its scale factor (DPI / 96), which is 1.0 unless the system has the
// per-monitor DPI functions and the calling thread is DPI-aware; conversions round half away
// from zero. Positions are relative to the parent: a child window's to its parent's client area,
// a top-level window's is its outer top-left corner as a DPI-unaware thread sees the screen.
// A window's size is its outer size; ISystemObject::GetClientSize reports its client size.
// Opacity runs from 0 (invisible) to 1 (opaque); setters clamp. Setters do nothing when the
// value is unchanged. Everything runs on the thread of the object's native window.

// What windows, native widgets and light widgets share.
class IObject : public virtual Core::IEnable, public virtual Graphics::I2DSize {
public:
    // The top-level window holding the object: for a widget the first window without the child
    // style from its own upwards, for a window its owner; null when none.
    virtual Platform::Win::HWND GetParentHandle() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // The object's own flag.
    virtual bool IsVisible() const = 0;
    // Really on screen: its own flag and every ancestor's.
    virtual bool IsShown() const = 0;
    virtual Core::IEventProvider& GetVisibleChangedEvent() = 0;
    virtual void SetPosition(const Core::C2DPoint& position) = 0;
    virtual void Move(const Core::C2DPoint& offset) = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    virtual void BringToFront() = 0;
    virtual bool IsTransparent() const = 0;
    // True takes the keyboard focus; false gives it up only when the object holds it.
    virtual void SetFocus(bool focus) = 0;
    virtual bool HasFocus() const = 0;
    virtual Core::IEventProvider& GetFocusChangedEvent() = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual Core::IEventProvider& GetOpacityChangedEvent() = 0;
    // Every event the object dispatches, after its specific notification.
    virtual Core::TIArgEventProvider<const IEvent&>& GetInputEvent() = 0;
};

class ISystemObjectDestroy {
public:
    // Destroys the native window, if there is one.
    virtual void DestroySystemObject() = 0;
    virtual ~ISystemObjectDestroy() = default;
};

// An object backed by a native window. Without the window: no client area, scale 1.0, and
// SendNativeEvent does nothing.
class ISystemObject : public virtual ISystemObjectDestroy {
public:
    virtual Core::IEventProvider& GetCreatedEvent() = 0;
    virtual Core::IEventProvider& GetDestroyedEvent() = 0;
    virtual bool IsCreated() const = 0;
    virtual Core::C2DSize GetClientSize() const = 0;
    // The client area relative to the outer top-left corner.
    virtual Core::C2DRectangle GetClientRect() const = 0;
    virtual System::ITimerProvider& GetTimerProvider() = 0;
    virtual System::IThreadInvoker& GetThreadInvoker() = 0;
    virtual double GetScaleFactor() const = 0;
    // Sends the event's message to the native window and stores the result in the event.
    virtual void SendNativeEvent(INativeEvent& event) = 0;
};

// The window procedure that was in place before the framework subclassed the window.
class IWindowProc {
public:
    // Runs it for an event addressed to this object's window and stores its result; stores 0
    // for any other window.
    virtual void CallDefaultWindowProc(INativeEvent& event) = 0;
    virtual ~IWindowProc() = default;
};

// The lifecycle notifications of a native window, sent to the events target of its class.
class IWidgetBaseEventsTarget {
public:
    virtual void OnSize(const ISizeEvent& event) = 0;
    virtual void OnMove(const IPositionEvent& event) = 0;
    virtual void OnEnable(const IEnableEvent& event) = 0;
    // Reserved: the window and widget classes never send it; a native handler passes it on to
    // the default window procedure.
    virtual void OnReserved(const IEvent& event) = 0;
    virtual ~IWidgetBaseEventsTarget() = default;
};

class IWidgetEventsTarget : public virtual IWidgetBaseEventsTarget {
public:
    // False makes the creation fail.
    virtual bool OnCreate(const IWindowCreateEvent& event) = 0;
    virtual void OnDestroy(const IEvent& event) = 0;
    virtual void OnParentChanged(const IEvent& event) = 0;
};

} // namespace Tovik::GUI
