/*
 * Creates a frame window that starts invisible and is marked from OnCreate.
 */
#include "gui/windows/NullWindow.h"

#include "gui/windows/WindowState.h"

namespace Tovik::GUI {

// The qualified call bypasses this class's own override, which would make the object forward
// events to itself.
CNullWindow::CNullWindow()
    : CWidgetEventsTarget(CWindow::GetEventsHandler()) {
    SetVisible(false);
}

CNullWindow::~CNullWindow() = default;

bool CNullWindow::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateFrameWindow(owner, 0);
}

bool CNullWindow::OnCreate(const IWindowCreateEvent&) {
    SetNullWindowMark(GetHandle(), true);
    return true;
}

} // namespace Tovik::GUI
