#pragma once

#include "win/Types.h"

namespace Tovik::GUI {
class CWidget;
class INativeEvent;
} // namespace Tovik::GUI

// Steps every standard-control widget shares. The control's thread only.
namespace Tovik::GUI::Widgets {

// A notification of a parent widget reflected back to the control that sent it.
inline constexpr unsigned kReflectedCommand = 0xBC00 + 0x0111;
inline constexpr unsigned kReflectedCtlColorEdit = 0xBC00 + 0x0133;
inline constexpr unsigned kReflectedCtlColorStatic = 0xBC00 + 0x0138;

// The message tells the control its window moved to another DPI (its font must follow).
bool IsDpiChangeMessage(unsigned message);
// The notification code of a reflected WM_COMMAND.
int GetNotificationCode(const INativeEvent& event);
// Sends the message to the window; 0 without window.
Platform::Win::LRESULT SendToControl(Platform::Win::HWND window, unsigned message,
                                     Platform::Win::WPARAM wParam, Platform::Win::LPARAM lParam);
// The control's default processing with its host widget's flag set around it, so that the host
// paints its content into the control's erased background.
void PaintWithHostFlag(CWidget& control, INativeEvent& event);

} // namespace Tovik::GUI::Widgets
