#pragma once

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

namespace ScriptedSkinTest {

// Closes the message box a script opened, as Escape does, once its modal loop reads messages.
inline void CloseFocusedBox() {
    namespace Win = Tovik::Platform::Win;
    Win::PostMessageW(Win::GetFocus(), Win::WM_KEYDOWN, Win::VK_ESCAPE, 1);
}

} // namespace ScriptedSkinTest
