#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "win/Types.h"

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::GUI {
class IEvent;
class IKeyEvent;
class IMouseEvent;
class IMouseWheelEvent;
} // namespace Tovik::GUI

// The contract between the skin engine and widgets supplied by the code that embeds it: the
// supplier's widget draws into a device context and answers key and mouse events through its
// own handlers; the engine sizes it, links it to the model and tells it of its size. All calls
// come on the thread that owns the skin's windows.
namespace Tovik::AppEngine {

// What the engine's wrapper of a custom widget offers the widget.
class IAppGuiNotifier {
public:
    // Asks for a redraw of that rectangle of the widget (widget coordinates).
    virtual void InvalidateRect(int x, int y, int width, int height) = 0;
    // Reads the drawer's preferred size again (a negative side keeps the current one).
    virtual void UpdateSize() = 0;
    virtual ~IAppGuiNotifier() = default;
};

// The model connection a custom widget links with, and its wrapper's notifier.
class IAppGuiConnect : public IAppModelConnect {
public:
    virtual IAppGuiNotifier* GetGuiNotifier() = 0;
};

// Sizes are in pixels; -1: no preference.
class ICustomWidgetDrawer {
public:
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // The context's origin is the widget's top-left corner; the scales are the device pixels
    // per widget unit.
    virtual void Draw(Platform::Win::HDC hdc, double scaleX, double scaleY) = 0;
    virtual bool IsTransparent() = 0;
    virtual bool HitTest(int x, int y) = 0;
    virtual ~ICustomWidgetDrawer() = default;
};

// Each answer true: handled, the event stops there.
class ICustomWidgetKeyboardHandler {
public:
    virtual bool WantsKey(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyDown(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyUp(const GUI::IKeyEvent& event) = 0;
    virtual void OnFocusGained(const GUI::IEvent& event) = 0;
    virtual void OnFocusLost(const GUI::IEvent& event) = 0;
    virtual ~ICustomWidgetKeyboardHandler() = default;
};

// Each answer true: handled, the event stops there.
class ICustomWidgetMouseHandler {
public:
    virtual bool OnLeftButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseEnter(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseMove(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseHover(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseLeave(const GUI::IEvent& event) = 0;
    virtual bool OnMouseDrag(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseWheel(const GUI::IMouseWheelEvent& event) = 0;
    virtual ~ICustomWidgetMouseHandler() = default;
};

// A supplied widget; the engine deletes it through the destructor. Its drawer and handlers are
// its own.
class ICustomWidget {
public:
    // Answers the previous log.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) = 0;
    // Finds the model objects the widget uses; false when some were missing.
    virtual bool Link(IAppGuiConnect& connect) = 0;
    virtual void Unlink() = 0;
    virtual ICustomWidgetDrawer* GetDrawer() = 0;
    virtual ICustomWidgetKeyboardHandler* GetKeyboardHandler() = 0;
    virtual ICustomWidgetMouseHandler* GetMouseHandler() = 0;
    virtual ~ICustomWidget() = default;
};

// Makes the widgets of one element tag.
class ICustomWidgetFactory {
public:
    virtual ~ICustomWidgetFactory() = default;
    // A new widget for the element (the caller owns it), or null.
    virtual ICustomWidget*
    CreateWidget(const Containers::IConstNamedAttributes& attributes) const = 0;
};

} // namespace Tovik::AppEngine
