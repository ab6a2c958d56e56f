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

namespace {

// Draws a text label and answers the few messages in which it differs from other controls.
// StaticProc fetches the window's control state, settles the dialog code and hit test, and hands
// the rest to DefControlProc with a callback that leads here. The text is read from the window at
// each paint, so no copy has to be kept in step.
void Paint(HWND hwnd, const SControlState& state, HDC hdc, const RECT& client) {
    FillRect(hdc, &client, AskColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    // Comes after AskColours, since a parent answering WM_CTLCOLORSTATIC may set the text colour,
    // and grey must win for a disabled label.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const std::u16string text = TextOf(hwnd);
    RECT box = client;
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const auto state = ControlStateFor<SControlState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse on to the window underneath, normally the parent; with
        // SS_NOTIFY the default hit test applies.
        if (!(StyleOf(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        break;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
