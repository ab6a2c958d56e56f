// The "ComboBox" class as a drop-down list (CBS_DROPDOWNLIST): items, a current selection and an
// open state whose list is not painted. The user opens it with a click and chooses or dismisses
// through the test driver.
#include "win/impl/controls/Controls.h"

#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/controls/ControlSupport.h"

#include <algorithm>
#include <vector>

namespace Tovik::Platform::Win::Impl {

namespace {

// Keeps a list of texts, a selected index and an open flag, and tells the parent about user
// actions in the order of Win32 notifications. ComboBoxProc serves the CB_ messages and mouse
// clicks, while the ByUser functions reach the same state directly from a window handle. Both ways
// open and cancel through Open and Dismiss, so the parent hears the same codes. Selecting by
// message is silent; choosing as the user notifies.
struct SComboState : SControlState {
    std::vector<std::u16string> items;
    // Either -1 or a valid index into items. Paint uses it without checking the upper bound, so
    // code that removes items must correct it too. Items are added only at the end, which leaves
    // it valid.
    int current = -1;
    bool dropped = false;
};

constexpr int kArrowWidth = 17;
constexpr WPARAM kMaxReserve = 1 << 20;

void Open(HWND hwnd, SComboState& state) {
    if (state.dropped)
        return;
    // Sent before the flag is set, so the parent can fill the list in its handler;
    // CB_GETDROPPEDSTATE still answers FALSE at that moment.
    NotifyCommand(hwnd, CBN_DROPDOWN);
    state.dropped = true;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Dismiss(HWND hwnd, SComboState& state) {
    if (!state.dropped)
        return;
    // Cleared before the parent is told: if a handler moves the focus, the resulting WM_KILLFOCUS
    // finds the list closed and does not cancel it twice. The selection is left as it was.
    state.dropped = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyCommand(hwnd, CBN_SELENDCANCEL);
    NotifyCommand(hwnd, CBN_CLOSEUP);
}

void Paint(HWND hwnd, const SComboState& state, HDC hdc, const RECT& client) {
    const bool enabled = IsWindowEnabled(hwnd);
    // A drop-down list asks its parent for no colours.
    FillRect(hdc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    // Ends one pixel before the arrow: in a client area 100 wide the field spans 2 to 82 and the
    // arrow 83 to 100.
    RECT field{client.left + 2, client.top + 1, client.right - kArrowWidth - 1, client.bottom - 1};
    // The focus highlight covers the field only while the list is closed, and it takes precedence
    // over the grey text of a disabled box.
    if (state.focused && !state.dropped) {
        FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (state.current >= 0) {
        const std::u16string& text = state.items[static_cast<std::size_t>(state.current)];
        field.left += 2;
        // DT_NOPREFIX shows an ampersand in an item as it is; button labels are drawn without this
        // flag, so there it marks a shortcut letter.
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &field,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    const RECT arrow{client.right - kArrowWidth, client.top, client.right, client.bottom};
    FillRect(hdc, &arrow, GetSysColorBrush(state.dropped ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    // A small downward triangle of shrinking rows.
    const int middleX = (arrow.left + arrow.right) / 2;
    const int top = (arrow.top + arrow.bottom) / 2 - 2;
    // The rows are 7, 5, 3 and 1 pixels wide: row 0 runs from middleX - 3 to middleX + 4, row 3
    // from middleX to middleX + 1.
    for (int row = 0; row < 4; ++row) {
        const RECT line{middleX - 3 + row, top + row, middleX + 4 - row, top + row + 1};
        FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

} // namespace

bool ChooseComboItemByUser(HWND combo, int index) {
    auto state = ControlStateOf<SComboState>(combo);
    if (!state || index < 0 || index >= static_cast<int>(state->items.size()))
        return false;
    Open(combo, *state);
    if (!state->dropped)
        return false;
    // The selection and the closed state are in place before any notification, so a handler that
    // sends CB_GETCURSEL reads the new index. CBN_SELCHANGE goes out even when the same item is
    // chosen again.
    state->current = index;
    state->dropped = false;
    InvalidateRect(combo, nullptr, TRUE);
    NotifyCommand(combo, CBN_SELENDOK);
    NotifyCommand(combo, CBN_CLOSEUP);
    NotifyCommand(combo, CBN_SELCHANGE);
    return true;
}

// The answer tells only whether the window is a combo box: a list that is already closed also
// gives true, without notifications.
bool DismissComboByUser(HWND combo) {
    auto state = ControlStateOf<SComboState>(combo);
    if (!state)
        return false;
    Dismiss(combo, *state);
    return true;
}

int FindComboItem(HWND combo, const std::u16string& text) {
    const auto state = ControlStateOf<SComboState>(combo);
    if (!state)
        return -1;
    // An exact comparison, case included; of equal items the first one wins.
    const auto it = std::find(state->items.begin(), state->items.end(), text);
    return it == state->items.end() ? -1 : static_cast<int>(it - state->items.begin());
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const auto state = ControlStateFor<SComboState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // After this the message still runs on to the default branch, so DefWindowProcW completes the
    // creation.
    if (message == WM_NCCREATE) {
        // Scroll-bar styles are meant for the list: the box itself has no scroll bars.
        SetWindowLongW(hwnd, GWL_STYLE,
                       static_cast<LONG>(StyleOf(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
    }
    auto& items = state->items;
    // Taken before the switch changes anything. CB_ADDSTRING returns it as the new item's index:
    // with three items stored, the fourth gets index 3.
    const int count = static_cast<int>(items.size());
    // The signed cast keeps a wParam of -1 as -1, so the range checks below reject it. The value
    // has meaning only for messages that pass an index.
    const auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case CB_ADDSTRING:
        if (!lParam)
            return CB_ERR;
        items.emplace_back(ViewOf(reinterpret_cast<const char16_t*>(lParam)));
        return count;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return state->current;
    case CB_GETLBTEXTLEN:
        // The length excludes the closing NUL that CB_GETLBTEXT writes, so the caller's buffer
        // needs one unit more: a text of 4 units needs 5.
        return index >= 0 && index < count ? static_cast<LRESULT>(items[index].size()) : CB_ERR;
    case CB_GETLBTEXT: {
        // As on Win32 the buffer has no size: the caller sized it with CB_GETLBTEXTLEN.
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (index < 0 || index >= count || !buffer)
            return CB_ERR;
        const std::u16string& text = items[static_cast<std::size_t>(index)];
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = u'\0';
        return static_cast<LRESULT>(text.size());
    }
    case CB_RESETCONTENT:
        items.clear();
        // Reset together with the items, or the next Paint would index an empty list.
        state->current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case CB_SETCURSEL:
        // Any index out of range, -1 included, clears the selection, and the answer is then
        // CB_ERR. The parent gets no CBN_SELCHANGE.
        state->current = index >= 0 && index < count ? index : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return state->current < 0 ? CB_ERR : state->current;
    case CB_SHOWDROPDOWN:
        if (wParam)
            Open(hwnd, *state);
        else
            Dismiss(hwnd, *state);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return state->dropped ? TRUE : FALSE;
    case CB_INITSTORAGE:
        // A reservation beyond any real list is refused rather than attempted.
        if (wParam > kMaxReserve)
            return CB_ERRSPACE;
        // The limit above keeps this sum small; a failed allocation would end the program, as the
        // procedure is noexcept. The item count does not change: with 10 items and a wParam of 100
        // the answer is 110.
        items.reserve(items.size() + wParam);
        return static_cast<LRESULT>(items.size() + wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        if (state->dropped)
            Dismiss(hwnd, *state);
        else
            Open(hwnd, *state);
        return 0;
    // Keys are taken and ignored, so the selection does not move by keyboard even though
    // WM_GETDLGCODE asks for arrows and characters.
    case WM_KEYDOWN:
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        state->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyCommand(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        // Closes an open list first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
        // CBN_KILLFOCUS.
        Dismiss(hwnd, *state);
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyCommand(hwnd, CBN_KILLFOCUS);
        return 0;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
