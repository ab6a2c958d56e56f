/*
 * Both overrides hand native creation to a helper: frame windows pass 0, generic windows whatever
 * m_flags holds then.
 */
#include "gui/windows/FrameWindow.h"

namespace Tovik::GUI {

bool CFrameWindow::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateFrameWindow(owner, 0);
}

bool CGenericWindow::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateGenericWindow(owner, m_flags);
}

} // namespace Tovik::GUI
