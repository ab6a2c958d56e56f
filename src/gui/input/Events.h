#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "gui/input/Keys.h"
#include "win/Types.h"

namespace Tovik::GUI {

// The input and lifecycle events of windows and widgets. An event wraps the window message
// being handled: it lives on the stack of the window procedure for one message, owns nothing and
// must not be kept after the notification that received it returns. Window thread only.
//
// Modifier indices: 0 Alt, 1 Shift, 2 Cmd (no such key here: always up), 3 Ctrl; others are up.
// Button indices of IMouseEvent::IsButtonDown: 0 left, 1 right, 2 middle, 3 either extra
// button; others are false. Positions and sizes are logical pixels.

class INativeEvent;

class IEvent {
public:
    virtual const INativeEvent* GetNativeEvent() const = 0;
    virtual ~IEvent() = default;
};

// A window message and the result that its handling stores.
class INativeEvent {
public:
    virtual unsigned int GetMessage() const = 0;
    virtual Platform::Win::WPARAM GetWParam() const = 0;
    virtual Platform::Win::LPARAM GetLParam() const = 0;
    virtual Platform::Win::HWND GetHandle() const = 0;
    virtual Platform::Win::LRESULT GetResult() const = 0;
    virtual void SetResult(Platform::Win::LRESULT result) = 0;
    virtual ~INativeEvent() = default;
};

class IPositionEvent : public virtual IEvent {
public:
    virtual Core::C2DPoint GetPosition() const = 0;
};

class IMouseEvent : public virtual IPositionEvent, public virtual IEvent {
public:
    virtual bool IsModifierKeyDown(int modifier) const = 0;
    virtual bool IsButtonDown(int button) const = 0;
    virtual bool IsAnyButtonDown() const = 0;
};

class IMouseWheelEvent : public virtual IEvent {
public:
    // Whole notches, positive away from the user.
    virtual int GetWheelDelta() const = 0;
    virtual bool IsModifierKeyDown(int modifier) const = 0;
};

class IKeyEvent : public virtual IEvent {
public:
    virtual Keys::EVirtualKey GetKey() const = 0;
    virtual char GetChar() const = 0;
    // UTF-8, null when the event types no character.
    virtual const char* GetText() const = 0;
    virtual bool IsModifierKeyDown(int modifier) const = 0;
    virtual unsigned short GetRepeatCount() const = 0;
};

class ISizeEvent : public virtual IEvent {
public:
    virtual Core::C2DSize GetSize() const = 0;
};

class IEnableEvent : public virtual IEvent {
public:
    virtual bool IsEnabled() const = 0;
};

class IHotKeyEvent : public virtual IEvent {
public:
    virtual unsigned int GetVirtualKey() const = 0;
    virtual unsigned int GetModifiers() const = 0;
};

class IWindowCreateEvent : public virtual IEvent {
public:
    virtual Core::C2DRectangle GetCreateRect() const = 0;
};

// Receives the mouse input of a native or light widget.
class IMouseTarget {
public:
    virtual void OnLeftButtonDown(const IMouseEvent& event) = 0;
    virtual void OnLeftButtonUp(const IMouseEvent& event) = 0;
    virtual void OnLeftClick(const IMouseEvent& event) = 0;
    virtual void OnLeftDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnRightButtonDown(const IMouseEvent& event) = 0;
    virtual void OnRightButtonUp(const IMouseEvent& event) = 0;
    virtual void OnRightClick(const IMouseEvent& event) = 0;
    virtual void OnRightDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnMouseEnter(const IMouseEvent& event) = 0;
    virtual void OnMouseMove(const IMouseEvent& event) = 0;
    virtual void OnMouseHover(const IMouseEvent& event) = 0;
    virtual void OnMouseLeave(const IEvent& event) = 0;
    // True when the target handled the drag.
    virtual bool OnMouseDrag(const IMouseEvent& event) = 0;
    virtual void OnMouseWheel(const IMouseWheelEvent& event) = 0;
    virtual ~IMouseTarget() = default;
};

// Receives the keyboard input of a native or light widget. A key that WantsKey accepts goes to
// OnKeyDown / OnKeyUp and is consumed; a declined one goes on to the key listeners.
class IKeyboardTarget {
public:
    virtual void OnKeyDown(const IKeyEvent& event) = 0;
    virtual void OnKeyUp(const IKeyEvent& event) = 0;
    virtual void OnHotKey(const IHotKeyEvent& event) = 0;
    virtual bool WantsKey(const IKeyEvent& event) = 0;
    virtual void OnFocusGained(const IEvent& event) = 0;
    virtual void OnFocusLost(const IEvent& event) = 0;
    virtual ~IKeyboardTarget() = default;
};

} // namespace Tovik::GUI
