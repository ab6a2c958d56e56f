#pragma once

#include "gui/ObjectInterfaces.h"

namespace Tovik::GUI {

// The events target of a native widget whose class adds no behaviour of its own: it approves
// creation, ignores parent changes and passes every other notification on to the window's own
// procedure, so a wrapped window keeps behaving as before. The owner outlives the handler.
// Window thread only.
class CNativeWidgetEventsHandler : public virtual IWidgetEventsTarget {
public:
    explicit CNativeWidgetEventsHandler(IWindowProc& owner)
        : m_owner(&owner) {}

    void OnSize(const ISizeEvent& event) override;
    void OnMove(const IPositionEvent& event) override;
    void OnEnable(const IEnableEvent& event) override;
    void OnReserved(const IEvent& event) override;
    bool OnCreate(const IWindowCreateEvent&) override { return true; }
    void OnDestroy(const IEvent& event) override;
    void OnParentChanged(const IEvent&) override {}

private:
    IWindowProc* m_owner;
};

} // namespace Tovik::GUI
