#pragma once

#include "gui/ObjectInterfaces.h"

namespace Tovik::GUI {

// Runs the owner's original window procedure for the message behind an event; the message's
// result is stored in the event's native event.
void CallDefaultWindowProcFor(IWindowProc& owner, const IEvent& event);

// The default mouse target of native widgets and windows: every mouse message goes back,
// unchanged, to the window procedure the window had before the framework subclassed it, so a
// standard control keeps its own behaviour. Clicks and enter have no message of their own and
// do nothing; drags are not handled. Window thread only; the owner outlives the target.
class CNativeMouseTarget : public IMouseTarget {
public:
    explicit CNativeMouseTarget(IWindowProc& owner)
        : m_owner(&owner) {}

    void OnLeftButtonDown(const IMouseEvent& event) override { PassOn(event); }
    void OnLeftButtonUp(const IMouseEvent& event) override { PassOn(event); }
    void OnLeftClick(const IMouseEvent&) override {}
    void OnLeftDoubleClick(const IMouseEvent& event) override { PassOn(event); }
    void OnRightButtonDown(const IMouseEvent& event) override { PassOn(event); }
    void OnRightButtonUp(const IMouseEvent& event) override { PassOn(event); }
    void OnRightClick(const IMouseEvent&) override {}
    void OnRightDoubleClick(const IMouseEvent& event) override { PassOn(event); }
    void OnMouseEnter(const IMouseEvent&) override {}
    void OnMouseMove(const IMouseEvent& event) override { PassOn(event); }
    void OnMouseHover(const IMouseEvent& event) override { PassOn(event); }
    void OnMouseLeave(const IEvent& event) override { PassOn(event); }
    bool OnMouseDrag(const IMouseEvent&) override { return false; }
    void OnMouseWheel(const IMouseWheelEvent& event) override { PassOn(event); }

private:
    void PassOn(const IEvent& event);

    IWindowProc* m_owner;
};

// The default keyboard target of native widgets and windows: key, hot-key and focus messages go
// back to the window's own procedure, and WantsKey asks the window (WM_GETDLGCODE) which keys it
// handles itself. Window thread only; the owner outlives the target.
class CNativeKeyboardTarget : public IKeyboardTarget {
public:
    explicit CNativeKeyboardTarget(IWindowProc& owner)
        : m_owner(&owner) {}

    void OnKeyDown(const IKeyEvent& event) override { PassOn(event); }
    void OnKeyUp(const IKeyEvent& event) override { PassOn(event); }
    void OnHotKey(const IHotKeyEvent& event) override { PassOn(event); }
    bool WantsKey(const IKeyEvent& event) override;
    void OnFocusGained(const IEvent& event) override { PassOn(event); }
    void OnFocusLost(const IEvent& event) override { PassOn(event); }

private:
    void PassOn(const IEvent& event);

    IWindowProc* m_owner;
};

} // namespace Tovik::GUI
