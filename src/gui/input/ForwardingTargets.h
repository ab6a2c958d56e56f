#pragma once

#include "gui/ObjectInterfaces.h"

// Targets that pass every call on to another one: the links of the mouse and keyboard chains
// where widgets plug their handlers in, and the forwarder of a native widget's lifecycle events.
namespace Tovik::GUI {

// Forwards every mouse operation to the next target, if there is one; without one it does
// nothing and a drag is not handled. Derived handlers override what they handle and call the
// base for the rest. The next target is borrowed; one thread (the window's).
class CMouseTarget : public IMouseTarget {
public:
    explicit CMouseTarget(IMouseTarget* next = nullptr)
        : m_next(next) {}

    void OnLeftButtonDown(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnLeftButtonDown(event);
    }
    void OnLeftButtonUp(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnLeftButtonUp(event);
    }
    void OnLeftClick(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnLeftClick(event);
    }
    void OnLeftDoubleClick(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnLeftDoubleClick(event);
    }
    void OnRightButtonDown(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnRightButtonDown(event);
    }
    void OnRightButtonUp(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnRightButtonUp(event);
    }
    void OnRightClick(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnRightClick(event);
    }
    void OnRightDoubleClick(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnRightDoubleClick(event);
    }
    void OnMouseEnter(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnMouseEnter(event);
    }
    void OnMouseMove(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnMouseMove(event);
    }
    void OnMouseHover(const IMouseEvent& event) override {
        if (m_next)
            m_next->OnMouseHover(event);
    }
    void OnMouseLeave(const IEvent& event) override {
        if (m_next)
            m_next->OnMouseLeave(event);
    }
    bool OnMouseDrag(const IMouseEvent& event) override {
        return m_next != nullptr && m_next->OnMouseDrag(event);
    }
    void OnMouseWheel(const IMouseWheelEvent& event) override {
        if (m_next)
            m_next->OnMouseWheel(event);
    }

private:
    IMouseTarget* m_next;
};

// The same for keyboard targets: without a next target nothing happens and no key is wanted.
class CKeyboardTarget : public IKeyboardTarget {
public:
    explicit CKeyboardTarget(IKeyboardTarget* next = nullptr)
        : m_next(next) {}

    void OnKeyDown(const IKeyEvent& event) override {
        if (m_next)
            m_next->OnKeyDown(event);
    }
    void OnKeyUp(const IKeyEvent& event) override {
        if (m_next)
            m_next->OnKeyUp(event);
    }
    void OnHotKey(const IHotKeyEvent& event) override {
        if (m_next)
            m_next->OnHotKey(event);
    }
    bool WantsKey(const IKeyEvent& event) override {
        return m_next != nullptr && m_next->WantsKey(event);
    }
    void OnFocusGained(const IEvent& event) override {
        if (m_next)
            m_next->OnFocusGained(event);
    }
    void OnFocusLost(const IEvent& event) override {
        if (m_next)
            m_next->OnFocusLost(event);
    }

private:
    IKeyboardTarget* m_next;
};

// Passes a native widget's lifecycle notifications to a handler (borrowed, outliving the
// forwarder), answering what the handler answers; lets an owner receive its widget's events.
class CWidgetEventsTarget : public virtual IWidgetEventsTarget {
public:
    explicit CWidgetEventsTarget(IWidgetEventsTarget& handler)
        : m_handler(&handler) {}

    bool OnCreate(const IWindowCreateEvent& event) override { return m_handler->OnCreate(event); }
    void OnDestroy(const IEvent& event) override { m_handler->OnDestroy(event); }
    void OnParentChanged(const IEvent& event) override { m_handler->OnParentChanged(event); }
    void OnSize(const ISizeEvent& event) override { m_handler->OnSize(event); }
    void OnMove(const IPositionEvent& event) override { m_handler->OnMove(event); }
    void OnEnable(const IEnableEvent& event) override { m_handler->OnEnable(event); }
    void OnReserved(const IEvent& event) override { m_handler->OnReserved(event); }

private:
    IWidgetEventsTarget* m_handler;
};

} // namespace Tovik::GUI
