#pragma once

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

namespace Tovik::Testing {

// Closes the message box a run opened (a script's, an action's), as Escape does, once its modal
// loop reads messages.
inline void CloseFocusedBox() {
    namespace Win = Tovik::Platform::Win;
    Win::PostMessageW(Win::GetFocus(), Win::WM_KEYDOWN, Win::VK_ESCAPE, 1);
}

} // namespace Tovik::Testing
