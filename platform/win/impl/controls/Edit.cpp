// The "Edit" class, single line: typing, selection with keys, the clipboard commands and the
// EN_UPDATE/EN_CHANGE pair after every change of the text.
#include "win/impl/controls/Controls.h"

#include "system/SystemClipboard.h"
#include "win/Clipboard.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/controls/ControlSupport.h"

#include <algorithm>

namespace Tovik::Platform::Win::Impl {

namespace {

// Edits one line of text that is stored with the window; this state adds only the two ends of the
// selection, counted in UTF-16 units. Keys, characters and clipboard messages either move the
// selection through Select or change the text through ReplaceSelection, and WM_SETTEXT replaces it
// whole. A change first stores the text, then sets the selection and last notifies the parent,
// whose handler may read both. Paint works out scrolling, highlight and caret afresh each time.
struct SEditState : SControlState {
    int anchor = 0; // the fixed end of the selection
    int caret = 0;  // the moving end, where the caret is
    int Start() const noexcept { return std::min(anchor, caret); }
    int End() const noexcept { return std::max(anchor, caret); }
};

// Edit boxes open the process clipboard under a token of their thread's own: when the
// application (or another thread) holds it open, the command finds it busy and does nothing, as
// on Win32.
thread_local const int kClipboardToken = 0;

// Counts UTF-16 units, so a character made of a surrogate pair counts as two.
int LengthOf(HWND hwnd) {
    return static_cast<int>(TextOf(hwnd).size());
}

void Select(HWND hwnd, SEditState& state, int anchor, int caret) {
    const int length = LengthOf(hwnd);
    // Both ends are forced into the text: with a length of 5, a request for 2 and 99 gives 2 and
    // 5. The anchor may lie after the caret.
    state.anchor = std::clamp(anchor, 0, length);
    state.caret = std::clamp(caret, 0, length);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void StoreText(HWND hwnd, const std::u16string& text) {
    // Goes straight to DefWindowProcW: sending WM_SETTEXT to the window would come back to
    // EditProc, which resets the caret and notifies.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void NotifyChange(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // EN_UPDATE goes before EN_CHANGE. Callers must have stored the text and the selection by now,
    // since the parent can query both from its handler.
    NotifyCommand(hwnd, EN_UPDATE);
    NotifyCommand(hwnd, EN_CHANGE);
}

// Replaces the selection with insert and puts the caret after it; notifies only on a change.
void ReplaceSelection(HWND hwnd, SEditState& state, std::u16string_view insert) {
    std::u16string text = TextOf(hwnd);
    // The ends are limited to the present length, as replace would throw on a start beyond it.
    const int start = std::min(state.Start(), static_cast<int>(text.size()));
    const int end = std::min(state.End(), static_cast<int>(text.size()));
    if (start == end && insert.empty())
        return;
    // With "abcdef", a selection from 2 to 4 and "X" to insert, the text becomes "abXef" and the
    // caret goes to 3.
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
    StoreText(hwnd, text);
    state.anchor = state.caret = start + static_cast<int>(insert.size());
    NotifyChange(hwnd);
}

bool CopySelection(HWND hwnd, const SEditState& state) {
    // Without a selection the clipboard keeps what it holds.
    if (state.Start() == state.End())
        return false;
    const std::u16string text = TextOf(hwnd);
    std::u16string selected = text.substr(static_cast<std::size_t>(state.Start()),
                                          static_cast<std::size_t>(state.End() - state.Start()));
    // CF_UNICODETEXT data ends with a NUL, and the byte size includes it: three selected units are
    // stored as 8 bytes.
    selected.push_back(u'\0');
    auto& clipboard = Tovik::Platform::CSystemClipboard::Instance();
    // False tells WM_CUT that nothing was copied, so it leaves the text alone.
    if (!clipboard.Open(&kClipboardToken))
        return false;
    clipboard.Empty(&kClipboardToken);
    const bool stored = clipboard.SetData(&kClipboardToken, CF_UNICODETEXT, selected.data(),
                                          selected.size() * sizeof(char16_t));
    clipboard.Close(&kClipboardToken);
    return stored;
}

// The clipboard's text up to its first NUL or line break (a single line takes one line), read
// only within the stored block.
std::u16string ClipboardLine() {
    auto& clipboard = Tovik::Platform::CSystemClipboard::Instance();
    std::u16string line;
    if (!clipboard.Open(&kClipboardToken))
        return line;
    if (const auto* data = clipboard.GetData(&kClipboardToken, CF_UNICODETEXT)) {
        // An odd last byte is left out: 7 bytes give 3 units.
        const std::size_t units = data->size() / sizeof(char16_t);
        for (std::size_t i = 0; i < units; ++i) {
            char16_t unit;
            // The block is bytes, so each unit is copied out rather than read through a char16_t
            // pointer, which would rely on its alignment.
            std::copy_n(data->data() + i * sizeof(char16_t), sizeof(char16_t),
                        reinterpret_cast<std::uint8_t*>(&unit));
            // A clipboard text of "one", CR, LF, "two" therefore pastes as "one".
            if (unit == u'\0' || unit == u'\r' || unit == u'\n')
                break;
            line.push_back(unit);
        }
    }
    // Closed only after the loop, because data points into the clipboard's block.
    clipboard.Close(&kClipboardToken);
    return line;
}

void OnChar(HWND hwnd, SEditState& state, char16_t unit) {
    switch (unit) {
    case 1: // Ctrl+A
        Select(hwnd, state, 0, LengthOf(hwnd));
        return;
    case 3: // Ctrl+C
        // The key goes through the window's own message, so Ctrl+C and a WM_COPY from elsewhere
        // take the same path.
        Send(hwnd, WM_COPY);
        return;
    case 22: // Ctrl+V
        Send(hwnd, WM_PASTE);
        return;
    case 24: // Ctrl+X
        Send(hwnd, WM_CUT);
        return;
    case 8: // Backspace
        // With no selection, the unit before the caret is selected and then removed: a caret at 3
        // puts the anchor at 2. At the start of the text the selection stays empty and
        // ReplaceSelection does nothing.
        if (state.Start() == state.End() && state.caret > 0)
            state.anchor = state.caret - 1;
        ReplaceSelection(hwnd, state, {});
        return;
    default:
        // Control characters such as Tab and Enter, and DEL, are dropped rather than inserted.
        if (unit >= 0x20 && unit != 0x7F)
            ReplaceSelection(hwnd, state, std::u16string_view(&unit, 1));
        return;
    }
}

void OnKeyDown(HWND hwnd, SEditState& state, WPARAM vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const int length = LengthOf(hwnd);
    int caret = state.caret;
    switch (static_cast<int>(vk)) {
    case VK_LEFT:
    case VK_UP: // a single line has no rows: up and down move as left and right
        // Without Shift a selection collapses to its edge instead of moving one unit: from 2 to 5,
        // Left goes to 2 and Right to 5.
        if (!shift && state.Start() != state.End())
            caret = state.Start();
        else
            caret = std::max(caret - 1, 0);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (!shift && state.Start() != state.End())
            caret = state.End();
        else
            caret = std::min(caret + 1, length);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = length;
        break;
    case VK_DELETE:
        // Selects the unit after the caret by moving the anchor, so the caret stays where it is
        // after the removal. At the end of the text nothing happens.
        if (state.Start() == state.End() && state.caret < length)
            state.anchor = state.caret + 1;
        ReplaceSelection(hwnd, state, {});
        return;
    default:
        return;
    }
    // Shift keeps the anchor, so the selection grows from it: from caret 3, Shift+Left twice
    // leaves the anchor at 3 and the caret at 1. Without Shift both ends meet at the new caret.
    Select(hwnd, state, shift ? state.anchor : caret, caret);
}

void Paint(HWND hwnd, const SEditState& state, HDC hdc, const RECT& client) {
    const bool enabled = IsWindowEnabled(hwnd);
    // A disabled box asks for colours as a static control does; its grey text colour is set
    // afterwards, over whatever the parent chose.
    const HBRUSH background = AskColours(hwnd, hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                         enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(hdc, &client, background);
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const std::u16string text = TextOf(hwnd);
    // Gives the width of the first units of the text. The font must already be selected, or the
    // measures would not match the drawn text.
    auto widthOf = [&](int units) {
        SIZE size{};
        GetTextExtentPoint32W(hdc, text.c_str(), units, &size);
        return static_cast<int>(size.cx);
    };
    TEXTMETRICW metrics{};
    GetTextMetricsW(hdc, &metrics);
    constexpr int kMargin = 1;
    // Centres the line, but never starts above the client area when the font is taller than the
    // box.
    const int top = std::max(0, (client.bottom - client.top - metrics.tmHeight) / 2);
    // With ES_AUTOHSCROLL the text scrolls left so that the caret stays in view.
    int x = kMargin;
    // With a client width of 100 and the caret 150 pixels into the text, the shift is 150 + 2 + 1
    // - 100 = 53. The text then starts at -52 and the caret is drawn at 98, one pixel short of the
    // edge.
    if (StyleOf(hwnd) & ES_AUTOHSCROLL)
        x -= std::max(0, widthOf(state.caret) + 2 * kMargin + 1 - (client.right - client.left));
    if (state.focused && state.Start() != state.End()) {
        const RECT band{x + widthOf(state.Start()), top, x + widthOf(state.End()),
                        top + metrics.tmHeight};
        FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    TextOutW(hdc, x, top, text.c_str(), static_cast<int>(text.size()));
    if (state.focused && state.Start() != state.End()) {
        // The selected part again, in the highlight text colour, clipped to its band.
        const int saved = SaveDC(hdc);
        IntersectClipRect(hdc, x + widthOf(state.Start()), top, x + widthOf(state.End()),
                          top + metrics.tmHeight);
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(hdc, x, top, text.c_str(), static_cast<int>(text.size()));
        // Takes the clipping away again: a caret at the end of the selection lies just right of
        // the band and would not be drawn.
        RestoreDC(hdc, saved);
    }
    if (state.focused) {
        const int caretX = x + widthOf(state.caret);
        const RECT caret{caretX, top, caretX + 1, top + metrics.tmHeight};
        FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const auto state = ControlStateFor<SEditState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
        StoreText(hwnd, std::u16string(ViewOf(reinterpret_cast<const char16_t*>(lParam))));
        // The old positions mean nothing in the new text, so the caret goes to its start. The
        // parent is notified even if the text is the same as before.
        state->anchor = state->caret = 0;
        NotifyChange(hwnd);
        return TRUE;
    case EM_GETSEL: {
        // The ends are reported in ascending order, so the sender cannot tell which of them holds
        // the caret. Either output pointer may be null.
        const auto start = static_cast<DWORD>(state->Start());
        const auto end = static_cast<DWORD>(state->End());
        if (auto* out = reinterpret_cast<DWORD*>(wParam))
            *out = start;
        if (auto* out = reinterpret_cast<DWORD*>(lParam))
            *out = end;
        // Positions past a word do not fit the packed answer: -1, as on Win32.
        if (end > 0xFFFF)
            return -1;
        return MakeLParam(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETSEL: {
        // A negative end stands for the end of the text, so 0 and -1 select everything. The second
        // position becomes the caret even when it is lower than the first.
        const int length = LengthOf(hwnd);
        const auto start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const auto end = static_cast<int>(lParam);
        if (start == -1) // takes the selection away, the caret stays
            Select(hwnd, *state, state->caret, state->caret);
        else
            Select(hwnd, *state, start, end < 0 ? length : end);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, *state, ViewOf(reinterpret_cast<const char16_t*>(lParam)));
        return 0;
    case WM_CHAR:
        OnChar(hwnd, *state, static_cast<char16_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(hwnd, *state, wParam);
        return 0;
    case WM_COPY:
        CopySelection(hwnd, *state);
        return 0;
    case WM_CUT:
        // The selection is deleted only once the clipboard has taken the copy, so a busy clipboard
        // loses no text.
        if (CopySelection(hwnd, *state))
            ReplaceSelection(hwnd, *state, {});
        return 0;
    case WM_CLEAR:
        ReplaceSelection(hwnd, *state, {});
        return 0;
    case WM_PASTE: {
        const std::u16string line = ClipboardLine();
        // An empty line, also the result of a busy clipboard, would otherwise delete the
        // selection.
        if (!line.empty())
            ReplaceSelection(hwnd, *state, line);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // A click does not look at the mouse position: it drops the selection and puts the caret
        // at the end.
        Select(hwnd, *state, LengthOf(hwnd), LengthOf(hwnd));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state->focused = message == WM_SETFOCUS;
        // The selection is kept without the focus, but Paint shows it and the caret only while
        // focused, so both changes need a repaint.
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyCommand(hwnd, state->focused ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
