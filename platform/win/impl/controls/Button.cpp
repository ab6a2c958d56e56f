// The "Button" class: push buttons, default push buttons and automatic check boxes (also drawn
// as push buttons with BS_PUSHLIKE).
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

// Turns mouse, space key and BM_CLICK input into a pushed-in look, a check mark and BN_CLICKED for
// the parent. ButtonProc looks up this state by window for each message, the handlers change it
// and invalidate, and Paint later draws from the state and the window style. A press by mouse or
// space only changes the look; the matching release goes to Click. Losing the capture ends a mouse
// press, and losing the focus ends a space press, both without a click.
struct SButtonState : SControlState {
    bool checked = false;
    bool pressed = false;   // drawn pushed in
    bool mouseDown = false; // the left button went down on it and holds the capture
    // Kept apart from mouseDown so that when one kind of press is cancelled the button stays
    // pushed in for the other.
    bool spaceDown = false;
};

constexpr int kCheckBoxSize = 13;

// The type is a number within the masked bits, not a set of flags: BS_AUTOCHECKBOX is 3 and
// BS_DEFPUSHBUTTON is 1, so testing with & alone would take a default button for a check box.
bool IsCheckBox(DWORD style) noexcept {
    return (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// Repaints only on a real change, so repeated mouse moves and key repeats during a press cost no
// drawing.
void SetPressed(HWND hwnd, SButtonState& state, bool pressed) {
    if (state.pressed != pressed) {
        state.pressed = pressed;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// A click: an automatic check box toggles first, then the parent hears BN_CLICKED.
void Click(HWND hwnd, SButtonState& state) {
    // The toggle comes before the notification, so a parent that sends BM_GETCHECK from its
    // BN_CLICKED handler reads the new value.
    if (IsCheckBox(StyleOf(hwnd))) {
        state.checked = !state.checked;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    NotifyCommand(hwnd, BN_CLICKED);
}

void Paint(HWND hwnd, const SButtonState& state, HDC hdc, const RECT& client) {
    const DWORD style = StyleOf(hwnd);
    const bool checkBox = IsCheckBox(style);
    const bool pushLike = !checkBox || (style & BS_PUSHLIKE);
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    const std::u16string text = TextOf(hwnd);
    const int textColour = IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (pushLike) {
        const HBRUSH around = AskColours(hwnd, hdc, WM_CTLCOLORBTN, COLOR_BTNFACE);
        FillRect(hdc, &client, around);
        // A push-like check box stays down for as long as it is checked; a push button is down
        // only during a press.
        const bool down = state.pressed || (checkBox && state.checked);
        FillRect(hdc, &client, GetSysColorBrush(down ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        DrawFlatFrame(hdc, client, isDefault ? 2 : 1, COLOR_WINDOWFRAME);
        const int shift = down ? 1 : 0;
        RECT label{client.left + shift, client.top + shift, client.right + shift,
                   client.bottom + shift};
        // Set after AskColours, which may have left the parent's or the default text colour in the
        // DC.
        SetTextColor(hdc, GetSysColor(textColour));
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &label,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        const HBRUSH background = AskColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        FillRect(hdc, &client, background);
        // Centres the box vertically: in a client area 21 high, (21 - 13) / 2 = 4, so the box
        // covers rows 4 to 16.
        const int top = (client.bottom - client.top - kCheckBoxSize) / 2;
        const RECT box{0, top, kCheckBoxSize, top + kCheckBoxSize};
        FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
        DrawFlatFrame(hdc, box, 1, COLOR_WINDOWFRAME);
        if (state.checked) {
            // Three pixels in from each side of the 13-pixel box leaves a filled square of 7 by 7
            // as the check mark.
            const RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            FillRect(hdc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        RECT label{kCheckBoxSize + 4, client.top, client.right, client.bottom};
        // Only a disabled box overrides the colour; an enabled one keeps what the parent set while
        // answering WM_CTLCOLORSTATIC.
        if (!IsWindowEnabled(hwnd))
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &label,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (state.focused) {
        const RECT focus{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
        // A plain check box shows no focus frame, and a button 6 pixels wide or less has no room
        // for one: its inset edges meet or cross.
        if (pushLike && focus.right > focus.left && focus.bottom > focus.top)
            DrawFlatFrame(hdc, focus, 1, COLOR_BTNTEXT);
    }
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // The shared pointer is held until the message is done, so the state outlives a window that
    // the parent destroys from inside a notification.
    const auto state = ControlStateFor<SButtonState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE: {
        const DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX)
            return DLGC_BUTTON;
        return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    case BM_GETCHECK:
        return state->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Push buttons ignore the message. Any value other than BST_CHECKED clears the mark, and
        // an unchanged value causes no repaint. The parent is not notified, unlike after a click.
        if (IsCheckBox(StyleOf(hwnd)) && state->checked != (wParam == BST_CHECKED)) {
            state->checked = wParam == BST_CHECKED;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE: {
        // The type bits change; the rest of the style stays.
        const DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style));
        // The low word of lParam is the sender's redraw flag; without it the new type shows at the
        // next repaint.
        if (LoWord(static_cast<WPARAM>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    // Clicks at once, with no pushed-in look and no change of focus or capture.
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            Click(hwnd, *state);
        return 0;
    // The class has CS_DBLCLKS, so the second press of a fast pair arrives here. It falls through
    // to count as an ordinary press, and its release clicks again.
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & BS_NOTIFY)
            NotifyCommand(hwnd, BN_DOUBLECLICKED);
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // With the capture, moves and the release reach the button even when the mouse has left
        // it.
        SetCapture(hwnd);
        state->mouseDown = true;
        SetPressed(hwnd, *state, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lifts it and dragging back pushes it in again, while mouseDown
        // keeps the press alive.
        if (state->mouseDown)
            SetPressed(hwnd, *state, Contains(ClientRectOf(hwnd), PointOf(lParam)));
        return 0;
    case WM_LBUTTONUP: {
        if (!state->mouseDown)
            return 0;
        const bool inside = Contains(ClientRectOf(hwnd), PointOf(lParam));
        // The press is closed before the capture goes and before Click, because both can lead to
        // further messages for this procedure. Click comes last since the parent may do anything
        // in its handler.
        state->mouseDown = false;
        SetPressed(hwnd, *state, false);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (inside)
            Click(hwnd, *state);
        return 0;
    }
    case WM_CAPTURECHANGED:
        state->mouseDown = false;
        // The capture went elsewhere, so the press ends with no click; a space key still held
        // keeps the button down.
        SetPressed(hwnd, *state, state->spaceDown);
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && !state->mouseDown) {
            state->spaceDown = true;
            SetPressed(hwnd, *state, true);
        }
        return 0;
    case WM_KEYUP:
        // Needs a key-down seen here first: a space pressed in another window and released in this
        // one does not click.
        if (wParam == static_cast<WPARAM>(VK_SPACE) && state->spaceDown) {
            state->spaceDown = false;
            SetPressed(hwnd, *state, false);
            Click(hwnd, *state);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state->focused = message == WM_SETFOCUS;
        if (!state->focused) {
            // The key-up will go to another window, so the space press is dropped here; otherwise
            // the button would stay pushed in.
            state->spaceDown = false;
            SetPressed(hwnd, *state, state->mouseDown);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
