// The "Static" class: left-aligned, word-wrapped text, transparent to the mouse unless
// SS_NOTIFY is set.
#include "win/impl/controls/Controls.h"

#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/controls/ControlSupport.h"

namespace Tovik::Platform::Win::Impl {

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE)
        AttachControlState(hwnd, std::make_shared<SControlState>());
    const auto state = FindControlState(hwnd);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, message, wParam, lParam, *state, result))
        return result;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        if (!(StyleOf(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return done;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintControl(hwnd, message, wParam, [&](HDC hdc, const RECT& client) {
            FillRect(hdc, &client, AskColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            SelectControlFont(hdc, *state);
            SetBkMode(hdc, TRANSPARENT);
            if (!IsWindowEnabled(hwnd))
                SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            const std::u16string text = TextOf(hwnd);
            RECT box = client;
            DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &box,
                      DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
        });
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace Tovik::Platform::Win::Impl
