/*
 * Small helpers shared by the wrappers of standard controls: they recognise DPI messages, unpack a
 * notification code from the high word, send messages while tolerating a missing window, and run
 * default processing between setting and clearing a flag on the host.
 */
#include "gui/controls/NativeControl.h"

#include "gui/widgets/Widget.h"
#include "win/Messages.h"
#include "win/Messaging.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

bool IsDpiChangeMessage(unsigned message) {
    return message == Win::WM_DPICHANGED || message == Win::WM_DPICHANGED_AFTERPARENT;
}

int GetNotificationCode(const INativeEvent& event) {
    return static_cast<int>((event.GetWParam() >> 16) & 0xFFFF);
}

Win::LRESULT SendToControl(Win::HWND window, unsigned message, Win::WPARAM wParam,
                           Win::LPARAM lParam) {
    return window != nullptr ? Win::SendMessageW(window, message, wParam, lParam) : 0;
}

void PaintWithHostFlag(CWidget& control, INativeEvent& event) {
    IWidget* host = control.GetHostWidget();
    if (host != nullptr)
        host->SetWidgetFlag(true);
    // The qualified call bypasses overrides, so a control can call this from its own
    // ProcessNativeEvent without recursing.
    control.CWidget::ProcessNativeEvent(event);
    if (host != nullptr)
        host->SetWidgetFlag(false);
}

} // namespace Tovik::GUI::Widgets
