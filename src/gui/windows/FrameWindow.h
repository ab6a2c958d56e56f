#pragma once

#include "gui/windows/Window.h"

namespace Tovik::GUI {

// A plain resizable frame window (an overlapped window that clips its children). Window thread
// only, as CWindow.
class CFrameWindow : public CWindow {
public:
    CFrameWindow() = default;
    ~CFrameWindow() override = default;

    bool CreateSystemWindow(Platform::Win::HWND owner) override;
};

// The window that skins declare; its look follows the window flags (CWindow::kFlag...), which
// its creators set before the native window is created. Window thread only, as CWindow.
class CGenericWindow : public CWindow {
public:
    CGenericWindow() = default;
    ~CGenericWindow() override = default;

    bool CreateSystemWindow(Platform::Win::HWND owner) override;

    unsigned m_flags = 0;
};

} // namespace Tovik::GUI
