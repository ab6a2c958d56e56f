#pragma once

#include "gui/input/ForwardingTargets.h"
#include "gui/windows/Window.h"

namespace Tovik::GUI {

// A window object for an editor that has no window of its own yet. It starts invisible; its
// system window, made on demand (Create or CreateSystemObject), is a top-level window of the
// frame-window class marked as a null window, which no framework window accepts as owner. Widget
// events it does not handle itself go on to the window's events handler. Window thread only.
class CNullWindow : public CWindow, public CWidgetEventsTarget {
public:
    CNullWindow();
    ~CNullWindow() override;

    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    IWidgetEventsTarget& GetEventsHandler() override { return *this; }

    // Marks the new system window and lets the creation go on.
    bool OnCreate(const IWindowCreateEvent& event) override;
};

} // namespace Tovik::GUI
